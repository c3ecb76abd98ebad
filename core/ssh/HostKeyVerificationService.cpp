#include "core/ssh/HostKeyVerificationService.h"

#include "core/ssh/SshEndpointOperations.h"

namespace Tollgard::Core::Ssh {

QCoro::Task<SshHostProbeResult> HostKeyVerificationService::ProbeFingerprintOnlyAsync(QString host, std::int32_t port,
                                                                                      QString username,
                                                                                      Async::CancellationToken token)
{
    // Lists named outside the co_await: g++ 12 destroys braced temporaries in it twice.
    QList<SshAuthMethod> methods{NoneAuthentication{}};
    co_return co_await ProbeAsync(std::move(host), port, std::move(username), std::move(methods), false, std::nullopt,
                                  std::move(token));
}

QCoro::Task<SshHostProbeResult> HostKeyVerificationService::ProbeWithPasswordAsync(
    QString host, std::int32_t port, QString username, QString password, std::optional<QString> expectedFingerprint,
    Async::CancellationToken token)
{
    QList<SshAuthMethod> methods = SshConnector::BasicAuthMethods(password);
    co_return co_await ProbeAsync(std::move(host), port, std::move(username), std::move(methods), true,
                                  std::move(expectedFingerprint), std::move(token));
}

QCoro::Task<SshHostProbeResult> HostKeyVerificationService::ProbeWithSshKeyAsync(
    QString host, std::int32_t port, QString username, Credentials::SshKeyCredential key,
    std::optional<QString> expectedFingerprint, Async::CancellationToken token)
{
    QList<SshAuthMethod> methods{SshConnector::Ed25519AuthMethod(key.PrivateKeySeed)};
    co_return co_await ProbeAsync(std::move(host), port, std::move(username), std::move(methods), true,
                                  std::move(expectedFingerprint), std::move(token));
}

QCoro::Task<SshHostProbeResult> HostKeyVerificationService::ProbeAsync(QString host, std::int32_t port,
                                                                       QString username, QList<SshAuthMethod> methods,
                                                                       bool credentialsOffered,
                                                                       std::optional<QString> expectedFingerprint,
                                                                       Async::CancellationToken token)
{
    auto client = std::make_shared<SshClient>(
        SshConnectionSettings{std::move(host), port, std::move(username), std::move(methods), m_probeTimeout});
    // Without an expected key any key is accepted: showing it to the user is
    // the point of the probe. With one, the client refuses another key before
    // the first authentication byte.
    client->SetHostKeyCheck(
        [expected = std::move(expectedFingerprint)](const QString& seen) { return !expected || *expected == seen; });

    const SshEndpointOperations::ConnectOutcome outcome =
        co_await SshEndpointOperations::ConnectOnPoolAsync(client, token);
    const std::exception_ptr failure = outcome.Failure;
    const std::optional<QString> fingerprint = client->ServerFingerprint();
    co_await SshEndpointOperations::DisposeClientAsync(std::move(client));
    if (token.IsCancellationOf(failure)) {
        std::rethrow_exception(failure);
    }

    SshHostProbeResult result;
    result.FingerprintSha256 = fingerprint;
    if (!fingerprint) {
        result.Status = SshAuthProbeStatus::Unreachable;
        result.ErrorMessage = SshEndpointOperations::MessageOf(failure);
    } else if (!credentialsOffered) {
        // A server that rejects the none method (the usual case) still showed its key.
        result.Status = SshAuthProbeStatus::FingerprintOnly;
    } else if (failure) {
        result.Status = SshAuthProbeStatus::AuthenticationFailed;
        result.ErrorMessage = SshEndpointOperations::MessageOf(failure);
    } else {
        result.Status = SshAuthProbeStatus::Authenticated;
    }
    co_return result;
}

} // namespace Tollgard::Core::Ssh
