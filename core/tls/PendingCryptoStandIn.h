#pragma once

// Stand-in until the certificate fingerprint and trust check land; replaced by
// core/tls/CertificateFingerprint.h and core/tls/CertificateTrust.h.

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QString>

#include <optional>

namespace Tollgard::Core::Tls::PendingCrypto {

inline QString ComputeFingerprint(const QSslCertificate& certificate)
{
    return QStringLiteral("SHA256:")
        + QString::fromLatin1(QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256).toBase64());
}

inline bool IsTrusted(const std::optional<QString>& pin, const std::optional<QSslCertificate>& certificate)
{
    if (!pin) {
        return true;
    }
    if (!certificate) {
        return false;
    }
    return ComputeFingerprint(*certificate) == *pin;
}

} // namespace Tollgard::Core::Tls::PendingCrypto
