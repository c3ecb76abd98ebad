#pragma once

#include "app/platform/Preferences.h"
#include "app/platform/PreferencesAppSettingsStore.h"
#include "app/platform/StoreChanges.h"
#include "app/platform/UbiquitousValueStore.h"
#include "core/credentials/CredentialMigrationService.h"
#include "core/backup/BackupService.h"
#include "core/sync/CloudBackupSyncService.h"
#include "core/storage/GuardedStores.h"
#include "core/storage/SecureStorageCredentialStore.h"
#include "core/storage/SecureStorageEndpointStore.h"
#include "core/storage/SecureStorageListStores.h"
#include "core/storage/SecureStorageValueStores.h"
#include "core/storage/SynchronizableKeyStore.h"

#include <memory>

namespace Tollgard::App::Platform {

// Every store of the device and the three data services over them, wired as
// the application uses them: one instance each for the process, and one data
// lock shared by backup export and import, the cloud merge and credential
// migration (so no export sees half an import and no migration runs into
// one), which every other write of the data they cover takes too: the stores
// below are the guarded ones, and only those services use the stores beneath.
struct DeviceStores {
    // The cloud synchronisation passphrase may live in a secure store of its own; by
    // default it is kept with everything else.
    DeviceStores(std::shared_ptr<Core::ISecureStorage> secureStorage, std::shared_ptr<Preferences> preferences,
                 std::shared_ptr<Core::ISecureStorage> cloudKeyStorage = nullptr);

    // Every write of the stores below is reported here.
    std::shared_ptr<StoreChanges> Changes;
    // The secure store the data stores below write through: the given one,
    // each key read once and then kept until a write changes it, reporting
    // each write to Changes.
    std::shared_ptr<Core::ISecureStorage> Storage;
    std::shared_ptr<Core::Async::AsyncLock> DataLock;
    // What the data services write through, under the data lock they hold.
    struct Unguarded {
        std::shared_ptr<Core::Storage::SecureStorageEndpointStore> Endpoints;
        std::shared_ptr<Core::Storage::SecureStorageCredentialStore> Credentials;
        std::shared_ptr<Core::Storage::SecureStorageWakeOnLanTargetStore> WakeOnLanTargets;
        std::shared_ptr<Core::Storage::SecureStorageHostKeyStore> HostKeys;
        std::shared_ptr<Core::Storage::SecureStorageSshKeyStore> SshKeys;
        std::shared_ptr<Core::Storage::SecureStorageNoIpCredentialStore> NoIpCredentials;
    } Beneath;
    std::shared_ptr<Core::Storage::GuardedEndpointStore> Endpoints;
    std::shared_ptr<Core::Storage::GuardedCredentialStore> Credentials;
    std::shared_ptr<Core::Storage::SecureStorageHostSshConfigStore> HostSshConfigs;
    std::shared_ptr<Core::Storage::SecureStorageHyperVGuestSshConfigStore> HyperVGuestSshConfigs;
    std::shared_ptr<Core::Storage::SecureStorageGuestDockerConfigStore> GuestDockerConfigs;
    std::shared_ptr<Core::Storage::SecureStorageEsxiGuestDockerConfigStore> EsxiGuestDockerConfigs;
    std::shared_ptr<Core::Storage::GuardedWakeOnLanTargetStore> WakeOnLanTargets;
    std::shared_ptr<Core::Storage::SecureStorageCertificateTrustStore> CertificateTrust;
    std::shared_ptr<Core::Storage::GuardedHostKeyStore> HostKeys;
    std::shared_ptr<Core::Storage::GuardedSshKeyStore> SshKeys;
    std::shared_ptr<Core::Storage::GuardedNoIpCredentialStore> NoIpCredentials;
    std::shared_ptr<PreferencesAppSettingsStore> Settings;
    std::shared_ptr<PreferencesNoIpStateStore> NoIpState;
    std::shared_ptr<Core::Storage::SynchronizableKeyStore> CloudKey;
    std::shared_ptr<UbiquitousValueStore> CloudStore;
    // The cloud merge's base, kept with the secrets (its hashes cover them).
    std::shared_ptr<Core::Storage::SecureStorageCloudSyncBaseStore> CloudBase;
    std::shared_ptr<Core::Backup::BackupService> Backup;
    std::shared_ptr<Core::Credentials::CredentialMigrationService> Migration;
    std::shared_ptr<Core::Sync::CloudBackupSyncService> CloudSync;
};

} // namespace Tollgard::App::Platform
