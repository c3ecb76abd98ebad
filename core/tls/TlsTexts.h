#pragma once

#include <QString>

namespace Tollgard::Core::Tls {

// Texts shared by every TLS component.
struct TlsTexts {
    // Stands where a certificate was expected but none was presented, and
    // for a signature algorithm that names neither a friendly name nor an OID.
    static QString Placeholder() { return QStringLiteral("unknown"); }

    // A TLS handshake that ended without any server certificate.
    static QString NoCertificateMessage() { return QStringLiteral("The server presented no TLS certificate."); }
    static QString NoAnswerInTime() { return QStringLiteral("The server did not complete the handshake in time."); }
};

} // namespace Tollgard::Core::Tls
