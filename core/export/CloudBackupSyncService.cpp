#include "core/export/CloudBackupSyncService.h"
#include "core/export/ControlCharacterCheck.h"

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
    Q_EMIT m_notifier.reported();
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
        CloudSyncReport failed{CloudSyncOutcome::Failed, ExportTexts::CloudFailed(QString::fromUtf8(error.what()))};
        failed.Kind = KindOf(std::current_exception());
        failed.Statement = StatementOf(std::current_exception());
        co_return Report(std::move(failed));
    } catch (...) {
        CloudSyncReport failed{CloudSyncOutcome::Failed, ExportTexts::CloudFailed(QStringLiteral("unknown error"))};
        failed.Kind = FailureKind::Failed;
        co_return Report(std::move(failed));
    }
}

QCoro::Task<> CloudBackupSyncService::SetPassphraseAsync(QString passphrase)
{
    if (passphrase.trimmed().isEmpty()) {
        throw ArgumentError(FailureKind::InvalidInput, ExportTexts::BlankPassphrase(),
                            UserText::Of("settings.passphraseBlank"));
    }
    co_await m_keyStore->SetKeyAsync(passphrase);
    // The copy this device wrote is sealed with the old passphrase: the next
    // push writes it anew, even when nothing else changed.
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    CloudSyncBase base = (co_await m_baseStore->GetAsync()).value_or(CloudSyncBase{});
    base.Reseal = true;
    co_await m_baseStore->SaveAsync(base);
}

QCoro::Task<bool> CloudBackupSyncService::HasPassphraseAsync()
{
    const auto passphrase = co_await m_keyStore->GetKeyAsync();
    co_return passphrase.has_value();
}

namespace {

constexpr qsizetype KeptSnapshots = 16;

// Takes in the writes another copy holds.
void See(QMap<QString, qint64>& seen, const QMap<QString, qint64>& more)
{
    for (auto it = more.cbegin(); it != more.cend(); ++it) {
        if (seen.value(it.key(), 0) < it.value()) {
            seen.insert(it.key(), it.value());
        }
    }
}

void Remember(CloudSyncBase& base, const QString& device, qint64 sequence, const RecordHashes& records)
{
    base.Snapshots.removeIf([&](const CloudSyncSnapshot& s) { return s.Device == device && s.Sequence == sequence; });
    base.Snapshots.prepend(CloudSyncSnapshot{device, sequence, records});
    if (base.Snapshots.size() > KeptSnapshots) {
        base.Snapshots.resize(KeptSnapshots);
    }
}

// The newest state of this device that the copy has seen: what both sides
// held, so that a record missing on one side was deleted there by a device
// that held it. None known: an empty ancestor, which drops nothing.
RecordHashes AncestorOf(const CloudSyncBase& base, const CloudCopyStamp& copy)
{
    for (const auto& snapshot : base.Snapshots) {
        if (copy.Seen.value(snapshot.Device, 0) >= snapshot.Sequence) {
            return snapshot.Records;
        }
    }
    return {};
}

bool SameWrite(const CloudCopyStamp& a, const CloudCopyStamp& b)
{
    return a.Device == b.Device && a.Sequence == b.Sequence;
}

QString RevisionText(const QString& device, qint64 sequence)
{
    return device + QLatin1Char('/') + QString::number(sequence);
}

} // namespace

