#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/FailureKind.h"
#include "core/common/UserText.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace Tollgard::Core::Tls {

enum class TlsProbeStatus : int32_t {
    Success = 0,  // a certificate was captured
    Failed = 1,   // none was captured
    TimedOut = 2, // none was captured within the probe's own time bound
};

// The outcome of every certificate probe (HTTPS API, console, RDP).
struct TlsProbeResult {
    std::optional<QString> FingerprintSha256;
    TlsProbeStatus Status = TlsProbeStatus::Success;
    std::optional<QString> ErrorMessage;
    // Why it failed; None on success.
    FailureKind Kind = FailureKind::None;
    // Why, in the application's words (a reason behind the kind's sentence),
    // where the message is OpenSSL's or ours in English.
    std::optional<UserText> Statement;

    bool operator==(const TlsProbeResult&) const = default;
};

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
