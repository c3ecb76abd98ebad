#include "app/storage/DeviceStores.h"

namespace Tollgard::App::Storage {

DeviceStores::DeviceStores(std::shared_ptr<Core::ISecureStorage> secureStorage,
                           std::shared_ptr<Preferences> preferences,
                           std::shared_ptr<Core::ISecureStorage> cloudKeyStorage)
    : Endpoints(std::make_shared<SecureStorageEndpointStore>(secureStorage)),
      Credentials(std::make_shared<SecureStorageCredentialStore>(secureStorage)),
      HostSshConfigs(std::make_shared<SecureStorageHostSshConfigStore>(secureStorage)),
      HyperVGuestSshConfigs(std::make_shared<SecureStorageHyperVGuestSshConfigStore>(secureStorage)),
      GuestDockerConfigs(std::make_shared<SecureStorageGuestDockerConfigStore>(secureStorage)),
      EsxiGuestDockerConfigs(std::make_shared<SecureStorageEsxiGuestDockerConfigStore>(secureStorage)),
      WakeOnLanTargets(std::make_shared<SecureStorageWakeOnLanTargetStore>(secureStorage)),
      CertificateTrust(std::make_shared<SecureStorageCertificateTrustStore>(secureStorage)),
      HostKeys(std::make_shared<SecureStorageHostKeyStore>(secureStorage)),
      SshKeys(std::make_shared<SecureStorageSshKeyStore>(secureStorage)),
      NoIpCredentials(std::make_shared<SecureStorageNoIpCredentialStore>(secureStorage)),
      Settings(std::make_shared<PreferencesAppSettingsStore>(preferences)),
      NoIpState(std::make_shared<PreferencesNoIpStateStore>(preferences)),
      CloudKey(std::make_shared<SynchronizableKeyStore>(cloudKeyStorage ? cloudKeyStorage : secureStorage)),
      CloudStore(std::make_shared<UbiquitousValueStore>(preferences)),
      DataLock(std::make_shared<Core::Async::AsyncLock>()),
      Backup(std::make_shared<Core::Export::BackupService>(Endpoints, Credentials, SshKeys, NoIpCredentials, HostKeys,
                                                           WakeOnLanTargets, DataLock)),
      Migration(std::make_shared<Core::Credentials::CredentialMigrationService>(Endpoints, Credentials, SshKeys,
                                                                                DataLock)),
      CloudSync(std::make_shared<Core::Export::CloudBackupSyncService>(Backup, Endpoints, CloudKey, CloudStore, Settings))
{
}

} // namespace Tollgard::App::Storage