QCoro::Task<CloudSyncReport> CloudBackupSyncService::SyncLockedAsync(Mode mode)
{
    if (m_cloudStore->Location().isEmpty()) {
        co_return CloudSyncReport{CloudSyncOutcome::NoFolder, ExportTexts::CloudNoFolder()};
    }
    const auto key = co_await m_keyStore->GetKeyAsync();
    if (!key) {
        co_return CloudSyncReport{CloudSyncOutcome::NoPassphrase, ExportTexts::CloudNoPassphrase()};
    }
    const QString passphrase = *key;
    const QString me = m_cloudStore->DeviceId();
    CloudSyncBase base = (co_await m_baseStore->GetAsync()).value_or(CloudSyncBase{});
    const CloudSyncBase stored = base;
    const QList<CloudCopy> copies = co_await m_cloudStore->GetCopiesAsync();
    const BackupPayload before = co_await m_backup->CollectAsync();
    const RecordHashes beforeHashes = CloudMerge::HashesOf(before);

    // Which copies bring something: not this device's own, not one this
    // device has seen (unless it takes the cloud's data in place of its
    // own), not one another copy in the folder has seen (that one holds it),
    // and not the second delivery of the same write.
    const bool freshStart = mode == Mode::UseCloud || mode == Mode::Merge;
    QList<const CloudCopy*> news;
    QList<CloudCopy> strays;
    for (qsizetype i = 0; i < copies.size(); ++i) {
        const CloudCopy& copy = copies[i];
        if (copy.Stray) {
            strays.append(copy);
        }
        if (!copy.Stamp) {
            // Its stamp is on its way; a stray of the old layout or of a
            // client is merged with no ancestor.
            if (copy.Stray && mode != Mode::Replace) {
                news.append(&copy);
            }
            continue;
        }
        if (copy.Stamp->Device == me) {
            // What this device wrote it holds (or deleted since).
            continue;
        }
        if (!freshStart && copy.Stamp->SeenBy(base.Seen)) {
            continue;
        }
        bool covered = false;
        for (qsizetype j = 0; j < copies.size() && !covered; ++j) {
            const auto& other = copies[j].Stamp;
            // Taking the cloud's data in place of this device's, its own copy
            // does not count.
            if (j == i || !other || (mode == Mode::UseCloud && other->Device == me)) {
                continue;
            }
            covered = SameWrite(*other, *copy.Stamp) ? j < i : copy.Stamp->SeenBy(other->Seen);
        }
        if (!covered && mode != Mode::Replace) {
            news.append(&copy);
        }
    }

    BackupPayload local = before;
    if (mode == Mode::UseCloud) {
        local = BackupPayload{};
        local.Version = before.Version;
    }
    RecordHashes localHashes = CloudMerge::HashesOf(local);
    CloudSyncReport report{CloudSyncOutcome::NothingToDo, std::nullopt};
    bool merged = false;
    bool whole = false; // this device's data is the last copy merged, as it stands
    for (const CloudCopy* copy : news) {
        const OpenedBackup opened = co_await m_backup->OpenAsync(copy->Blob, passphrase);
        if (!opened.Payload) {
            if (copy->Stray) {
                // A stray that does not open (a download cut short, another
                // passphrase) is left where it is.
                strays.removeIf([&](const CloudCopy& s) { return s.Name == copy->Name; });
                continue;
            }
            // A refused copy (another passphrase, damaged) is no error, and
            // this device writes nothing over what it cannot read.
            if (opened.Result.Refusal == BackupRefusal::NotDecrypted) {
                co_return CloudSyncReport{CloudSyncOutcome::WrongPassphrase, ExportTexts::CloudWrongPassphrase()};
            }
            co_return CloudSyncReport{CloudSyncOutcome::Unreadable, opened.Result.ErrorMessage};
        }
        // Refused whole, as a backup file with such a value is: merged, it
        // would reach a header or a command line.
        if (const auto problem = RecordProblemIn(*opened.Payload)) {
            co_return CloudSyncReport{CloudSyncOutcome::Unreadable, CloudRefused(*problem)};
        }
        const RecordHashes cloudHashes = CloudMerge::HashesOf(*opened.Payload);
        const RecordHashes ancestor = copy->Stamp && mode != Mode::Merge && mode != Mode::UseCloud
                                          ? AncestorOf(base, *copy->Stamp)
                                          : RecordHashes{};
        CloudMergeResult result = CloudMerge::Merge(ancestor, local, *opened.Payload, ExportTexts::OtherDeviceSuffix());
        local = std::move(result.Merged);
        localHashes = CloudMerge::HashesOf(local);
        report.FromOtherDevice += result.FromOtherDevice;
        report.KeptTwice += result.KeptTwice;
        if (!result.NoIpAccountCopy.isEmpty()) {
            report.NoIpAccountCopy = result.NoIpAccountCopy;
        }
        merged = true;
        whole = localHashes == cloudHashes;
        if (copy->Stamp) {
            See(base.Seen, copy->Stamp->Seen);
            if (whole) {
                Remember(base, copy->Stamp->Device, copy->Stamp->Sequence, cloudHashes);
            }
        }
    }
    if (mode == Mode::Replace) {
        // Every copy there gives way to this one: the user saw the offer
        // and chose this device's data.
        for (const auto& copy : copies) {
            if (copy.Stamp) {
                See(base.Seen, copy.Stamp->Seen);
            }
        }
    }
    if (localHashes != beforeHashes) {
        co_await m_backup->ApplyAsync(local);
    }

    // Whether this device's data is a copy in the folder as it stands.
    bool inFolder = false;
    if (!base.Snapshots.isEmpty() && base.Snapshots.first().Records == localHashes) {
        const auto& latest = base.Snapshots.first();
        for (const auto& copy : copies) {
            // A stray does not count: it goes once merged.
            inFolder = inFolder || (!copy.Stray && copy.Stamp && copy.Stamp->Device == latest.Device &&
                                    copy.Stamp->Sequence == latest.Sequence);
        }
    }
    bool write = false;
    switch (mode) {
    case Mode::Push:
    case Mode::UseCloud:
    case Mode::Merge:
        write = !inFolder || base.Reseal;
        break;
    case Mode::Pull:
        // A merge no copy holds goes out at once; an import stays.
        write = merged && !inFolder;
        break;
    case Mode::Replace:
        write = true;
        break;
    }
    if (write) {
        const QByteArray blob = co_await m_backup->SealAsync(local, passphrase);
        // Past every write of this device any copy names, so that a device
        // whose base was lost (a new secure store) never reuses a count the
        // others have seen.
        qint64 highest = std::max(base.Sequence, base.Seen.value(me, 0));
        for (const auto& copy : copies) {
            if (copy.Stamp) {
                highest = std::max(highest, copy.Stamp->Seen.value(me, 0));
            }
        }
        base.Sequence = highest + 1;
        base.Seen.insert(me, base.Sequence);
        co_await m_cloudStore->SetOwnCopyAsync(blob, CloudCopyStamp{me, base.Sequence, base.Seen});
        Remember(base, me, base.Sequence, localHashes);
        base.Reseal = false;
        inFolder = true;
    }
    if (base != stored) {
        co_await m_baseStore->SaveAsync(base);
        if (!base.Snapshots.isEmpty()) {
            const auto& latest = base.Snapshots.first();
            co_await m_settings->SetICloudLastAppliedRevisionAsync(RevisionText(latest.Device, latest.Sequence));
        }
    }
    // Strays go once what they hold is in a copy of the folder.
    if (inFolder && !strays.isEmpty()) {
        co_await m_cloudStore->RemoveStrayCopiesAsync(strays);
    }

    if (merged) {
        report.Outcome =
            whole && report.KeptTwice == 0 && !write ? CloudSyncOutcome::Imported : CloudSyncOutcome::Merged;
        if (mode == Mode::UseCloud && report.KeptTwice == 0) {
            report.Outcome = CloudSyncOutcome::Imported;
        }
    } else if (write) {
        report.Outcome = CloudSyncOutcome::Pushed;
    } else {
        report.Outcome = mode == Mode::Push ? CloudSyncOutcome::UpToDate : CloudSyncOutcome::NothingToDo;
    }
    co_return report;
}

