#include "core/rdp/RdpErrors.h"

#include "core/rdp/RdpTexts.h"

namespace Tollgard::Core::Rdp {

EndOfStreamError::EndOfStreamError() : IoError(FailureKind::Unreachable, RdpTexts::EndOfStream()) {}

RdpTlsCertificateRejectedException::RdpTlsCertificateRejectedException(QSslCertificate certificate)
    : Error(FailureKind::ProtocolError, RdpTexts::CertificateRejected()), m_certificate(std::move(certificate))
{
}

} // namespace Tollgard::Core::Rdp
