#include "app/platform/DeviceStores.h"

namespace Tollgard::App::Platform {

DeviceStores::DeviceStores(std::shared_ptr<Core::ISecureStorage> secureStorage,
                           std::shared_ptr<Preferences> preferences,
                           std::shared_ptr<Core::ISecureStorage> cloudKeyStorage)
    : Endpoints(std::make_shared<Core::Storage::SecureStorageEndpointStore>(secureStorage)),
      Credentials(std::make_shared<Core::Storage::SecureStorageCredentialStore>(secureStorage)),
      HostSshConfigs(std::make_shared<Core::Storage::SecureStorageHostSshConfigStore>(secureStorage)),
      HyperVGuestSshConfigs(std::make_shared<Core::Storage::SecureStorageHyperVGuestSshConfigStore>(secureStorage)),
      GuestDockerConfigs(std::make_shared<Core::Storage::SecureStorageGuestDockerConfigStore>(secureStorage)),
      EsxiGuestDockerConfigs(std::make_shared<Core::Storage::SecureStorageEsxiGuestDockerConfigStore>(secureStorage)),
      WakeOnLanTargets(std::make_shared<Core::Storage::SecureStorageWakeOnLanTargetStore>(secureStorage)),
      CertificateTrust(std::make_shared<Core::Storage::SecureStorageCertificateTrustStore>(secureStorage)),
      HostKeys(std::make_shared<Core::Storage::SecureStorageHostKeyStore>(secureStorage)),
      SshKeys(std::make_shared<Core::Storage::SecureStorageSshKeyStore>(secureStorage)),
      NoIpCredentials(std::make_shared<Core::Storage::SecureStorageNoIpCredentialStore>(secureStorage)),
      Settings(std::make_shared<PreferencesAppSettingsStore>(preferences)),
      NoIpState(std::make_shared<PreferencesNoIpStateStore>(preferences)),
      CloudKey(std::make_shared<Core::Storage::SynchronizableKeyStore>(cloudKeyStorage ? cloudKeyStorage : secureStorage)),
      CloudStore(std::make_shared<UbiquitousValueStore>(preferences)),
      DataLock(std::make_shared<Core::Async::AsyncLock>()),
      Backup(std::make_shared<Core::Export::BackupService>(Endpoints, Credentials, SshKeys, NoIpCredentials, HostKeys,
                                                           WakeOnLanTargets, DataLock)),
      Migration(std::make_shared<Core::Credentials::CredentialMigrationService>(Endpoints, Credentials, SshKeys,
                                                                                DataLock)),
      CloudSync(std::make_shared<Core::Export::CloudBackupSyncService>(Backup, Endpoints, CloudKey, CloudStore, Settings))
{
}

} // namespace Tollgard::App::Platform