QCoro::Task<bool> CloudBackupSyncService::PushAsync(Async::CancellationToken /*token*/)
{
    if (!IsSupported()) {
        co_return false;
    }
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    co_return co_await ReportingAsync(SyncLockedAsync(Mode::Push));
}

QCoro::Task<bool> CloudBackupSyncService::TryPullIfNewerAsync(Async::CancellationToken /*token*/)
{
    if (!IsSupported() || m_cloudStore->Location().isEmpty()) {
        co_return false;
    }
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    const bool succeeded = co_await ReportingAsync(SyncLockedAsync(Mode::Pull));
    const auto outcome = m_lastReport.Outcome;
    co_return succeeded && (outcome == CloudSyncOutcome::Imported || outcome == CloudSyncOutcome::Merged);
}

QCoro::Task<bool> CloudBackupSyncService::TryRestoreIfEmptyAsync(Async::CancellationToken /*token*/)
{
    if (!IsSupported() || m_cloudStore->Location().isEmpty()) {
        co_return false;
    }
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    // A device that has endpoints is never overwritten by a restore.
    bool empty = false;
    co_await ReportingAsync([](CloudBackupSyncService& self, bool& empty) -> QCoro::Task<CloudSyncReport> {
        const auto endpoints = co_await self.m_endpoints->GetAllAsync();
        empty = endpoints.isEmpty();
        co_return CloudSyncReport{CloudSyncOutcome::NothingToDo, std::nullopt};
    }(*this, empty));
    if (!empty) {
        co_return false;
    }
    const bool succeeded = co_await ReportingAsync(SyncLockedAsync(Mode::Pull));
    const auto outcome = m_lastReport.Outcome;
    co_return succeeded && (outcome == CloudSyncOutcome::Imported || outcome == CloudSyncOutcome::Merged);
}

QCoro::Task<CloudSyncReport> CloudBackupSyncService::JoinLockedAsync(CloudJoin how)
{
    switch (how) {
    case CloudJoin::UseCloudCopy:
        co_return co_await SyncLockedAsync(Mode::UseCloud);
    case CloudJoin::Merge:
        // Two devices that never synchronised share no ancestor: nothing is
        // dropped, and what differs is kept twice.
        co_return co_await SyncLockedAsync(Mode::Merge);
    case CloudJoin::ReplaceCloudCopy:
        break;
    }
    co_return co_await SyncLockedAsync(Mode::Replace);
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
    const CloudSyncBase base = (co_await m_baseStore->GetAsync()).value_or(CloudSyncBase{});
    const QString me = m_cloudStore->DeviceId();
    const QList<CloudCopy> copies = co_await m_cloudStore->GetCopiesAsync();
    for (const auto& copy : copies) {
        if (copy.Stamp ? copy.Stamp->Device != me && !copy.Stamp->SeenBy(base.Seen) : copy.Stray) {
            co_return true;
        }
    }
    co_return false;
}

QCoro::Task<> CloudBackupSyncService::ClearAsync(Async::CancellationToken /*token*/)
{
    if (!IsSupported() || m_cloudStore->Location().isEmpty()) {
        co_return;
    }
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    // What this device saw stays: a later copy of another device is newer.
    co_await m_cloudStore->RemoveAsync();
}

} // namespace Tollgard::Core::Export
