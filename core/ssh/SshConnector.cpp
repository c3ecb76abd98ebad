#include "core/ssh/SshConnector.h"

#include "core/common/PinMismatchMessage.h"
#include "core/credentials/StoredValueCheck.h"
#include "core/ssh/OpenSshPrivateKey.h"
#include "core/ssh/SshEndpointOperations.h"
#include "core/ssh/SshKeyGenerator.h"
#include "core/ssh/SshLog.h"
#include "core/ssh/SshTexts.h"
#include "core/ssh/SshUrlParser.h"

#include <QElapsedTimer>

namespace Tollgard::Core::Ssh {

using Credentials::ICredentialStore;
using Endpoints::AuthMethod;
using Endpoints::EndpointConfig;

namespace {

// Why an endpoint's stored credential cannot be used: a sentence the user
// acts on (choose another credential), so the page words it.
InvalidOperationError CredentialError(UserText reason) { return {FailureKind::InvalidInput, std::move(reason)}; }

// What the host-key check saw; written on the connecting thread, read after
// the connect has been awaited.
struct HostKeyObservation {
    std::optional<QString> Presented;
    bool Mismatch = false;
};

// The kinds of the methods, for the log: never their secrets.
QString MethodKinds(const QList<SshAuthMethod>& methods)
{
    QStringList kinds;
    for (const SshAuthMethod& method : methods) {
        kinds << std::visit(
            [](const auto& m) -> QString {
                using M = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<M, PasswordAuthentication>) {
                    return QStringLiteral("password");
                } else if constexpr (std::is_same_v<M, KeyboardInteractiveAuthentication>) {
                    return QStringLiteral("keyboard-interactive");
                } else if constexpr (std::is_same_v<M, PublicKeyAuthentication>) {
                    return QStringLiteral("public key");
                } else {
                    return QStringLiteral("none");
                }
            },
            method);
    }
    return kinds.join(QStringLiteral(", "));
}

} // namespace

QList<SshAuthMethod> SshConnector::BasicAuthMethods(const QString& password)
{
    return {PasswordAuthentication{password}, KeyboardInteractiveAuthentication{password}};
}

SshAuthMethod SshConnector::Ed25519AuthMethod(const QByteArray& privateKeySeed)
{
    // Only the seed counts: the public half is derived from it, so a damaged
    // stored public key cannot make the login fail.
    const Credentials::StoredSshKeyPair pair{privateKeySeed, SshKeyGenerator::DerivePublicKey(privateKeySeed)};
    const Crypto::SecretBytes text = OpenSshPrivateKey::Encode(pair);
    return PublicKeyAuthentication{SshPrivateKey::FromOpenSshText(text.view())};
}

QCoro::Task<SshLogin> SshConnector::BuildAuthMethodsAsync(AuthMethod method, std::optional<QUuid> credentialId,
                                                          QString username, ICredentialStore& credentials,
                                                          QString endpointName)
{
    if (!credentialId) {
        throw CredentialError(UserText::Of("ssh.signIn.noCredential", {endpointName}));
    }
    switch (method) {
    case AuthMethod::SshKey: {
        if (username.trimmed().isEmpty()) {
            throw CredentialError(UserText::Of("ssh.signIn.keyNeedsUser", {endpointName}));
        }
        const QList<Credentials::SshKeyCredential> keys = co_await credentials.GetSshKeysAsync();
        for (const auto& key : keys) {
            if (key.Id == *credentialId) {
                co_return SshLogin{username, {Ed25519AuthMethod(key.PrivateKeySeed)}};
            }
        }
        throw CredentialError(UserText::Of("ssh.signIn.keyGone", {endpointName}));
    }
    case AuthMethod::Identity: {
        const QList<Credentials::IdentityCredential> identities = co_await credentials.GetIdentitiesAsync();
        for (const auto& identity : identities) {
            if (identity.Id == *credentialId) {
                // Stored before such values were refused where they come in.
                if (const auto field = Credentials::FieldWithControlCharacter(identity)) {
                    throw InvalidOperationError(FailureKind::InvalidInput,
                                                Endpoints::ControlCharacterAtUse(*field, identity.Name),
                                                Endpoints::ControlCharacterStatement(*field, identity.Name));
                }
                co_return SshLogin{identity.Username, BasicAuthMethods(identity.Password)};
            }
        }
        throw CredentialError(UserText::Of("ssh.signIn.identityGone", {endpointName}));
    }
    default:
        throw CredentialError(UserText::Of("ssh.signIn.noCredential", {endpointName}));
    }
}

SshConnector::SshConnector(ICredentialStore& credentials, IHostKeyStore& hostKeys, ISshBeforeConnectHook* beforeConnect,
                           std::chrono::milliseconds connectTimeout, std::chrono::milliseconds idleTimeout,
                           RemoteBounds bounds)
    : m_credentials(credentials), m_hostKeys(hostKeys), m_beforeConnect(beforeConnect),
      m_connectTimeout(connectTimeout), m_idleTimeout(idleTimeout), m_bounds(bounds)
{
}

