#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace Tollgard::Core::Tls {

// What every certificate probe (HTTPS API, console, RDP) returns: the
// SHA-256 fingerprint of the certificate the server presented, or why none
// was captured (TimedOut within the probe's own time bound, Cancelled for
// the caller's cancel), with the reason in the application's words where
// the message is OpenSSL's or ours in English.
using TlsProbeResult = Result<QString>;

class ICertificateProbeService {
public:
    virtual ~ICertificateProbeService() = default;
    // Fetches the certificate an HTTPS API presents so that the user can
    // confirm it before it is pinned. Failures and cancellation are results.
    virtual QCoro::Task<TlsProbeResult> ProbeAsync(QString baseUrl, Async::CancellationToken token) = 0;
};

// Sends one GET for an API resource below the base address (the Proxmox
// version resource unless told otherwise), accepting any certificate, and
// reports the fingerprint of the certificate the server presented. The reply
// itself does not matter: a server that answers 401, or never answers after
// the handshake, still yields it.
class CertificateProbeService : public ICertificateProbeService {
public:
    static constexpr std::chrono::milliseconds ProbeTimeout{8000};
    // The version resource of the Proxmox VE and Backup Server APIs, relative
    // to the API's base address (the API client asks for the same resource).
    static QString VersionPath() { return QStringLiteral("api2/json/version"); }

    explicit CertificateProbeService(QString resourcePath = VersionPath(),
                                     std::chrono::milliseconds timeout = ProbeTimeout);

    // Raises ArgumentError for a base address that is not an absolute HTTP or
    // HTTPS URL.
    QCoro::Task<TlsProbeResult> ProbeAsync(QString baseUrl, Async::CancellationToken token) override;

private:
    QString m_resourcePath;
    std::chrono::milliseconds m_timeout;
};

} // namespace Tollgard::Core::Tls
