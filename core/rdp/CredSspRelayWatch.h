#pragma once

#include "core/common/Failure.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Rdp {

// Follows the CredSSP exchange that the web client and the server run through
// the relay (network-level authentication, inside the TLS the relay holds),
// without taking part, to tell a refused login from any other end of the
// connection: the server's TSRequest with an error code, the server hanging
// up once the client sent its proof (as servers answer a failed NTLM logon),
// or an Early User Authorization Result that denies the account.
class CredSspRelayWatch {
public:
    // PROTOCOL_HYBRID and PROTOCOL_HYBRID_EX of RDP_NEG_RSP.
    static constexpr uint32_t Hybrid = 0x2;
    static constexpr uint32_t HybridEx = 0x8;
    // AUTHZ_ACCESS_DENIED of the Early User Authorization Result.
    static constexpr uint32_t AccessDenied = 0x5;

    // The X.224 Connection Confirm the client got: nothing is watched unless
    // its RDP_NEG_RSP chose CredSSP.
    explicit CredSspRelayWatch(const QByteArray& confirm);

    void FromClient(const QByteArray& bytes);
    void FromServer(const QByteArray& bytes);
    // The server closed the connection.
    void ServerClosed();

    // Set once the server made a refusal plain: why it ended the connection
    // during the login.
    const std::optional<Failure>& Refusal() const { return m_refusal; }

    // The selected protocol of a 19-byte confirm with an RDP_NEG_RSP.
    static std::optional<uint32_t> SelectedProtocol(const QByteArray& confirm);

private:
    enum class Step {
        Off,         // no CredSSP, or it ended
        Negotiating, // the client has not sent its proof yet
        ProofSent,   // the client sent its proof (pubKeyAuth)
        Authorizing, // the server took the proof; its Early User Authorization Result follows
    };

    // The complete DER SEQUENCE at the front of `buffer`, taken out of it;
    // anything that is not one stops the watch.
    std::optional<QByteArray> TakeMessage(QByteArray& buffer);
    void Refuse(Failure refusal);

    Step m_step = Step::Off;
    bool m_extended = false;
    QByteArray m_fromClient;
    QByteArray m_fromServer;
    std::optional<Failure> m_refusal;
};

} // namespace Tollgard::Core::Rdp
