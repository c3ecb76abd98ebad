#pragma once

#include "core/storage/SecureJsonValue.h"
#include "core/docker/IGuestDockerConfigStore.h"
#include "core/hyperv/IHyperVGuestSshConfigStore.h"
#include "core/network/IWakeOnLanTargetStore.h"
#include "core/host/IHostSshConfigStore.h"

#include <tuple>

// The SSH-target and Wake-on-LAN lists, each one secure-store value holding
// the compact JSON array of its records, with the endpoint store's
// load-change-save discipline under a lock of its own.
namespace Tollgard::Core::Storage {

// A list of SSH-target records keyed by some of their members (compared
// exactly: texts by code units, letter case included). Get finds the first
// record with the key, Save replaces the first one in its place or appends,
// Delete removes every one. Stored is the JSON form of the record the list
// keeps.
template<typename Record, typename Stored, typename... Key>
class SecureStorageSshTargetStore : public Endpoints::ISshTargetStore<Record, Key...> {
public:
    using KeyOf = std::tuple<Key...> (*)(const Record&);

    SecureStorageSshTargetStore(std::shared_ptr<Core::ISecureStorage> storage, QString storageKey, KeyOf keyOf)
        : m_value(std::move(storage), std::move(storageKey)), m_keyOf(keyOf)
    {
    }

    QCoro::Task<std::optional<Record>> GetAsync(Key... key) override
    {
        return GetFirstAsync(m_value, Matching(std::tuple<Key...>(std::move(key)...)));
    }

    QCoro::Task<QList<Record>> GetAllAsync() override { return Storage::GetAllAsync(m_value); }

    QCoro::Task<> SaveAsync(Record record) override
    {
        auto matches = Matching(m_keyOf(record));
        return UpsertAsync(m_value, std::move(record), std::move(matches));
    }

    QCoro::Task<> DeleteAsync(Key... key) override
    {
        return RemoveAllAsync(m_value, Matching(std::tuple<Key...>(std::move(key)...)));
    }

private:
    auto Matching(std::tuple<Key...> key) const
    {
        return [keyOf = m_keyOf, key = std::move(key)](const Record& record) { return keyOf(record) == key; };
    }

    SecureJsonValue<QList<Record>, QList<Stored>> m_value;
    KeyOf m_keyOf;
};

class SecureStorageHostSshConfigStore final
    : public SecureStorageSshTargetStore<Core::Host::HostSshConfig, Core::Host::HostSshConfig, QUuid> {
public:
    explicit SecureStorageHostSshConfigStore(std::shared_ptr<Core::ISecureStorage> storage);
};

class SecureStorageHyperVGuestSshConfigStore final
    : public SecureStorageSshTargetStore<Core::HyperV::HyperVGuestSshConfig, Core::HyperV::HyperVGuestSshConfig, QUuid,
                                         QString> {
public:
    explicit SecureStorageHyperVGuestSshConfigStore(std::shared_ptr<Core::ISecureStorage> storage);
};

// The Docker hosts inside the guests of one kind of host, each kind under its
// own secure-store key and in its own JSON form.
template<Core::Docker::GuestHost Host>
class SecureStorageGuestDockerConfigs final
    : public SecureStorageSshTargetStore<Core::Docker::GuestDockerConfig, Core::Docker::StoredGuestDockerConfig<Host>,
                                         QUuid, int32_t> {
public:
    explicit SecureStorageGuestDockerConfigs(std::shared_ptr<Core::ISecureStorage> storage);
};

using SecureStorageGuestDockerConfigStore = SecureStorageGuestDockerConfigs<Core::Docker::GuestHost::Proxmox>;
using SecureStorageEsxiGuestDockerConfigStore = SecureStorageGuestDockerConfigs<Core::Docker::GuestHost::Esxi>;

class SecureStorageWakeOnLanTargetStore final : public Core::Network::IWakeOnLanTargetStore {
public:
    explicit SecureStorageWakeOnLanTargetStore(std::shared_ptr<Core::ISecureStorage> storage);

    QCoro::Task<QList<Core::Network::WakeOnLanTarget>> GetAllAsync() override;
    QCoro::Task<> AddAsync(Core::Network::WakeOnLanTarget target) override;
    QCoro::Task<> SaveAsync(Core::Network::WakeOnLanTarget target) override;
    QCoro::Task<> DeleteAsync(QUuid id) override;
    QCoro::Task<std::optional<QString>> ReplaceAllAsync(QList<Core::Network::WakeOnLanTarget> targets) override;
    QCoro::Task<> RestoreStoredTextAsync(std::optional<QString> text) override;

private:
    SecureJsonValue<QList<Core::Network::WakeOnLanTarget>> m_value;
};

} // namespace Tollgard::Core::Storage
