#pragma once

#include "app/storage/Preferences.h"
#include "app/storage/PreferencesAppSettingsStore.h"
#include "app/storage/SecureStorageCredentialStore.h"
#include "app/storage/SecureStorageEndpointStore.h"
#include "app/storage/SecureStorageListStores.h"
#include "app/storage/SecureStorageValueStores.h"
#include "app/storage/SynchronizableKeyStore.h"
#include "app/storage/UbiquitousValueStore.h"
#include "core/credentials/CredentialMigrationService.h"
#include "core/export/BackupService.h"
#include "core/export/CloudBackupSyncService.h"

#include <memory>

namespace Tollgard::App::Storage {

// Every store of the device and the three data services over them, wired as
// the application uses them: one instance each for the process, and one data
// lock shared by backup export and import and credential migration (so no
// export sees half an import and no migration runs into one).
struct DeviceStores {
    // The cloud backup password may live in a secure store of its own; by
    // default it is kept with everything else.
    DeviceStores(std::shared_ptr<Core::ISecureStorage> secureStorage, std::shared_ptr<Preferences> preferences,
                 std::shared_ptr<Core::ISecureStorage> cloudKeyStorage = nullptr);

    std::shared_ptr<SecureStorageEndpointStore> Endpoints;
    std::shared_ptr<SecureStorageCredentialStore> Credentials;
    std::shared_ptr<SecureStorageHostSshConfigStore> HostSshConfigs;
    std::shared_ptr<SecureStorageHyperVGuestSshConfigStore> HyperVGuestSshConfigs;
    std::shared_ptr<SecureStorageGuestDockerConfigStore> GuestDockerConfigs;
    std::shared_ptr<SecureStorageEsxiGuestDockerConfigStore> EsxiGuestDockerConfigs;
    std::shared_ptr<SecureStorageWakeOnLanTargetStore> WakeOnLanTargets;
    std::shared_ptr<SecureStorageCertificateTrustStore> CertificateTrust;
    std::shared_ptr<SecureStorageHostKeyStore> HostKeys;
    std::shared_ptr<SecureStorageSshKeyStore> SshKeys;
    std::shared_ptr<SecureStorageNoIpCredentialStore> NoIpCredentials;
    std::shared_ptr<PreferencesAppSettingsStore> Settings;
    std::shared_ptr<PreferencesNoIpStateStore> NoIpState;
    std::shared_ptr<SynchronizableKeyStore> CloudKey;
    std::shared_ptr<UbiquitousValueStore> CloudStore;
    std::shared_ptr<Core::Async::AsyncLock> DataLock;
    std::shared_ptr<Core::Export::BackupService> Backup;
    std::shared_ptr<Core::Credentials::CredentialMigrationService> Migration;
    std::shared_ptr<Core::Export::CloudBackupSyncService> CloudSync;
};

} // namespace Tollgard::App::Storage
