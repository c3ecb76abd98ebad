#include "core/tls/CertificateFingerprint.h"

#include "core/common/Errors.h"

#include <QCryptographicHash>

namespace Tollgard::Core::Tls {

QString CertificateFingerprint::Compute(const QSslCertificate& certificate)
{
    // A caller's fault, never shown: only a presented certificate is measured.
    if (certificate.isNull())
        throw ArgumentError(FailureKind::Failed, QStringLiteral("A certificate fingerprint needs a certificate."));
    return FromDer(certificate.toDer());
}

QString CertificateFingerprint::FromDer(const QByteArray& der)
{
    // A caller's fault, never shown (as above).
    if (der.isEmpty())
        throw ArgumentError(FailureKind::Failed, QStringLiteral("A certificate fingerprint needs a certificate."));
    const QByteArray digest = QCryptographicHash::hash(der, QCryptographicHash::Sha256);
    return Prefix + QString::fromLatin1(digest.toBase64());
}

} // namespace Tollgard::Core::Tls
