#include "core/export/CloudBackupSyncService.h"

#include "core/common/Errors.h"
#include "core/export/ExportTexts.h"

#include <QUuid>

namespace Tollgard::Core::Export {

CloudBackupSyncService::CloudBackupSyncService(std::shared_ptr<IBackupService> backup,
                                               std::shared_ptr<Endpoints::IEndpointStore> endpoints,
                                               std::shared_ptr<ISynchronizableKeyStore> keyStore,
                                               std::shared_ptr<IUbiquitousValueStore> cloudStore,
                                               std::shared_ptr<Settings::IAppSettingsStore> settings,
                                               std::shared_ptr<ICloudSyncBaseStore> baseStore)
    : m_backup(std::move(backup)), m_endpoints(std::move(endpoints)), m_keyStore(std::move(keyStore)),
      m_cloudStore(std::move(cloudStore)), m_settings(std::move(settings)), m_baseStore(std::move(baseStore))
{
}

bool CloudBackupSyncService::IsSupported() const { return m_cloudStore->IsSupported(); }

QString CloudBackupSyncService::Folder() const { return m_cloudStore->Location(); }

void CloudBackupSyncService::SetFolder(const QString& folder) { m_cloudStore->SetLocation(folder); }

CloudSyncReport CloudBackupSyncService::LastReport() const { return m_lastReport; }

bool CloudBackupSyncService::Report(CloudSyncReport report)
{
    m_lastReport = std::move(report);
    const auto outcome = m_lastReport.Outcome;
    return outcome == CloudSyncOutcome::Pushed || outcome == CloudSyncOutcome::Imported ||
           outcome == CloudSyncOutcome::Merged || outcome == CloudSyncOutcome::UpToDate;
}

bool CloudBackupSyncService::Report(CloudSyncOutcome outcome, std::optional<QString> message)
{
    return Report(CloudSyncReport{outcome, std::move(message)});
}

QCoro::Task<bool> CloudBackupSyncService::ReportingAsync(QCoro::Task<CloudSyncReport> step)
{
    try {
        co_return Report(co_await std::move(step));
    } catch (const std::exception& error) {
        co_return Report(CloudSyncOutcome::Failed, ExportTexts::CloudFailed(QString::fromUtf8(error.what())));
    } catch (...) {
        co_return Report(CloudSyncOutcome::Failed, ExportTexts::CloudFailed(QStringLiteral("unknown error")));
    }
}

QCoro::Task<> CloudBackupSyncService::SetPassphraseAsync(QString passphrase)
{
    if (passphrase.trimmed().isEmpty()) {
        throw ArgumentError(FailureKind::InvalidInput, ExportTexts::BlankPassphrase());
    }
    co_await m_keyStore->SetKeyAsync(passphrase);
    // The copy this device pushed is sealed with the old passphrase: the next
    // push writes it anew, even when nothing else changed.
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    if (auto base = co_await m_baseStore->GetAsync()) {
        base->Revision.clear();
        co_await m_baseStore->SaveAsync(*base);
    }
}

QCoro::Task<bool> CloudBackupSyncService::HasPassphraseAsync()
{
    const auto passphrase = co_await m_keyStore->GetKeyAsync();
    co_return passphrase.has_value();
}

QCoro::Task<> CloudBackupSyncService::RecordAppliedAsync(const QString& revision, RecordHashes hashes)
{
    co_await m_baseStore->SaveAsync(CloudSyncBase{revision, std::move(hashes)});
    if (!revision.isEmpty()) {
        co_await m_settings->SetICloudLastAppliedRevisionAsync(revision);
    }
}

QCoro::Task<> CloudBackupSyncService::WriteCloudCopyAsync(const BackupPayload& payload, const QString& passphrase)
{
    const QByteArray blob = co_await m_backup->SealAsync(payload, passphrase);
    const QString revision = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Blob first: a revision never announces a blob that is not there yet.
    co_await m_cloudStore->SetAsync(blob);
    co_await m_cloudStore->SetRevisionAsync(revision);
    co_await RecordAppliedAsync(revision, CloudMerge::HashesOf(payload));
}

QCoro::Task<CloudSyncReport> CloudBackupSyncService::PullLockedAsync(QString passphrase,
                                                                     std::optional<QString> revision,
                                                                     std::optional<RecordHashes> joinBase)
{
    const auto blob = co_await m_cloudStore->GetAsync();
    if (!blob) {
        co_return CloudSyncReport{CloudSyncOutcome::NothingToDo, std::nullopt};
    }
    // A refused copy (another passphrase, damaged) is no error: nothing was changed.
    const OpenedBackup opened = co_await m_backup->OpenAsync(*blob, passphrase);
    if (!opened.Payload) {
        if (opened.Result.Refusal == BackupRefusal::NotDecrypted) {
            co_return CloudSyncReport{CloudSyncOutcome::WrongPassphrase, ExportTexts::CloudWrongPassphrase()};
        }
        co_return CloudSyncReport{CloudSyncOutcome::Unreadable, opened.Result.ErrorMessage};
    }
    const BackupPayload& cloud = *opened.Payload;
    const BackupPayload local = co_await m_backup->CollectAsync();
    RecordHashes base;
    if (joinBase) {
        base = *joinBase;
    } else if (const auto stored = co_await m_baseStore->GetAsync()) {
        base = stored->Records;
    }
    const RecordHashes localHashes = CloudMerge::HashesOf(local);
    const RecordHashes cloudHashes = CloudMerge::HashesOf(cloud);
    if (localHashes == base) {
        // Nothing changed here since the base: the cloud copy is taken whole.
        const int taken = CloudMerge::ChangedRecords(localHashes, cloudHashes);
        if (localHashes != cloudHashes) {
            co_await m_backup->ApplyAsync(cloud);
        }
        co_await RecordAppliedAsync(revision.value_or(QString()), cloudHashes);
        co_return CloudSyncReport{CloudSyncOutcome::Imported, std::nullopt, taken, 0};
    }
    // Changes on this device since the base: never imported over, merged.
    const CloudMergeResult merge = CloudMerge::Merge(base, local, cloud, ExportTexts::OtherDeviceSuffix());
    const RecordHashes mergedHashes = CloudMerge::HashesOf(merge.Merged);
    if (mergedHashes != localHashes) {
        co_await m_backup->ApplyAsync(merge.Merged);
    }
    if (revision && mergedHashes == cloudHashes) {
        co_await RecordAppliedAsync(*revision, cloudHashes);
    } else {
        co_await WriteCloudCopyAsync(merge.Merged, passphrase);
    }
    co_return CloudSyncReport{CloudSyncOutcome::Merged, std::nullopt, merge.FromOtherDevice, merge.KeptTwice,
                              merge.NoIpAccountCopy};
}

QCoro::Task<CloudSyncReport> CloudBackupSyncService::PushLockedAsync()
{
    if (m_cloudStore->Location().isEmpty()) {
        co_return CloudSyncReport{CloudSyncOutcome::NoFolder, ExportTexts::CloudNoFolder()};
    }
    const auto passphrase = co_await m_keyStore->GetKeyAsync();
    if (!passphrase) {
        co_return CloudSyncReport{CloudSyncOutcome::NoPassphrase, ExportTexts::CloudNoPassphrase()};
    }
    // Never over a copy this device has not applied: that one is pulled and
    // merged first (and a copy that does not open is never replaced). A blob
    // without its revision (a push cut short, a revision still on its way) is
    // treated the same way.
    const auto cloudRevision = co_await m_cloudStore->GetRevisionAsync();
    const auto lastApplied = co_await m_settings->GetICloudLastAppliedRevisionAsync();
    if (!cloudRevision || cloudRevision != lastApplied) {
        const bool present = cloudRevision || (co_await m_cloudStore->GetAsync()).has_value();
        if (present) {
            const CloudSyncReport pulled = co_await PullLockedAsync(*passphrase, cloudRevision, std::nullopt);
            if (pulled.Outcome != CloudSyncOutcome::Imported || cloudRevision) {
                co_return pulled;
            }
        }
    }
    const BackupPayload local = co_await m_backup->CollectAsync();
    const auto base = co_await m_baseStore->GetAsync();
    const auto revisionNow = co_await m_cloudStore->GetRevisionAsync();
    if (base && revisionNow && base->Revision == *revisionNow && base->Records == CloudMerge::HashesOf(local)) {
        co_return CloudSyncReport{CloudSyncOutcome::UpToDate, std::nullopt};
    }
    co_await WriteCloudCopyAsync(local, *passphrase);
    co_return CloudSyncReport{CloudSyncOutcome::Pushed, std::nullopt};
}

QCoro::Task<bool> CloudBackupSyncService::PushAsync(Async::CancellationToken /*token*/)
{
    if (!IsSupported()) {
        co_return false;
    }
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    co_return co_await ReportingAsync(PushLockedAsync());
}

QCoro::Task<bool> CloudBackupSyncService::TryPullIfNewerAsync(Async::CancellationToken /*token*/)
{
    if (!IsSupported() || m_cloudStore->Location().isEmpty()) {
        co_return false;
    }
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    const auto revision = co_await m_cloudStore->GetRevisionAsync();
    if (!revision) {
        co_return Report(CloudSyncOutcome::NothingToDo);
    }
    const auto lastApplied = co_await m_settings->GetICloudLastAppliedRevisionAsync();
    if (lastApplied == revision) {
        co_return Report(CloudSyncOutcome::NothingToDo);
    }
    const auto passphrase = co_await m_keyStore->GetKeyAsync();
    if (!passphrase) {
        co_return Report(CloudSyncOutcome::NoPassphrase, ExportTexts::CloudNoPassphrase());
    }
    // A refused copy leaves the revision unrecorded, so the next pull tries again.
    co_return Report(co_await PullLockedAsync(*passphrase, revision, std::nullopt));
}

QCoro::Task<bool> CloudBackupSyncService::TryRestoreIfEmptyAsync(Async::CancellationToken /*token*/)
{
    if (!IsSupported() || m_cloudStore->Location().isEmpty()) {
        co_return false;
    }
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    // A device that has endpoints is never overwritten by a restore.
    const auto endpoints = co_await m_endpoints->GetAllAsync();
    if (!endpoints.isEmpty()) {
        co_return Report(CloudSyncOutcome::NothingToDo);
    }
    const auto blob = co_await m_cloudStore->GetAsync();
    if (!blob) {
        co_return Report(CloudSyncOutcome::NothingToDo);
    }
    const auto passphrase = co_await m_keyStore->GetKeyAsync();
    if (!passphrase) {
        co_return Report(CloudSyncOutcome::NoPassphrase, ExportTexts::CloudNoPassphrase());
    }
    const auto revision = co_await m_cloudStore->GetRevisionAsync();
    co_return Report(co_await PullLockedAsync(*passphrase, revision, std::nullopt));
}

QCoro::Task<CloudSyncReport> CloudBackupSyncService::JoinLockedAsync(CloudJoin how)
{
    if (m_cloudStore->Location().isEmpty()) {
        co_return CloudSyncReport{CloudSyncOutcome::NoFolder, ExportTexts::CloudNoFolder()};
    }
    const auto passphrase = co_await m_keyStore->GetKeyAsync();
    if (!passphrase) {
        co_return CloudSyncReport{CloudSyncOutcome::NoPassphrase, ExportTexts::CloudNoPassphrase()};
    }
    const auto revision = co_await m_cloudStore->GetRevisionAsync();
    switch (how) {
    case CloudJoin::UseCloudCopy: {
        // As if nothing had changed here: the base is this device's own data.
        const RecordHashes own = CloudMerge::HashesOf(co_await m_backup->CollectAsync());
        co_return co_await PullLockedAsync(*passphrase, revision, own);
    }
    case CloudJoin::Merge:
        // Two devices that never synchronised share no base: nothing is
        // dropped, and what differs is kept twice.
        co_return co_await PullLockedAsync(*passphrase, revision, RecordHashes{});
    case CloudJoin::ReplaceCloudCopy:
        break;
    }
    co_await WriteCloudCopyAsync(co_await m_backup->CollectAsync(), *passphrase);
    co_return CloudSyncReport{CloudSyncOutcome::Pushed, std::nullopt};
}

QCoro::Task<bool> CloudBackupSyncService::JoinAsync(CloudJoin how)
{
    if (!IsSupported()) {
        co_return false;
    }
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    co_return co_await ReportingAsync(JoinLockedAsync(how));
}

QCoro::Task<bool> CloudBackupSyncService::HasUnappliedCloudCopyAsync()
{
    if (!IsSupported() || m_cloudStore->Location().isEmpty()) {
        co_return false;
    }
    // In turn with pushes and pulls, so the answer is not taken halfway
    // through one of them.
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    const auto cloudRevision = co_await m_cloudStore->GetRevisionAsync();
    if (!cloudRevision) {
        co_return false;
    }
    const auto lastApplied = co_await m_settings->GetICloudLastAppliedRevisionAsync();
    if (cloudRevision == lastApplied) {
        co_return false;
    }
    const auto blob = co_await m_cloudStore->GetAsync();
    co_return blob.has_value();
}

QCoro::Task<> CloudBackupSyncService::ClearAsync(Async::CancellationToken /*token*/)
{
    if (!IsSupported() || m_cloudStore->Location().isEmpty()) {
        co_return;
    }
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    // The last applied revision stays: a later push of another device is newer.
    co_await m_cloudStore->RemoveAsync();
}

} // namespace Tollgard::Core::Export
