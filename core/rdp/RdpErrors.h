#pragma once

#include "core/common/Errors.h"

#include <QSslCertificate>

namespace Tollgard::Core::Rdp {

// A read or write on an RDP connection failed, or what arrived cannot be a
// message of the protocol (a TPKT length below 4, a request too long).
class IoError : public Error {
public:
    using Error::Error;
};

// Name resolution or the TCP connection failed, or the connection broke.
class SocketError : public IoError {
public:
    using IoError::IoError;
};

// The peer ended the stream before a message was complete.
class EndOfStreamError : public IoError {
public:
    EndOfStreamError();
};

// The caller's check refused the server's TLS certificate, or the handshake
// failed before the check could run (then there is no certificate).
class RdpTlsCertificateRejectedException : public Error {
public:
    explicit RdpTlsCertificateRejectedException(QSslCertificate certificate);
    const QSslCertificate& Certificate() const { return m_certificate; }

private:
    QSslCertificate m_certificate;
};

} // namespace Tollgard::Core::Rdp
