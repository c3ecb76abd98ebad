#pragma once

#include <QSslCertificate>
#include <QString>

#include <optional>

namespace Tollgard::Core::Tls {

// The trust-on-first-use pin check of every pinned TLS connection.
class CertificateTrust {
public:
    CertificateTrust() = delete;

    // A connection that presented no certificate (a null QSslCertificate) is
    // never trusted, pin or no pin. With a certificate and no pin stored, the
    // pin check passes: nothing has been confirmed yet, and the caller's
    // ordinary chain and host-name validation decides. Otherwise the
    // certificate's fingerprint must equal the pin exactly (case-sensitive);
    // an empty pin is a pin that nothing matches.
    static bool IsTrusted(const std::optional<QString>& pinnedFingerprint, const QSslCertificate& presented);
};

} // namespace Tollgard::Core::Tls
