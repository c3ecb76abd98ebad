#pragma once

#include "core/async/AsyncLock.h"
#include "core/credentials/ICredentialStore.h"
#include "core/credentials/ISshKeyStore.h"
#include "core/dyndns/INoIpCredentialStore.h"
#include "core/endpoints/IEndpointStore.h"
#include "core/backup/BackupPayload.h"
#include "core/backup/ControlCharacterCheck.h"
#include "core/backup/IBackupService.h"
#include "core/network/IWakeOnLanTargetStore.h"
#include "core/ssh/IHostKeyStore.h"

#include <memory>

namespace Tollgard::Core::Backup {

// The backup covers the endpoints with their pinned SSH host keys, the stored
// credentials, the dynamic-DNS account and the Wake-on-LAN targets.
//
// An import reads and checks the whole backup before it touches any store,
// then replaces each list with one write under that store's lock, and puts
// back what it had replaced when a later store fails. Export, import, the
// cloud merge and credential migration share one lock (the data lock), which
// every other writer of these stores takes too (Storage::GuardedStores), so a
// push to the cloud never exports a half-imported state, a migration never
// works on a list that an import is replacing, and a save never lands between
// a merge's read and its write. The stores given here are the unguarded ones:
// this service holds the lock while it uses them.
class BackupService final : public IBackupService {
public:
    // The newest this build reads, so that it reads its own backups.
    static constexpr int32_t WrittenVersion = NewestReadVersion;

    BackupService(std::shared_ptr<Endpoints::IEndpointStore> endpoints,
                  std::shared_ptr<Credentials::ICredentialStore> credentials,
                  std::shared_ptr<Credentials::ISshKeyStore> sshKeys,
                  std::shared_ptr<DynDns::INoIpCredentialStore> noIpCredentials,
                  std::shared_ptr<Ssh::IHostKeyStore> hostKeys,
                  std::shared_ptr<Network::IWakeOnLanTargetStore> wakeOnLanTargets,
                  std::shared_ptr<Async::AsyncLock> dataLock = std::make_shared<Async::AsyncLock>());

    QCoro::Task<QByteArray> ExportAsync(QString password, Async::CancellationToken token) override;
    QCoro::Task<BackupImportResult> ImportAsync(QByteArray data, QString password,
                                                Async::CancellationToken token) override;
    QCoro::Task<> UpdateAsync(Change change, Done done) override;
    QCoro::Task<QByteArray> SealAsync(QByteArray plaintext, QString password) override;
    QCoro::Task<std::optional<QByteArray>> OpenAsync(QByteArray data, QString password) override;
    QCoro::Task<QByteArray> PassphraseCheckAsync(QString password, QByteArray salt) override;

    // Reads a decrypted backup; raises FormatError when it is not one (also
    // for JSON null or anything that is not one object).
    static BackupPayload ReadPayload(QByteArrayView plaintext);

private:
    struct AppliedImport;

    QCoro::Task<BackupPayload> CollectLockedAsync();
    QCoro::Task<OpenedBackup> OpenLockedAsync(QByteArray data, QString password);
    QCoro::Task<QByteArray> SealLockedAsync(QByteArray plaintext, QString password);
    // Applies, and on a store failure puts back what was replaced and raises.
    QCoro::Task<> ApplyWholeAsync(const BackupPayload& payload);
    QCoro::Task<> ApplyAsync(const BackupPayload& payload, AppliedImport& applied);
    QCoro::Task<> RestoreAsync(const AppliedImport& applied);

    std::shared_ptr<Endpoints::IEndpointStore> m_endpoints;
    std::shared_ptr<Credentials::ICredentialStore> m_credentials;
    std::shared_ptr<Credentials::ISshKeyStore> m_sshKeys;
    std::shared_ptr<DynDns::INoIpCredentialStore> m_noIpCredentials;
    std::shared_ptr<Ssh::IHostKeyStore> m_hostKeys;
    std::shared_ptr<Network::IWakeOnLanTargetStore> m_wakeOnLanTargets;
    std::shared_ptr<Async::AsyncLock> m_dataLock;
};

} // namespace Tollgard::Core::Backup
