#include "core/rdp/RdpErrors.h"

namespace Tollgard::Core::Rdp {

EndOfStreamError::EndOfStreamError()
    : IoError(QStringLiteral("The connection ended before the message was complete."))
{
}

RdpTlsCertificateRejectedException::RdpTlsCertificateRejectedException(QSslCertificate certificate)
    : Error(QStringLiteral("The server's TLS certificate was rejected.")), m_certificate(std::move(certificate))
{
}

} // namespace Tollgard::Core::Rdp
