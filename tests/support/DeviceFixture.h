#pragma once

#include "app/storage/SecureStorageCredentialStore.h"
#include "app/storage/SecureStorageEndpointStore.h"
#include "app/storage/SecureStorageListStores.h"
#include "app/storage/SecureStorageValueStores.h"
#include "core/credentials/CredentialMigrationService.h"
#include "core/export/BackupService.h"
#include "tests/support/InMemorySecureStorage.h"

#include <memory>

namespace Tollgard::Tests {

// One device's data: the real stores over an in-memory secure store, and the
// backup and migration services over them, sharing one data lock as the
// application wires them. (Header only: the application's storage library is
// linked by the tests and benchmarks that include it, not by this folder's.)
struct Device {
    std::shared_ptr<InMemorySecureStorage> Storage = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<App::Storage::SecureStorageEndpointStore> Endpoints =
        std::make_shared<App::Storage::SecureStorageEndpointStore>(Storage);
    std::shared_ptr<App::Storage::SecureStorageCredentialStore> Credentials =
        std::make_shared<App::Storage::SecureStorageCredentialStore>(Storage);
    std::shared_ptr<App::Storage::SecureStorageSshKeyStore> SshKeys =
        std::make_shared<App::Storage::SecureStorageSshKeyStore>(Storage);
    std::shared_ptr<App::Storage::SecureStorageNoIpCredentialStore> NoIp =
        std::make_shared<App::Storage::SecureStorageNoIpCredentialStore>(Storage);
    std::shared_ptr<App::Storage::SecureStorageHostKeyStore> HostKeys =
        std::make_shared<App::Storage::SecureStorageHostKeyStore>(Storage);
    std::shared_ptr<App::Storage::SecureStorageWakeOnLanTargetStore> WakeOnLan =
        std::make_shared<App::Storage::SecureStorageWakeOnLanTargetStore>(Storage);
    std::shared_ptr<Core::Async::AsyncLock> DataLock = std::make_shared<Core::Async::AsyncLock>();
    std::shared_ptr<Core::Export::BackupService> Backup = std::make_shared<Core::Export::BackupService>(
        Endpoints, Credentials, SshKeys, NoIp, HostKeys, WakeOnLan, DataLock);
    std::shared_ptr<Core::Credentials::CredentialMigrationService> Migration =
        std::make_shared<Core::Credentials::CredentialMigrationService>(Endpoints, Credentials, SshKeys, DataLock);
};

} // namespace Tollgard::Tests
