#include "core/credentials/CredentialMigrationService.h"

namespace Tollgard::Core::Credentials {

using Endpoints::AuthMethod;
using Endpoints::EndpointAuth;

const QString CredentialMigrationService::LegacyDeviceKeyName = QStringLiteral("Device key");
const QString CredentialMigrationService::MigratedApiKeyName = QStringLiteral("API token");
const QString CredentialMigrationService::UnnamedIdentityName = QStringLiteral("Unnamed login");

CredentialMigrationService::CredentialMigrationService(std::shared_ptr<Endpoints::IEndpointStore> endpoints,
                                                       std::shared_ptr<ICredentialStore> credentials,
                                                       std::shared_ptr<ISshKeyStore> sshKeys,
                                                       std::shared_ptr<Async::AsyncLock> dataLock)
    : m_endpoints(std::move(endpoints)), m_credentials(std::move(credentials)), m_sshKeys(std::move(sshKeys)),
      m_dataLock(std::move(dataLock))
{
}

QCoro::Task<> CredentialMigrationService::MigrateAsync()
{
    auto held = co_await m_dataLock->LockAsync(Async::CancellationToken::None());

    const auto sshKeyId = co_await MigrateLegacyDeviceKeyAsync();
    // Working lists: what is stored plus what this run adds, so later
    // endpoints with the same inline secret share the new credential.
    auto identities = co_await m_credentials->GetIdentitiesAsync();
    auto apiKeys = co_await m_credentials->GetApiKeysAsync();
    const auto endpoints = co_await m_endpoints->GetAllAsync();

    for (const auto& endpoint : endpoints) {
        if (endpoint.Auth.CredentialId || endpoint.Auth.Method == AuthMethod::None) {
            continue;
        }
        std::optional<QUuid> credentialId;
        switch (endpoint.Auth.Method) {
        case AuthMethod::ApiKey:
            credentialId = co_await ResolveApiKeyAsync(endpoint.Auth, apiKeys);
            break;
        case AuthMethod::Identity:
            credentialId = co_await ResolveIdentityAsync(endpoint.Auth, identities);
            break;
        case AuthMethod::SshKey:
            credentialId = sshKeyId;
            break;
        default:
            break;
        }
        if (!credentialId) {
            continue;
        }
        // Only the reference changes; the inline values stay on the endpoint.
        auto migrated = endpoint;
        migrated.Auth.CredentialId = credentialId;
        co_await m_endpoints->UpdateAsync(migrated);
    }
}

QCoro::Task<std::optional<QUuid>> CredentialMigrationService::MigrateLegacyDeviceKeyAsync()
{
    const auto sshKeys = co_await m_credentials->GetSshKeysAsync();
    if (!sshKeys.isEmpty()) {
        co_return sshKeys.first().Id;
    }
    const auto legacy = co_await m_sshKeys->GetAsync();
    if (!legacy) {
        co_return std::nullopt;
    }
    // The legacy key stays in its own store as well.
    const SshKeyCredential credential{QUuid::createUuid(), LegacyDeviceKeyName, legacy->PrivateKeySeed,
                                      legacy->PublicKeyBytes};
    co_await m_credentials->AddSshKeyAsync(credential);
    co_return credential.Id;
}

QCoro::Task<QUuid> CredentialMigrationService::ResolveIdentityAsync(const EndpointAuth& auth,
                                                                    QList<IdentityCredential>& identities)
{
    // An absent inline value matches no stored text, not even the empty one.
    for (const auto& identity : identities) {
        if (auth.Username == identity.Username && auth.Password == identity.Password) {
            co_return identity.Id;
        }
    }
    const IdentityCredential created{QUuid::createUuid(), auth.Username.value_or(UnnamedIdentityName),
                                     auth.Username.value_or(QString()), auth.Password.value_or(QString())};
    co_await m_credentials->AddIdentityAsync(created);
    identities.append(created);
    co_return created.Id;
}

QCoro::Task<QUuid> CredentialMigrationService::ResolveApiKeyAsync(const EndpointAuth& auth,
                                                                  QList<ApiKeyCredential>& apiKeys)
{
    for (const auto& apiKey : apiKeys) {
        if (auth.Token == apiKey.Token) {
            co_return apiKey.Id;
        }
    }
    const ApiKeyCredential created{QUuid::createUuid(), MigratedApiKeyName, auth.Token.value_or(QString())};
    co_await m_credentials->AddApiKeyAsync(created);
    apiKeys.append(created);
    co_return created.Id;
}

} // namespace Tollgard::Core::Credentials
