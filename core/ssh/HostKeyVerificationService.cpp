#include "core/ssh/HostKeyVerificationService.h"

#include "core/ssh/SshConnector.h"
#include "core/ssh/SshEndpointOperations.h"

namespace Tollgard::Core::Ssh {

QCoro::Task<SshHostProbeResult> HostKeyVerificationService::ProbeFingerprintOnlyAsync(QString host, std::int32_t port,
                                                                                      QString username,
                                                                                      Async::CancellationToken token)
{
    // Lists named outside the co_await: g++ 12 destroys braced temporaries in it twice.
    QList<SshAuthMethod> methods{NoneAuthentication{}};
    co_return co_await ProbeAsync(std::move(host), port, std::move(username), std::move(methods), false, std::nullopt,
                                  std::nullopt, std::move(token));
}

QCoro::Task<SshHostProbeResult> HostKeyVerificationService::ProbeWithPasswordAsync(
    QString host, std::int32_t port, QString username, QString password, std::optional<QString> expectedFingerprint,
    Async::CancellationToken token)
{
    QList<SshAuthMethod> methods = SshConnector::BasicAuthMethods(password);
    co_return co_await ProbeAsync(std::move(host), port, std::move(username), std::move(methods), true,
                                  std::move(expectedFingerprint), std::nullopt, std::move(token));
}

QCoro::Task<SshHostProbeResult> HostKeyVerificationService::ProbeWithSshKeyAsync(
    QString host, std::int32_t port, QString username, Credentials::SshKeyCredential key,
    std::optional<QString> expectedFingerprint, Async::CancellationToken token)
{
    QList<SshAuthMethod> methods{SshConnector::Ed25519AuthMethod(key.PrivateKeySeed)};
    co_return co_await ProbeAsync(std::move(host), port, std::move(username), std::move(methods), true,
                                  std::move(expectedFingerprint), std::nullopt, std::move(token));
}

QCoro::Task<SshHostProbeResult> HostKeyVerificationService::ProbeCommandAsync(
    QString host, std::int32_t port, QString username, SshProbeCredential credential, QString expectedFingerprint,
    QString command, Async::CancellationToken token)
{
    QList<SshAuthMethod> methods;
    if (const auto* key = std::get_if<Credentials::SshKeyCredential>(&credential)) {
        methods.append(SshConnector::Ed25519AuthMethod(key->PrivateKeySeed));
    } else {
        methods = SshConnector::BasicAuthMethods(std::get<QString>(credential));
    }
    std::optional<QString> expected = std::move(expectedFingerprint);
    std::optional<QString> run = std::move(command);
    co_return co_await ProbeAsync(std::move(host), port, std::move(username), std::move(methods), true,
                                  std::move(expected), std::move(run), std::move(token));
}

QCoro::Task<SshHostProbeResult> HostKeyVerificationService::ProbeAsync(
    QString host, std::int32_t port, QString username, QList<SshAuthMethod> methods, bool credentialsOffered,
    std::optional<QString> expectedFingerprint, std::optional<QString> command, Async::CancellationToken token)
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
    std::optional<SshCommandResult> ran;
    std::exception_ptr commandFailure;
    if (!failure && command) {
        try {
            ran = co_await SshEndpointOperations::ExecuteAsync(*client, *command, token);
        } catch (...) {
            commandFailure = std::current_exception();
        }
    }
    co_await SshEndpointOperations::DisposeClientAsync(std::move(client));
    if (token.IsCancellationOf(failure)) {
        std::rethrow_exception(failure);
    }
    if (token.IsCancellationOf(commandFailure)) {
        std::rethrow_exception(commandFailure);
    }

    SshHostProbeResult result{fingerprint, {}};
    if (!fingerprint) {
        // No key exchange: whatever went wrong, it went wrong reaching the host.
        result.Outcome = Fail(failure ? token.FailureOf(failure, FailureStage::Connect)
                                      : Failure(FailureKind::Unreachable, SshEndpointOperations::MessageOf(failure),
                                                std::nullopt, FailureStage::Connect));
    } else if (!credentialsOffered) {
        // A server that rejects the none method (the usual case) still showed its key.
    } else if (failure) {
        result.Outcome = Fail(SshEndpointOperations::ConnectFailureOf(failure, token));
    } else if (commandFailure) {
        result.Outcome = Fail(token.FailureOf(commandFailure, FailureStage::Command));
    } else if (ran && ran->ExitStatus != 0) {
        const SshError refused = SshEndpointOperations::CommandFailure(*ran);
        result.Outcome = Fail(Failure::Of(refused, FailureStage::Command));
    }
    co_return result;
}

} // namespace Tollgard::Core::Ssh
