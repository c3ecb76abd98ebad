#include "core/ssh/SshEndpointOperations.h"

#include "core/async/BlockingPool.h"
#include "core/common/PinMismatchMessage.h"
#include "core/ssh/OpenSshPrivateKey.h"
#include "core/ssh/SshKeyGenerator.h"
#include "core/ssh/SshUrlParser.h"

#include <QElapsedTimer>

namespace Tollgard::Core::Ssh {

using Credentials::ICredentialStore;
using Endpoints::AuthMethod;
using Endpoints::EndpointConfig;
using Monitoring::ConnectivityState;

namespace {

// Each credential message is this opening, the endpoint's name and a closing of its own.
const QString CredentialMessageOpening = QStringLiteral("Cannot sign in to \"");

InvalidOperationError CredentialError(const QString& endpointName, const QString& closing)
{
    return InvalidOperationError(CredentialMessageOpening + endpointName + closing);
}

// What the host-key check saw; written on the connecting thread, read after
// the connect has been awaited.
struct HostKeyObservation {
    std::optional<QString> Presented;
    bool Mismatch = false;
};

} // namespace

QString SshEndpointOperations::ConnectFailedMessage()
{
    return QStringLiteral("The SSH connection failed.");
}

QString SshEndpointOperations::MessageOf(std::exception_ptr error)
{
    if (!error) {
        return ConnectFailedMessage();
    }
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return ConnectFailedMessage();
    }
}

QCoro::Task<> SshEndpointOperations::DisposeClientAsync(std::shared_ptr<SshClient> client)
{
    if (!client) {
        co_return;
    }
    auto disconnect = [client] { client->Disconnect(); };
    co_await Async::RunBlocking(Async::SshThreadPool(), disconnect);
}

QCoro::Task<SshEndpointOperations::ConnectOutcome> SshEndpointOperations::ConnectOnPoolAsync(
    std::shared_ptr<SshClient> client, Async::CancellationToken token)
{
    auto connect = [client] { client->Connect(); };
    ConnectOutcome outcome;
    try {
        co_await Async::RunBlocking(Async::SshThreadPool(), connect, token);
    } catch (...) {
        outcome.Failure = std::current_exception();
    }
    co_return outcome;
}

QList<SshAuthMethod> SshEndpointOperations::BasicAuthMethods(const QString& password)
{
    return {PasswordAuthentication{password}, KeyboardInteractiveAuthentication{password}};
}

SshAuthMethod SshEndpointOperations::Ed25519AuthMethod(const QByteArray& privateKeySeed)
{
    // Only the seed counts: the public half is derived from it, so a damaged
    // stored public key cannot make the login fail.
    const StoredSshKeyPair pair{privateKeySeed, SshKeyGenerator::DerivePublicKey(privateKeySeed)};
    const Crypto::SecretBytes text = OpenSshPrivateKey::Encode(pair);
    return PublicKeyAuthentication{SshPrivateKey::FromOpenSshText(text.view())};
}

QCoro::Task<SshLogin> SshEndpointOperations::BuildAuthMethodsAsync(AuthMethod method,
                                                                    std::optional<QUuid> credentialId,
                                                                    QString username, ICredentialStore& credentials,
                                                                    QString endpointName)
{
    const QString noCredential = QStringLiteral("\": no SSH credential is selected for it.");
    if (!credentialId) {
        throw CredentialError(endpointName, noCredential);
    }
    switch (method) {
    case AuthMethod::SshKey: {
        if (username.trimmed().isEmpty()) {
            throw CredentialError(endpointName, QStringLiteral("\": an SSH key login needs a user name."));
        }
        const QList<Credentials::SshKeyCredential> keys = co_await credentials.GetSshKeysAsync();
        for (const auto& key : keys) {
            if (key.Id == *credentialId) {
                co_return SshLogin{username, {Ed25519AuthMethod(key.PrivateKeySeed)}};
            }
        }
        throw CredentialError(endpointName, QStringLiteral("\": its SSH key is no longer stored."));
    }
    case AuthMethod::Identity: {
        const QList<Credentials::IdentityCredential> identities = co_await credentials.GetIdentitiesAsync();
        for (const auto& identity : identities) {
            if (identity.Id == *credentialId) {
                co_return SshLogin{identity.Username, BasicAuthMethods(identity.Password)};
            }
        }
        throw CredentialError(endpointName, QStringLiteral("\": its identity is no longer stored."));
    }
    default:
        throw CredentialError(endpointName, noCredential);
    }
}

