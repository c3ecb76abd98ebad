#include "core/storage/SecureStorageListStores.h"

#include "core/storage/StorageKeys.h"

namespace Tollgard::Core::Storage {

using Core::Docker::GuestDockerConfig;
using Core::Docker::GuestHost;
using Core::HyperV::HyperVGuestSshConfig;
using Core::Network::WakeOnLanTarget;
using Core::Host::HostSshConfig;

SecureStorageHostSshConfigStore::SecureStorageHostSshConfigStore(std::shared_ptr<Core::ISecureStorage> storage)
    : SecureStorageSshTargetStore(std::move(storage), StorageKeys::HostSshConfigs,
                                  [](const HostSshConfig& c) { return std::tuple(c.EndpointId); })
{
}

SecureStorageHyperVGuestSshConfigStore::SecureStorageHyperVGuestSshConfigStore(
    std::shared_ptr<Core::ISecureStorage> storage)
    : SecureStorageSshTargetStore(
          std::move(storage), StorageKeys::HyperVGuestSshConfigs,
          [](const HyperVGuestSshConfig& c) { return std::tuple(c.HyperVEndpointId, c.VmName); })
{
}

template<GuestHost Host>
SecureStorageGuestDockerConfigs<Host>::SecureStorageGuestDockerConfigs(std::shared_ptr<Core::ISecureStorage> storage)
    : SecureStorageGuestDockerConfigs::SecureStorageSshTargetStore(
          std::move(storage),
          Host == GuestHost::Proxmox ? StorageKeys::GuestDockerConfigs : StorageKeys::EsxiGuestDockerConfigs,
          [](const GuestDockerConfig& c) { return std::tuple(c.HostEndpointId, c.VmId); })
{
}

template class SecureStorageGuestDockerConfigs<GuestHost::Proxmox>;
template class SecureStorageGuestDockerConfigs<GuestHost::Esxi>;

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

QCoro::Task<> SecureStorageWakeOnLanTargetStore::SaveAsync(WakeOnLanTarget target)
{
    const QUuid id = target.Id;
    return UpsertAsync(m_value, std::move(target), [id](const WakeOnLanTarget& t) { return t.Id == id; });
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
