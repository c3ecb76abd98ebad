#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"
#include "core/credentials/Credentials.h"
#include "core/ssh/SshClient.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

namespace Tollgard::Core::Ssh {

// The credential a probe logs in with: a password or an SSH key.
using SshProbeCredential = std::variant<QString, Credentials::SshKeyCredential>;

// What a probe met: the host's key, seen whether or not the rest worked,
// and whether the rest worked. A key was seen and the credential accepted
// (or none offered), and the command exited 0; or the failure, whose stage
// says how far it got: Connect (no key seen), Identity (another key than
// the expected one: nothing was sent), Login (the credential), Command (the
// command the probe ran; a non-zero exit is HostError with the host's text).
struct SshHostProbeResult {
    // The host-key fingerprint seen during the probe; absent without a key
    // exchange, and then Outcome is a failure.
    std::optional<QString> FingerprintSha256;
    Result<> Outcome;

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
    // the key that was seen and an IdentityChanged failure.
    virtual QCoro::Task<SshHostProbeResult> ProbeWithPasswordAsync(QString host, std::int32_t port, QString username,
                                                                   QString password,
                                                                   std::optional<QString> expectedFingerprint,
                                                                   Async::CancellationToken token) = 0;
    virtual QCoro::Task<SshHostProbeResult> ProbeWithSshKeyAsync(QString host, std::int32_t port, QString username,
                                                                 Credentials::SshKeyCredential key,
                                                                 std::optional<QString> expectedFingerprint,
                                                                 Async::CancellationToken token) = 0;
    // Logs in as the credential probes do, held to the expected key, and runs
    // `command` once: a success when it exits with status 0, else a failure
    // at the Command stage with the host's text (kind HostError). A refused
    // login or another key is reported as by the credential probes.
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
