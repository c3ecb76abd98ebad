#include "core/storage/GuardedStores.h"

namespace Tollgard::Core::Storage {

GuardedEndpointStore::GuardedEndpointStore(std::shared_ptr<Endpoints::IEndpointStore> inner,
                                           std::shared_ptr<Async::AsyncLock> lock)
    : m_inner(std::move(inner)), m_lock(std::move(lock))
{
}

QCoro::Task<QList<Endpoints::EndpointConfig>> GuardedEndpointStore::GetAllAsync() { return m_inner->GetAllAsync(); }

QCoro::Task<> GuardedEndpointStore::AddAsync(Endpoints::EndpointConfig endpoint)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->AddAsync(std::move(endpoint));
}

QCoro::Task<> GuardedEndpointStore::UpdateAsync(Endpoints::EndpointConfig endpoint)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->UpdateAsync(std::move(endpoint));
}

QCoro::Task<> GuardedEndpointStore::UpdateRefreshSettingsAsync(QUuid id, bool autoRefreshEnabled,
                                                               std::int32_t intervalSeconds)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->UpdateRefreshSettingsAsync(id, autoRefreshEnabled, intervalSeconds);
}

QCoro::Task<> GuardedEndpointStore::DeleteAsync(QUuid id)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->DeleteAsync(id);
}

QCoro::Task<std::optional<QString>> GuardedEndpointStore::ReplaceAllAsync(QList<Endpoints::EndpointConfig> endpoints)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_return co_await m_inner->ReplaceAllAsync(std::move(endpoints));
}

QCoro::Task<> GuardedEndpointStore::RestoreStoredTextAsync(std::optional<QString> text)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->RestoreStoredTextAsync(std::move(text));
}

GuardedCredentialStore::GuardedCredentialStore(std::shared_ptr<Credentials::ICredentialStore> inner,
                                               std::shared_ptr<Async::AsyncLock> lock)
    : m_inner(std::move(inner)), m_lock(std::move(lock))
{
}

QCoro::Task<QList<Credentials::IdentityCredential>> GuardedCredentialStore::GetIdentitiesAsync()
{
    return m_inner->GetIdentitiesAsync();
}

QCoro::Task<> GuardedCredentialStore::AddIdentityAsync(Credentials::IdentityCredential credential)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->AddIdentityAsync(std::move(credential));
}

QCoro::Task<> GuardedCredentialStore::UpdateIdentityAsync(Credentials::IdentityCredential credential)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->UpdateIdentityAsync(std::move(credential));
}

QCoro::Task<> GuardedCredentialStore::DeleteIdentityAsync(QUuid id)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->DeleteIdentityAsync(id);
}

QCoro::Task<QList<Credentials::SshKeyCredential>> GuardedCredentialStore::GetSshKeysAsync()
{
    return m_inner->GetSshKeysAsync();
}

QCoro::Task<> GuardedCredentialStore::AddSshKeyAsync(Credentials::SshKeyCredential credential)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->AddSshKeyAsync(std::move(credential));
}

QCoro::Task<> GuardedCredentialStore::UpdateSshKeyAsync(Credentials::SshKeyCredential credential)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->UpdateSshKeyAsync(std::move(credential));
}

QCoro::Task<> GuardedCredentialStore::DeleteSshKeyAsync(QUuid id)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->DeleteSshKeyAsync(id);
}

QCoro::Task<QList<Credentials::ApiKeyCredential>> GuardedCredentialStore::GetApiKeysAsync()
{
    return m_inner->GetApiKeysAsync();
}

QCoro::Task<> GuardedCredentialStore::AddApiKeyAsync(Credentials::ApiKeyCredential credential)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->AddApiKeyAsync(std::move(credential));
}

QCoro::Task<> GuardedCredentialStore::UpdateApiKeyAsync(Credentials::ApiKeyCredential credential)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->UpdateApiKeyAsync(std::move(credential));
}

