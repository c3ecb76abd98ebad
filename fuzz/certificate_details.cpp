// The certificate description on arbitrary DER: whatever a server presents
// is taken apart field by field for the certificate tool.
#include "core/tls/CertificateInspectionService.h"

#include <QSslCertificate>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tollgard::Core::Tls;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray der(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QSslCertificate certificate(der, QSsl::Der);
    if (certificate.isNull()) {
        return 0;
    }
    const CertificateDetails details = CertificateInspectionService::ToDetails(certificate);
    if (details.FingerprintSha256.isEmpty() || details.SignatureAlgorithm.isEmpty()) {
        std::abort();
    }
    for (const QString& name : details.SubjectAlternativeNames) {
        if (name.trimmed().isEmpty() || name != name.trimmed()) {
            std::abort();
        }
    }
    return 0;
}
