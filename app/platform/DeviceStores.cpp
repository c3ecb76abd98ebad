#include "app/platform/DeviceStores.h"

#include "core/storage/CachingSecureStorage.h"

namespace Tollgard::App::Platform {

DeviceStores::DeviceStores(std::shared_ptr<Core::ISecureStorage> secureStorage,
                           std::shared_ptr<Preferences> preferences,
                           std::shared_ptr<Core::ISecureStorage> cloudKeyStorage)
    : Changes(std::make_shared<StoreChanges>()),
      Storage(std::make_shared<NotifyingSecureStorage>(
          std::make_shared<Core::Storage::CachingSecureStorage>(secureStorage), Changes)),
      DataLock(std::make_shared<Core::Async::AsyncLock>()),
      Beneath{std::make_shared<Core::Storage::SecureStorageEndpointStore>(Storage),
              std::make_shared<Core::Storage::SecureStorageCredentialStore>(Storage),
              std::make_shared<Core::Storage::SecureStorageWakeOnLanTargetStore>(Storage),
              std::make_shared<Core::Storage::SecureStorageHostKeyStore>(Storage),
              std::make_shared<Core::Storage::SecureStorageSshKeyStore>(Storage),
              std::make_shared<Core::Storage::SecureStorageNoIpCredentialStore>(Storage)},
      Endpoints(std::make_shared<Core::Storage::GuardedEndpointStore>(Beneath.Endpoints, DataLock)),
      Credentials(std::make_shared<Core::Storage::GuardedCredentialStore>(Beneath.Credentials, DataLock)),
      HostSshConfigs(std::make_shared<Core::Storage::SecureStorageHostSshConfigStore>(Storage)),
      HyperVGuestSshConfigs(std::make_shared<Core::Storage::SecureStorageHyperVGuestSshConfigStore>(Storage)),
      GuestDockerConfigs(std::make_shared<Core::Storage::SecureStorageGuestDockerConfigStore>(Storage)),
      EsxiGuestDockerConfigs(std::make_shared<Core::Storage::SecureStorageEsxiGuestDockerConfigStore>(Storage)),
      WakeOnLanTargets(
          std::make_shared<Core::Storage::GuardedWakeOnLanTargetStore>(Beneath.WakeOnLanTargets, DataLock)),
      CertificateTrust(std::make_shared<Core::Storage::SecureStorageCertificateTrustStore>(Storage)),
      HostKeys(std::make_shared<Core::Storage::GuardedHostKeyStore>(Beneath.HostKeys, DataLock)),
      SshKeys(std::make_shared<Core::Storage::GuardedSshKeyStore>(Beneath.SshKeys, DataLock)),
      NoIpCredentials(std::make_shared<Core::Storage::GuardedNoIpCredentialStore>(Beneath.NoIpCredentials, DataLock)),
      Settings(std::make_shared<PreferencesAppSettingsStore>(preferences)),
      NoIpState(std::make_shared<PreferencesNoIpStateStore>(preferences)),
      CloudKey(std::make_shared<Core::Storage::SynchronizableKeyStore>(cloudKeyStorage ? cloudKeyStorage : Storage)),
      CloudStore(std::make_shared<UbiquitousValueStore>(preferences)),
      CloudBase(std::make_shared<Core::Storage::SecureStorageCloudSyncBaseStore>(Storage)),
      Backup(std::make_shared<Core::Backup::BackupService>(Beneath.Endpoints, Beneath.Credentials, Beneath.SshKeys,
                                                           Beneath.NoIpCredentials, Beneath.HostKeys,
                                                           Beneath.WakeOnLanTargets, DataLock)),
      Migration(std::make_shared<Core::Credentials::CredentialMigrationService>(Beneath.Endpoints, Beneath.Credentials,
                                                                                Beneath.SshKeys, DataLock)),
      CloudSync(std::make_shared<Core::Sync::CloudBackupSyncService>(Backup, Endpoints, CloudKey, CloudStore, Settings,
                                                                     CloudBase))
{
}

} // namespace Tollgard::App::Platform