QCoro::Task<> GuardedCredentialStore::DeleteApiKeyAsync(QUuid id)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->DeleteApiKeyAsync(id);
}

QCoro::Task<std::optional<QString>> GuardedCredentialStore::ReplaceAllAsync(Credentials::CredentialStorePayload payload)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_return co_await m_inner->ReplaceAllAsync(std::move(payload));
}

QCoro::Task<> GuardedCredentialStore::RestoreStoredTextAsync(std::optional<QString> text)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->RestoreStoredTextAsync(std::move(text));
}

GuardedWakeOnLanTargetStore::GuardedWakeOnLanTargetStore(std::shared_ptr<Network::IWakeOnLanTargetStore> inner,
                                                         std::shared_ptr<Async::AsyncLock> lock)
    : m_inner(std::move(inner)), m_lock(std::move(lock))
{
}

QCoro::Task<QList<Network::WakeOnLanTarget>> GuardedWakeOnLanTargetStore::GetAllAsync()
{
    return m_inner->GetAllAsync();
}

QCoro::Task<> GuardedWakeOnLanTargetStore::AddAsync(Network::WakeOnLanTarget target)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->AddAsync(std::move(target));
}

QCoro::Task<> GuardedWakeOnLanTargetStore::SaveAsync(Network::WakeOnLanTarget target)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->SaveAsync(std::move(target));
}

QCoro::Task<> GuardedWakeOnLanTargetStore::DeleteAsync(QUuid id)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->DeleteAsync(id);
}

QCoro::Task<std::optional<QString>> GuardedWakeOnLanTargetStore::ReplaceAllAsync(
    QList<Network::WakeOnLanTarget> targets)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_return co_await m_inner->ReplaceAllAsync(std::move(targets));
}

QCoro::Task<> GuardedWakeOnLanTargetStore::RestoreStoredTextAsync(std::optional<QString> text)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->RestoreStoredTextAsync(std::move(text));
}

GuardedHostKeyStore::GuardedHostKeyStore(std::shared_ptr<Ssh::IHostKeyStore> inner,
                                         std::shared_ptr<Async::AsyncLock> lock)
    : m_inner(std::move(inner)), m_lock(std::move(lock))
{
}

QCoro::Task<std::optional<QString>> GuardedHostKeyStore::GetFingerprintAsync(QUuid endpointId)
{
    return m_inner->GetFingerprintAsync(endpointId);
}

QCoro::Task<> GuardedHostKeyStore::SaveFingerprintAsync(QUuid endpointId, QString fingerprint)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->SaveFingerprintAsync(endpointId, std::move(fingerprint));
}

GuardedSshKeyStore::GuardedSshKeyStore(std::shared_ptr<Credentials::ISshKeyStore> inner,
                                       std::shared_ptr<Async::AsyncLock> lock)
    : m_inner(std::move(inner)), m_lock(std::move(lock))
{
}

QCoro::Task<std::optional<Credentials::StoredSshKeyPair>> GuardedSshKeyStore::GetAsync() { return m_inner->GetAsync(); }

QCoro::Task<> GuardedSshKeyStore::SaveAsync(Credentials::StoredSshKeyPair keyPair)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->SaveAsync(std::move(keyPair));
}

GuardedNoIpCredentialStore::GuardedNoIpCredentialStore(std::shared_ptr<DynDns::INoIpCredentialStore> inner,
                                                       std::shared_ptr<Async::AsyncLock> lock)
    : m_inner(std::move(inner)), m_lock(std::move(lock))
{
}

QCoro::Task<std::optional<DynDns::NoIpCredentials>> GuardedNoIpCredentialStore::GetAsync()
{
    return m_inner->GetAsync();
}

QCoro::Task<> GuardedNoIpCredentialStore::SaveAsync(DynDns::NoIpCredentials credentials)
{
    auto held = co_await m_lock->LockAsync(Async::CancellationToken::None());
    co_await m_inner->SaveAsync(std::move(credentials));
}

} // namespace Tollgard::Core::Storage