QCoro::Task<std::shared_ptr<SshClient>> SshEndpointOperations::CreateClientAsync(EndpointConfig endpoint,
                                                                                 ICredentialStore& credentials)
{
    const HostPort address = SshUrlParser::ParseHostPort(endpoint.Url, 22);
    QString username = endpoint.Auth.Username.value_or(QString());
    SshLogin login = co_await BuildAuthMethodsAsync(endpoint.Auth.Method, endpoint.Auth.CredentialId,
                                                    std::move(username), credentials, endpoint.DisplayName);
    co_return std::make_shared<SshClient>(
        SshConnectionSettings{address.Host, address.Port, login.Username, std::move(login.AuthMethods), ConnectTimeout});
}

QCoro::Task<SshConnectResult> SshEndpointOperations::ConnectAsync(EndpointConfig endpoint,
                                                                  ICredentialStore& credentials,
                                                                  IHostKeyStore& hostKeys,
                                                                  DynDns::INoIpUpdateCoordinator& dynamicDns,
                                                                  Async::CancellationToken token)
{
    co_await dynamicDns.EnsureUpdatedAsync(token);
    std::shared_ptr<SshClient> client = co_await CreateClientAsync(endpoint, credentials);
    const std::optional<QString> pin = co_await hostKeys.GetFingerprintAsync(endpoint.Id);

    auto observation = std::make_shared<HostKeyObservation>();
    client->SetHostKeyCheck([pin, observation](const QString& presented) {
        observation->Presented = presented;
        if (pin && *pin != presented) {
            observation->Mismatch = true;
            return false;
        }
        return true;
    });

    QElapsedTimer stopwatch;
    stopwatch.start();
    const ConnectOutcome outcome = co_await ConnectOnPoolAsync(client, token);
    std::exception_ptr failure = outcome.Failure;
    const std::chrono::milliseconds latency(stopwatch.elapsed());

    if (failure) {
        // A failed Connect has closed its session already.
        client.reset();
        if (observation->Mismatch) {
            co_return SshConnectResult::Failed(ConnectivityState::TrustMismatch,
                                               PinMismatchMessage(*pin, observation->Presented.value_or(QString())));
        }
        co_return SshConnectResult::Failed(ConnectivityState::Unreachable, MessageOf(failure));
    }

    if (!pin && observation->Presented) {
        try {
            co_await hostKeys.SaveFingerprintAsync(endpoint.Id, *observation->Presented);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            co_await DisposeClientAsync(std::move(client));
            std::rethrow_exception(failure);
        }
    }
    co_return SshConnectResult::Success(std::move(client), latency);
}

QCoro::Task<SshCommandResult> SshEndpointOperations::ExecuteAsync(SshClient& client, QString command,
                                                                  Async::CancellationToken token)
{
    auto execute = [&client, command] { return client.Execute(command); };
    co_return co_await Async::RunBlocking(Async::SshThreadPool(), execute, token);
}

QString SshEndpointOperations::CommandFailureMessage(const SshCommandResult& result)
{
    const QString standardError = QString::fromUtf8(result.StandardError).trimmed();
    if (!standardError.isEmpty()) {
        return standardError;
    }
    const QString status = result.ExitStatus ? QString::number(*result.ExitStatus) : QString();
    return QStringLiteral("Command failed (exit ") + status + QStringLiteral(").");
}

QCoro::Task<QString> SshEndpointOperations::RunCommandAsync(SshClient& client, QString command,
                                                            Async::CancellationToken token)
{
    SshCommandResult result = co_await ExecuteAsync(client, std::move(command), token);
    co_return QString::fromUtf8(result.StandardOutput);
}

QCoro::Task<QString> SshEndpointOperations::RunCommandRequireSuccessAsync(SshClient& client, QString command,
                                                                          Async::CancellationToken token)
{
    SshCommandResult result = co_await ExecuteAsync(client, std::move(command), token);
    if (result.ExitStatus == 0) {
        co_return QString::fromUtf8(result.StandardOutput);
    }
    throw SshError(CommandFailureMessage(result));
}

} // namespace Tollgard::Core::Ssh
