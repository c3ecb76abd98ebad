#pragma once

#include <QLatin1StringView>
#include <QSslCertificate>
#include <QString>

namespace Tollgard::Core::Tls {

// The one text form of a TLS certificate's fingerprint: Prefix, then the padded
// standard Base64 (44 characters) of the SHA-256 digest of the whole DER
// certificate. Pins are these texts, compared byte for byte.
//
// Not to be confused with the two SSH fingerprints, which hash a key blob and
// drop the Base64 padding: Ssh::SshKeyGenerator::ComputeFingerprint (same
// prefix) and Ssh::HostKeyFingerprint (no prefix).
class CertificateFingerprint {
public:
    CertificateFingerprint() = delete;

    // Shared with the SSH public-key fingerprint; OpenSSH's own spelling.
    static constexpr QLatin1StringView Prefix{"SHA256:"};

    // The certificate must be present: a null certificate raises ArgumentError.
    static QString Compute(const QSslCertificate& certificate);
    // The same from the certificate's DER bytes, which must not be empty.
    static QString FromDer(const QByteArray& der);
};

} // namespace Tollgard::Core::Tls
