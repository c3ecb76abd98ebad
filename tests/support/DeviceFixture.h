#pragma once

#include "app/platform/DeviceStores.h"
#include "tests/support/InMemorySecureStorage.h"

#include <QTemporaryDir>

#include <memory>

namespace Tollgard::Tests {

// One device as the application wires it: every store and data service over
// an in-memory secure store and a throwaway preference file. The cloud
// synchronisation passphrase can be kept in a secure store of its own.
// (Header only: the application's storage library is linked by the tests and
// benchmarks that include it, not by this folder's.)
struct Device {
    explicit Device(std::shared_ptr<InMemorySecureStorage> cloudKeyStorage = nullptr)
        : Storage(std::make_shared<InMemorySecureStorage>()), Folder(std::make_unique<QTemporaryDir>()),
          Stores(Storage, std::make_shared<App::Platform::Preferences>(Folder->filePath(QStringLiteral("p.ini"))),
                 std::move(cloudKeyStorage))
    {
    }
    // The short names below refer into this object.
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    std::shared_ptr<InMemorySecureStorage> Storage;
    std::unique_ptr<QTemporaryDir> Folder;
    App::Platform::DeviceStores Stores;
    // Short names for what tests use most.
    std::shared_ptr<Core::Storage::GuardedEndpointStore>& Endpoints = Stores.Endpoints;
    std::shared_ptr<Core::Storage::GuardedCredentialStore>& Credentials = Stores.Credentials;
    std::shared_ptr<Core::Storage::GuardedSshKeyStore>& SshKeys = Stores.SshKeys;
    std::shared_ptr<Core::Storage::GuardedNoIpCredentialStore>& NoIp = Stores.NoIpCredentials;
    std::shared_ptr<Core::Storage::GuardedHostKeyStore>& HostKeys = Stores.HostKeys;
    std::shared_ptr<Core::Storage::GuardedWakeOnLanTargetStore>& WakeOnLan = Stores.WakeOnLanTargets;
    std::shared_ptr<Core::Backup::BackupService>& Backup = Stores.Backup;
    std::shared_ptr<Core::Credentials::CredentialMigrationService>& Migration = Stores.Migration;
};

} // namespace Tollgard::Tests
