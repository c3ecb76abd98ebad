#include "core/storage/SecureStorageListStores.h"

#include "core/storage/StorageKeys.h"

namespace Tollgard::Core::Storage {

using Core::Esxi::EsxiGuestDockerConfig;
using Core::HyperV::HyperVGuestSshConfig;
using Core::Network::WakeOnLanTarget;
using Core::Proxmox::GuestDockerConfig;
using Core::Host::HostSshConfig;

SecureStorageHostSshConfigStore::SecureStorageHostSshConfigStore(std::shared_ptr<Core::ISecureStorage> storage)
    : SecureStorageKeyedListStore(std::move(storage), StorageKeys::HostSshConfigs,
                                  [](const HostSshConfig& c) { return std::tuple(c.EndpointId); })
{
}

SecureStorageHyperVGuestSshConfigStore::SecureStorageHyperVGuestSshConfigStore(
    std::shared_ptr<Core::ISecureStorage> storage)
    : SecureStorageKeyedListStore(std::move(storage), StorageKeys::HyperVGuestSshConfigs,
                                  [](const HyperVGuestSshConfig& c) { return std::tuple(c.HyperVEndpointId, c.VmName); })
{
}

SecureStorageGuestDockerConfigStore::SecureStorageGuestDockerConfigStore(std::shared_ptr<Core::ISecureStorage> storage)
    : SecureStorageKeyedListStore(std::move(storage), StorageKeys::GuestDockerConfigs,
                                  [](const GuestDockerConfig& c) { return std::tuple(c.ProxmoxEndpointId, c.VmId); })
{
}

SecureStorageEsxiGuestDockerConfigStore::SecureStorageEsxiGuestDockerConfigStore(
    std::shared_ptr<Core::ISecureStorage> storage)
    : SecureStorageKeyedListStore(std::move(storage), StorageKeys::EsxiGuestDockerConfigs,
                                  [](const EsxiGuestDockerConfig& c) { return std::tuple(c.EsxiEndpointId, c.VmId); })
{
}

SecureStorageWakeOnLanTargetStore::SecureStorageWakeOnLanTargetStore(std::shared_ptr<Core::ISecureStorage> storage)
    : m_value(std::move(storage), StorageKeys::WakeOnLanTargets)
{
}

QCoro::Task<QList<WakeOnLanTarget>> SecureStorageWakeOnLanTargetStore::GetAllAsync()
{
    return Storage::GetAllAsync(m_value);
}

QCoro::Task<> SecureStorageWakeOnLanTargetStore::AddAsync(WakeOnLanTarget target)
{
    return AppendAsync(m_value, std::move(target));
}

QCoro::Task<> SecureStorageWakeOnLanTargetStore::DeleteAsync(QUuid id)
{
    return RemoveAllAsync(m_value, [id](const WakeOnLanTarget& t) { return t.Id == id; });
}

QCoro::Task<std::optional<QString>> SecureStorageWakeOnLanTargetStore::ReplaceAllAsync(QList<WakeOnLanTarget> targets)
{
    return m_value.OverwriteAsync(std::move(targets));
}

QCoro::Task<> SecureStorageWakeOnLanTargetStore::RestoreStoredTextAsync(std::optional<QString> text)
{
    return m_value.PutBackAsync(std::move(text));
}

} // namespace Tollgard::Core::Storage