QCoro::Task<std::shared_ptr<SshClient>> SshConnector::CreateClientAsync(EndpointConfig endpoint)
{
    const HostPort address = SshUrlParser::ParseHostPort(endpoint.Url, 22);
    QString username = endpoint.Auth.Username.value_or(QString());
    SshLogin login = co_await BuildAuthMethodsAsync(endpoint.Auth.Method, endpoint.Auth.CredentialId,
                                                    std::move(username), m_credentials, endpoint.DisplayName);
    qCDebug(sshLog).noquote() << QStringLiteral("Connecting to %1 port %2 as %3 (%4)")
                                     .arg(address.Host)
                                     .arg(address.Port)
                                     .arg(login.Username, MethodKinds(login.AuthMethods));
    // Windows hosts run commands through cmd.exe, which knows no timeout;
    // every read there is PowerShell's, which takes long on a healthy host.
    const bool posix =
        endpoint.Type != Endpoints::EndpointType::WindowsSsh && endpoint.Type != Endpoints::EndpointType::WindowsRdp;
    co_return std::make_shared<SshClient>(SshConnectionSettings{
        address.Host, address.Port, login.Username, std::move(login.AuthMethods), m_connectTimeout, m_idleTimeout,
        posix, posix ? m_bounds.Read : m_bounds.LongRead, m_bounds.Action, m_bounds.LongRead});
}

QCoro::Task<SshConnectResult> SshConnector::ConnectAsync(EndpointConfig endpoint, Async::CancellationToken token)
{
    // An address that cannot be connected to (a stored SSH target without a
    // port reads as port 0) is this endpoint's failure, not the caller's.
    std::optional<Failure> unusableAddress;
    try {
        SshUrlParser::ParseHostPort(endpoint.Url, 22);
    } catch (const FormatError& error) {
        unusableAddress = Failure(FailureKind::InvalidInput, error.Message(), error.Statement(), FailureStage::Connect);
    }
    if (unusableAddress) {
        co_return Fail(*unusableAddress);
    }
    // A value stored before such values were refused where they come in.
    if (const auto field = Endpoints::FieldWithControlCharacter(endpoint)) {
        co_return Fail(
            Failure(FailureKind::InvalidInput, Endpoints::ControlCharacterAtUse(*field, endpoint.DisplayName),
                    Endpoints::ControlCharacterStatement(*field, endpoint.DisplayName), FailureStage::Connect));
    }
    if (m_beforeConnect) {
        co_await m_beforeConnect->BeforeConnectAsync(token);
    }
    std::shared_ptr<SshClient> client = co_await CreateClientAsync(endpoint);
    const std::optional<QString> pin = co_await m_hostKeys.GetFingerprintAsync(endpoint.Id);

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
    const SshEndpointOperations::ConnectOutcome outcome =
        co_await SshEndpointOperations::ConnectOnPoolAsync(client, token);
    std::exception_ptr failure = outcome.Failure;
    const std::chrono::milliseconds latency(stopwatch.elapsed());

    if (failure) {
        // A failed Connect has closed its session already.
        client.reset();
        if (token.IsCancellationOf(failure)) {
            std::rethrow_exception(failure);
        }
        if (observation->Mismatch) {
            qCWarning(sshLog).noquote() << QStringLiteral(
                                               "Host key %1 of \"%2\" differs from its pin %3; nothing was sent")
                                               .arg(observation->Presented.value_or(QString()), endpoint.DisplayName,
                                                    *pin);
            const QString presented = observation->Presented.value_or(QString());
            co_return Fail(PinMismatchFailure(*pin, presented));
        }
        Failure failed = SshEndpointOperations::ConnectFailureOf(failure, token);
        failed.Message = SshEndpointOperations::MessageOf(failure);
        qCInfo(sshLog).noquote()
            << QStringLiteral("Connecting to \"%1\" failed: %2").arg(endpoint.DisplayName, failed.Message);
        co_return Fail(std::move(failed));
    }

    if (!pin && observation->Presented) {
        try {
            co_await m_hostKeys.SaveFingerprintAsync(endpoint.Id, *observation->Presented);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            co_await SshEndpointOperations::DisposeClientAsync(std::move(client));
            std::rethrow_exception(failure);
        }
    }
    qCDebug(sshLog).noquote() << QStringLiteral("Connected to \"%1\" in %2 ms, host key %3%4")
                                     .arg(endpoint.DisplayName)
                                     .arg(latency.count())
                                     .arg(observation->Presented.value_or(QString()),
                                          pin ? QString() : QStringLiteral(" (pinned on first use)"));
    co_return SshConnection{std::move(client), latency};
}

} // namespace Tollgard::Core::Ssh
