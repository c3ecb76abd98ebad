#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"
#include "core/rdp/RdpStream.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace Tollgard::Core::Rdp::CredSsp {

// The kind of the NTSTATUS a server sends in place of the next step: the
// logon failures that Windows reports for a wrong or unusable account, a
// missing right, and otherwise a reply we cannot go on with.
FailureKind KindOfStatus(uint32_t status);

// Nothing on success: the password was delegated. A failure is met at the
// login (the public key binding, at the identity).
using CredSspResult = Result<>;

// The client side of CredSSP version 6 with NTLM over an established TLS
// stream: NTLM in negoTokens, the server key bound through pubKeyAuth with a
// client nonce, the server's answer checked, then the password delegated.
//
// NTLM runs the way network-level authentication servers expect: key
// exchange (an encrypted random session key, RC4-sealed checksums) and the
// server's MsvAvTimestamp in the NTLMv2 blob, with a MIC.
class CredSspClient {
public:
    using Log = std::function<void(const QString&)>;

    // A TSRequest longer than this is refused before anything is allocated:
    // the NTLM exchange needs a few hundred bytes.
    static constexpr qsizetype MaxTsRequestLength = 64 * 1024;

    static const QByteArray& ClientServerHashMagic();
    static const QByteArray& ServerClientHashMagic();
    static uint32_t NtlmFlags();

    // serverPublicKey is the subjectPublicKey of the TLS server certificate.
    // Read, write and protocol failures come back as a failed result (with
    // the server's errorCode when it sent one). A DER violation in a reply,
    // a CHALLENGE that is not one, and the token raise.
    QCoro::Task<CredSspResult> AuthenticateAsync(RdpStream& stream, QByteArray serverPublicKey, QString domain,
                                                 QString user, QString password, Async::CancellationToken token,
                                                 Log log = {});

    static QByteArray ComputeHash(const QByteArray& magic, const QByteArray& nonce, const QByteArray& publicKey);

    // One TSRequest off the stream: identifier, DER length, contents, as
    // received. A length above MaxTsRequestLength, or in more than four bytes,
    // raises IoError.
    static QCoro::Task<QByteArray> ReadTsRequestAsync(RdpStream& stream, Async::CancellationToken token, Log log);
};

} // namespace Tollgard::Core::Rdp::CredSsp
