#pragma once

#include "core/ssh/SshConnector.h"

#include <memory>

namespace Tollgard::Core::Ssh {

// Connects a one-off endpoint (never stored) to the one host key the user
// confirmed for it. The pin lives in this object only: a host-key store entry
// under a fresh id would never be read again, and would pile up with every
// quick connection. A connect keeps the connector alive until it ends, so the
// owner may go in the middle of one.
class PinnedSshConnector final : public ISshConnector, public std::enable_shared_from_this<PinnedSshConnector> {
public:
    static std::shared_ptr<PinnedSshConnector> Create(Credentials::ICredentialStore& credentials, QUuid endpointId,
                                                      QString fingerprint,
                                                      ISshBeforeConnectHook* beforeConnect = nullptr);

    QCoro::Task<SshConnectResult> ConnectAsync(Endpoints::EndpointConfig endpoint,
                                               Async::CancellationToken token) override;

private:
    // Answers the pin for the one endpoint; any other endpoint has none and
    // is refused by ConnectAsync before it reaches the network.
    class Pin final : public IHostKeyStore {
    public:
        Pin(QUuid endpointId, QString fingerprint) : m_endpointId(endpointId), m_fingerprint(std::move(fingerprint)) {}
        QCoro::Task<std::optional<QString>> GetFingerprintAsync(QUuid endpointId) override;
        QCoro::Task<> SaveFingerprintAsync(QUuid endpointId, QString fingerprint) override;

    private:
        QUuid m_endpointId;
        QString m_fingerprint;
    };

    PinnedSshConnector(Credentials::ICredentialStore& credentials, QUuid endpointId, QString fingerprint,
                       ISshBeforeConnectHook* beforeConnect);

    QUuid m_endpointId;
    Pin m_pin;
    SshConnector m_connector;
};

} // namespace Tollgard::Core::Ssh
