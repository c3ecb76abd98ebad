#pragma once

#include "core/async/CancellationToken.h"
#include "core/rdp/RdpStream.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace Tollgard::Core::Rdp {

// Judges the server's leaf certificate (null when none was presented): true
// accepts it. Chain, name and expiry do not matter; the check alone decides.
using RdpCertificateCheck = std::function<bool(const QSslCertificate&)>;

// One TCP connection to an RDP server whose stream switches in place to TLS.
class IRdpConnection {
public:
    virtual ~IRdpConnection() = default;

    // The TCP stream before the upgrade, the TLS stream after it (the same
    // object: the socket switches underneath).
    virtual RdpStream& Stream() = 0;

    // Runs the TLS client handshake with the target host as server name and
    // returns the server's certificate. The check runs before any byte after
    // the handshake. Refused, or a handshake that failed before the check
    // could run: RdpTlsCertificateRejectedException. A handshake without a
    // certificate: IoError (the stream is TLS by then). Other failures and the
    // token propagate as they are.
    virtual QCoro::Task<QSslCertificate> UpgradeToTlsAsync(QString targetHost, RdpCertificateCheck check,
                                                           Async::CancellationToken token) = 0;

    // What the server sent besides its own certificate, after the upgrade.
    virtual QList<QSslCertificate> PeerCertificateChain() const = 0;

    // Closes the connection; safe to call more than once.
    virtual void Dispose() = 0;
};

class IRdpConnectionFactory {
public:
    virtual ~IRdpConnectionFactory() = default;

    // Resolves the host (a name or an address literal, IPv6 with or without
    // brackets) and connects. Raises SocketError, or OperationCanceledError
    // for the token; nothing stays open then.
    virtual QCoro::Task<std::shared_ptr<IRdpConnection>> ConnectAsync(QString host, int32_t port,
                                                                      Async::CancellationToken token) = 0;
};

// Connections over a Qt TCP socket, upgraded to TLS by OpenSSL on the same
// connection; holds no state, one instance serves everyone.
class DefaultRdpConnectionFactory : public IRdpConnectionFactory {
public:
    QCoro::Task<std::shared_ptr<IRdpConnection>> ConnectAsync(QString host, int32_t port,
                                                              Async::CancellationToken token) override;
};

// The contents of the certificate's subjectPublicKey BIT STRING (for RSA the
// DER RSAPublicKey), which CredSSP binds to. Empty for a null certificate.
QByteArray SubjectPublicKeyBytes(const QSslCertificate& certificate);

} // namespace Tollgard::Core::Rdp
