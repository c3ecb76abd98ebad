#pragma once

#include "core/async/CancellationToken.h"
#include "core/credentials/Credentials.h"
#include "core/ssh/SshClient.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

namespace Tollgard::Core::Ssh {

enum class SshAuthProbeStatus : std::int32_t {
    // Connected, and the credentials were accepted.
    Authenticated = 0,
    // A host key was seen, but the connection with the credentials failed.
    AuthenticationFailed = 1,
    // A host key was seen; no credentials were tried.
    FingerprintOnly = 2,
    // No host key was seen.
    Unreachable = 3,
    // Logged in, but the command the probe had to run failed (its text and
    // exit status are the host's).
    CommandFailed = 4,
};

// The credential a probe logs in with: a password or an SSH key.
using SshProbeCredential = std::variant<QString, Credentials::SshKeyCredential>;

struct SshHostProbeResult {
    // The host-key fingerprint seen during the probe; absent without a key exchange.
    std::optional<QString> FingerprintSha256;
    SshAuthProbeStatus Status{};
    std::optional<QString> ErrorMessage;
    // Why the connection or the login failed; None otherwise.
    FailureKind Kind = FailureKind::None;
    // The same by key (UserText::Reason), for the page, where it is ours.
    std::optional<UserText> Statement;

    bool operator==(const SshHostProbeResult&) const = default;
};

// Connects once to report a host's key fingerprint (and whether credentials
// are accepted) before the user trusts it. Probes accept any key, store
// nothing and do not run the dynamic-DNS check.
class IHostKeyVerificationService {
public:
    virtual ~IHostKeyVerificationService() = default;

    virtual QCoro::Task<SshHostProbeResult> ProbeFingerprintOnlyAsync(QString host, std::int32_t port, QString username,
                                                                      Async::CancellationToken token) = 0;
    // With an expected fingerprint the credential probes stop after the key
    // exchange when the server shows another key: the credential never
    // leaves for a host the user has not confirmed. The result then carries
    // the key that was seen and AuthenticationFailed.
    virtual QCoro::Task<SshHostProbeResult> ProbeWithPasswordAsync(QString host, std::int32_t port, QString username,
                                                                   QString password,
                                                                   std::optional<QString> expectedFingerprint,
                                                                   Async::CancellationToken token) = 0;
    virtual QCoro::Task<SshHostProbeResult> ProbeWithSshKeyAsync(QString host, std::int32_t port, QString username,
                                                                 Credentials::SshKeyCredential key,
                                                                 std::optional<QString> expectedFingerprint,
                                                                 Async::CancellationToken token) = 0;
    // Logs in as the credential probes do, held to the expected key, and runs
    // `command` once: Authenticated when it exits with status 0, else
    // CommandFailed with the host's text (kind HostError). A refused login or
    // another key is reported as by the credential probes.
    virtual QCoro::Task<SshHostProbeResult> ProbeCommandAsync(QString host, std::int32_t port, QString username,
                                                              SshProbeCredential credential,
                                                              QString expectedFingerprint, QString command,
                                                              Async::CancellationToken token) = 0;
};

class HostKeyVerificationService final : public IHostKeyVerificationService {
public:
    static constexpr std::chrono::milliseconds ProbeTimeout{8000};

    explicit HostKeyVerificationService(std::chrono::milliseconds probeTimeout = ProbeTimeout)
        : m_probeTimeout(probeTimeout)
    {
    }

    QCoro::Task<SshHostProbeResult> ProbeFingerprintOnlyAsync(QString host, std::int32_t port, QString username,
                                                              Async::CancellationToken token) override;
    QCoro::Task<SshHostProbeResult> ProbeWithPasswordAsync(QString host, std::int32_t port, QString username,
                                                           QString password, std::optional<QString> expectedFingerprint,
                                                           Async::CancellationToken token) override;
    QCoro::Task<SshHostProbeResult> ProbeWithSshKeyAsync(QString host, std::int32_t port, QString username,
                                                         Credentials::SshKeyCredential key,
                                                         std::optional<QString> expectedFingerprint,
                                                         Async::CancellationToken token) override;
    QCoro::Task<SshHostProbeResult> ProbeCommandAsync(QString host, std::int32_t port, QString username,
                                                      SshProbeCredential credential, QString expectedFingerprint,
                                                      QString command, Async::CancellationToken token) override;

private:
    QCoro::Task<SshHostProbeResult> ProbeAsync(QString host, std::int32_t port, QString username,
                                               QList<SshAuthMethod> methods, bool credentialsOffered,
                                               std::optional<QString> expectedFingerprint,
                                               std::optional<QString> command, Async::CancellationToken token);

    std::chrono::milliseconds m_probeTimeout;
};

} // namespace Tollgard::Core::Ssh
