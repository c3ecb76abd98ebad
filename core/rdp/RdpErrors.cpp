#include "core/rdp/RdpErrors.h"

#include "core/rdp/RdpTexts.h"

namespace Tollgard::Core::Rdp {

EndOfStreamError::EndOfStreamError() : IoError(FailureKind::ConnectionLost, RdpTexts::EndOfStream()) {}

RdpTlsCertificateRejectedException::RdpTlsCertificateRejectedException(QSslCertificate certificate)
    : Error(FailureKind::ProtocolError, RdpTexts::CertificateRejected(), UserText::Reason("tls.certificateRejected")),
      m_certificate(std::move(certificate))
{
}

} // namespace Tollgard::Core::Rdp
