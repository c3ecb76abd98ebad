#include "core/tls/CertificateTrust.h"

#include "core/tls/CertificateFingerprint.h"

namespace Tollgard::Core::Tls {

bool CertificateTrust::IsTrusted(const std::optional<QString>& pinnedFingerprint, const QSslCertificate& presented)
{
    if (presented.isNull())
        return false;
    if (!pinnedFingerprint)
        return true;
    return CertificateFingerprint::Compute(presented) == *pinnedFingerprint;
}

} // namespace Tollgard::Core::Tls
