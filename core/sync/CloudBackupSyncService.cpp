#include "core/sync/CloudBackupSyncService.h"
#include "core/backup/ControlCharacterCheck.h"

#include "core/common/Errors.h"
#include "core/common/Json.h"
#include "core/crypto/Random.h"
#include "core/crypto/SecretBytes.h"
#include "core/backup/BackupService.h"
#include "core/sync/CloudMerge.h"
#include "core/backup/BackupTexts.h"
#include "core/sync/SyncTexts.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>
#include <tuple>

namespace Tollgard::Core::Sync {

CloudBackupSyncService::CloudBackupSyncService(std::shared_ptr<Backup::IBackupService> backup,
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

QCoro::Task<bool> CloudBackupSyncService::ReportingAsync(QCoro::Task<CloudSyncReport> step)
{
    try {
        co_return Report(co_await std::move(step));
    } catch (...) {
        // Its kind and statement as raised; the log's words say what failed.
        Failure failed = Failure::Of(std::current_exception());
        failed.Message =
            SyncTexts::CloudFailed(failed.Message.isEmpty() ? QStringLiteral("unknown error") : failed.Message);
        co_return Report(CloudSyncReport{CloudSyncOutcome::Failed, std::move(failed)});
    }
}

QCoro::Task<> CloudBackupSyncService::SetPassphraseAsync(QString passphrase)
{
    if (passphrase.trimmed().isEmpty()) {
        throw ArgumentError(FailureKind::InvalidInput, SyncTexts::BlankPassphrase(),
                            UserText::Of("settings.passphraseBlank"));
    }
    co_await m_keyStore->SetKeyAsync(passphrase);
    // The copy this device wrote is sealed with the old passphrase: the next
    // push writes it anew, even when nothing else changed.
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    CloudSyncBase base = (co_await m_baseStore->GetAsync()).value_or(CloudSyncBase{});
    base.Reseal = true;
    // What opened with the old passphrase proves nothing of the new one.
    base.Merged.clear();
    base.KeySalt.clear();
    base.KeyCheck.clear();
    co_await m_baseStore->SaveAsync(base);
}

QCoro::Task<bool> CloudBackupSyncService::HasPassphraseAsync()
{
    const auto passphrase = co_await m_keyStore->GetKeyAsync();
    co_return passphrase.has_value();
}

namespace {

// A run that did nothing because what the user gave (the folder, the
// passphrase, the copies in the folder) cannot be used.
CloudSyncReport Refused(CloudSyncOutcome outcome, QString message)
{
    return {outcome, Failure(FailureKind::InvalidInput, std::move(message))};
}

// What a copy carries beside the backup it is, inside the same encryption:
// the writer and its state (every record's versions and the context).
struct CopySync {
    qint32 Format = 0;
    QString Device;
    CloudSyncState State;
};

auto JsonFields(Json::Tag<CopySync>)
{
    using C = CopySync;
    return std::tuple{Json::Required("Format", &C::Format), Json::Required("Device", &C::Device),
                      Json::Required("State", &C::State)};
}

const std::string SyncMember = "Sync";

QString Digest(const QByteArray& blob)
{
    return QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toHex());
}

// The plaintext of this device's copy: the backup of what it shows, so any
// copy still imports on the backup page, and its state.
QByteArray CopyText(const Backup::BackupPayload& shown, const QString& device, const CloudSyncState& state)
{
    Json::Value value = Json::ToJson(shown);
    value[SyncMember] = Json::ToJson(CopySync{CloudMerge::Format, device, state});
    return Json::Dump(value);
}

// A copy opened: what it shows, and its state when it was written with
// versions (none for a copy of the layouts before them).
struct OpenedCopy {
    const CloudCopy* Copy = nullptr;
    QString Digest;
    Backup::BackupPayload Payload;
    std::optional<CloudSyncState> State;
};

// The version vectors the stamps of the layout before versions carried:
// whether the copy was merged already under that rule.
bool SeenBefore(const CloudCopy& copy, const QMap<QString, qint64>& seen)
{
    return copy.Stamp && copy.Stamp->SeenBy(seen);
}

bool Covers(const QMap<QString, qint64>& context, const QMap<QString, qint64>& other)
{
    for (auto it = other.cbegin(); it != other.cend(); ++it) {
        if (context.value(it.key(), 0) < it.value()) {
            return false;
        }
    }
    return true;
}

// What changed between the data as it was and as it is shown now, for the
// report: records that came in, records that went, copies kept twice.
void Count(const Backup::BackupPayload& before, const CloudView& view, CloudSyncReport& report)
{
    const RecordHashes was = CloudMerge::HashesOf(before);
    const RecordHashes now = CloudMerge::HashesOf(view.Payload);
    const auto isAccount = [](const QString& key) { return key.startsWith(QLatin1String("noip/")); };
    bool accountChanged = false;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (was.value(it.key()) == it.value()) {
            continue;
        }
        const auto conflict = std::find_if(view.Conflicts.cbegin(), view.Conflicts.cend(),
                                           [&](const CloudConflict& c) { return c.CopyKey == it.key(); });
        if (conflict != view.Conflicts.cend()) {
            if (!was.contains(it.key()) && !report.KeptTwiceNames.contains(conflict->Name)) {
                report.KeptTwiceNames << conflict->Name;
            }
            if (conflict->Kind == QLatin1String("noip")) {
                report.NoIpAccountCopy = conflict->CopyName;
            }
        } else if (isAccount(it.key())) {
            accountChanged = true;
        } else {
            ++report.FromOtherDevice;
        }
    }
    report.FromOtherDevice += accountChanged ? 1 : 0;
    for (auto it = was.cbegin(); it != was.cend(); ++it) {
        if (!now.contains(it.key()) && !isAccount(it.key())) {
            ++report.DeletedByOtherDevice;
        }
    }
    report.KeptTwice = static_cast<int>(report.KeptTwiceNames.size());
}

} // namespace

QCoro::Task<CloudSyncReport> CloudBackupSyncService::SyncLockedAsync(Mode mode)
{
    if (m_cloudStore->Location().isEmpty()) {
        co_return Refused(CloudSyncOutcome::NoFolder, SyncTexts::CloudNoFolder());
    }
    const auto key = co_await m_keyStore->GetKeyAsync();
    if (!key) {
        co_return Refused(CloudSyncOutcome::NoPassphrase, SyncTexts::CloudNoPassphrase());
    }
    const QString passphrase = *key;
    const QString me = m_cloudStore->DeviceId();
    CloudSyncBase base = (co_await m_baseStore->GetAsync()).value_or(CloudSyncBase{});
    if (base.Format < CloudMerge::Format) {
        // A base of the layout before versions: what it saw still tells which
        // copies of that layout were merged already; the rest starts afresh.
        CloudSyncBase moved;
        moved.Format = CloudMerge::Format;
        moved.Sequence = base.Sequence;
        moved.Seen = base.Seen;
        moved.Reseal = base.Reseal;
        base = std::move(moved);
    }
    // A device that never took part keeps no base until it has something to keep.
    CloudSyncBase saved = base;
    const QString stateBefore = CloudMerge::HashOf(base.State);
    const QList<CloudCopy> copies = co_await m_cloudStore->GetCopiesAsync();

    // Every copy not merged yet is opened. A copy that does not open when
    // another device's copy does (or did, unchanged since) is damaged; when
    // none opens, this device's passphrase is not the others'.
    QList<OpenedCopy> opened;
    QList<const CloudCopy*> refused;
    bool passphraseProven = false;
    for (const CloudCopy& copy : copies) {
        const QString digest = Digest(copy.Blob);
        if (copy.Own && digest == base.OwnDigest) {
            // Sealed by this device with this passphrase, unless it changed since.
            passphraseProven = passphraseProven || !base.Reseal;
            continue;
        }
        if (base.Merged.contains(digest)) {
            passphraseProven = passphraseProven || !copy.Own;
            continue;
        }
        std::optional<QByteArray> plaintext = co_await m_backup->OpenAsync(copy.Blob, passphrase);
        if (!plaintext) {
            if (!copy.Own) {
                refused.append(&copy);
            }
            continue;
        }
        passphraseProven = passphraseProven || !copy.Own;
        OpenedCopy open{&copy, digest, {}, std::nullopt};
        try {
            open.Payload = Backup::BackupService::ReadPayload(*plaintext);
            const Json::Document document = Json::Parse(*plaintext);
            if (const auto sync = document.find(SyncMember); sync != document.end() && !sync->is_null()) {
                CopySync carried = Json::FromJson<CopySync>(*sync);
                if (carried.Format != CloudMerge::Format || !CloudMerge::IsWellFormed(carried.State)) {
                    // Never shown: caught below, where the copy is reported as unreadable.
                    throw FormatError(FailureKind::InvalidInput, QStringLiteral("The copy's versions do not read"));
                }
                open.State = std::move(carried.State);
            }
        } catch (const Error&) {
            Crypto::Wipe(*plaintext);
            co_return Refused(CloudSyncOutcome::Unreadable, Backup::BackupTexts::Unreadable());
        }
        Crypto::Wipe(*plaintext);
        // Refused whole, as a backup file with such a value is (merged, it
        // would reach a header or a command line): what its versions show,
        // copies of conflicts included.
        const Backup::BackupPayload shown =
            open.State ? CloudMerge::ViewOf(*open.State, SyncTexts::ConflictCopySuffix(), open.Payload).Payload
                       : open.Payload;
        if (const auto problem = Backup::RecordProblemIn(shown)) {
            co_return Refused(CloudSyncOutcome::Unreadable, Backup::CloudRefused(*problem));
        }
        opened.append(std::move(open));
    }
    // A copy that does not open: its stamp's check tells a copy sealed with
    // another passphrase from a damaged one; without a check, it is damaged
    // when other copies open with this passphrase.
    QStringList damaged;
    for (const CloudCopy* copy : refused) {
        const std::optional<CloudCopyStamp>& stamp = copy->Stamp ? copy->Stamp : copy->NamedStamp;
        bool sameKey = passphraseProven;
        if (stamp && !stamp->KeyCheck.isEmpty()) {
            sameKey = co_await m_backup->PassphraseCheckAsync(passphrase, stamp->KeySalt) == stamp->KeyCheck;
        }
        if (!sameKey) {
            // This device writes nothing over what it cannot read.
            co_return Refused(CloudSyncOutcome::WrongPassphrase, SyncTexts::CloudWrongPassphrase());
        }
        damaged << copy->Name;
    }

    // Copies of the layout before versions that this device merged under
    // that layout's rule, or that another such copy holds, bring nothing.
    QList<const OpenedCopy*> plain;
    CloudSyncState remote;
    for (const OpenedCopy& open : opened) {
        if (open.State) {
            remote = CloudMerge::Join(remote, *open.State);
            continue;
        }
        if (mode == Mode::Replace || open.Copy->Own || SeenBefore(*open.Copy, base.Seen)) {
            continue;
        }
        bool covered = false;
        for (const OpenedCopy& other : opened) {
            covered = covered || (&other != &open && !other.State && other.Copy->Stamp && open.Copy->Stamp &&
                                  open.Copy->Stamp->SeenBy(other.Copy->Stamp->Seen) &&
                                  !(other.Copy->Stamp->Device == open.Copy->Stamp->Device &&
                                    other.Copy->Stamp->Sequence == open.Copy->Stamp->Sequence));
        }
        if (!covered) {
            plain.append(&open);
        }
    }

    CloudSyncReport report{CloudSyncOutcome::NothingToDo};
    report.DamagedCopies = damaged;
    // Whether the merge changed what this device shows, and whether it
    // changed its state at all (a context that grew shows nothing).
    bool cameIn = false;
    bool grew = false;
    bool ownChanges = false;
    CloudView view;
    co_await m_backup->UpdateAsync(
        [&](const Backup::BackupPayload& current) -> std::optional<Backup::BackupPayload> {
            qint64 counter = std::max({base.Counter, base.State.Context.value(me, 0), remote.Context.value(me, 0)});
            for (const CloudCopy& copy : copies) {
                if (copy.Stamp) {
                    // Past every version of this device any copy names, so a
                    // device whose base was lost never reuses a dot.
                    counter = std::max(counter, copy.Stamp->Seen.value(me, 0));
                }
            }
            CloudSyncState local;
            switch (mode) {
            case Mode::UseCloud:
                // This device's own versions give way; what it took from
                // others stays theirs to keep or drop.
                local.Context.insert(me, counter);
                break;
            case Mode::Merge:
                local = CloudMerge::Record({}, {}, {}, current, remote, me, counter);
                break;
            case Mode::Replace:
                // Every version any copy holds is seen and given way to.
                local = CloudMerge::Replacing(current, remote, base.State, me, counter);
                break;
            case Mode::Push:
            case Mode::Pull:
                local = CloudMerge::Record(base.State, base.Shown, base.ShownHashes, current, remote, me, counter);
                break;
            }
            ownChanges = local != base.State;
            CloudSyncState merged = CloudMerge::Join(local, remote);
            for (const OpenedCopy* open : plain) {
                const QString device = QStringLiteral("plain-") + open->Digest.left(20);
                merged = CloudMerge::Join(merged, CloudMerge::FromPlain(open->Payload, device));
            }
            grew = merged != local;
            view = CloudMerge::ViewOf(merged, SyncTexts::ConflictCopySuffix(), current);
            // A pin cannot be removed from its store: one the shown version
            // lacks stays, and is no change.
            for (const auto& endpoint : view.Payload.Endpoints) {
                const auto pin = current.HostKeyFingerprints.constFind(endpoint.Id);
                if (pin != current.HostKeyFingerprints.constEnd() &&
                    !view.Payload.HostKeyFingerprints.contains(endpoint.Id)) {
                    view.Payload.HostKeyFingerprints.insert(endpoint.Id, *pin);
                }
            }
            cameIn = grew && CloudMerge::HashesOf(view.Payload) != CloudMerge::HashesOf(current);
            if (cameIn) {
                Count(current, view, report);
            }
            base.State = std::move(merged);
            base.Shown = view.Shown;
            base.Counter = counter;
            if (view.Payload == current) {
                return std::nullopt;
            }
            return view.Payload;
        },
        [&](Backup::BackupPayload held) -> QCoro::Task<> {
            base.ShownHashes = CloudMerge::HashesOf(held);
            if (base != saved) {
                co_await m_baseStore->SaveAsync(base);
                saved = base;
            }
        });

    // Which copies hold what, now.
    const QString stateHash = CloudMerge::HashOf(base.State);
    QMap<QString, QString> merged;
    bool held = false;
    for (const CloudCopy& copy : copies) {
        const QString digest = Digest(copy.Blob);
        QString holds;
        if (copy.Own && digest == base.OwnDigest) {
            holds = base.Written;
        } else if (base.Merged.contains(digest)) {
            holds = base.Merged.value(digest);
        } else {
            for (const OpenedCopy& open : opened) {
                if (open.Digest == digest) {
                    holds = open.State ? CloudMerge::HashOf(*open.State) : QStringLiteral("plain");
                }
            }
        }
        if (!holds.isEmpty() && !(copy.Own && digest == base.OwnDigest)) {
            merged.insert(digest, holds);
        }
        held = held || (!copy.Stray && holds == stateHash);
    }
    bool write = false;
    switch (mode) {
    case Mode::Push:
    case Mode::UseCloud:
    case Mode::Merge:
        write = !held || base.Reseal;
        break;
    case Mode::Pull:
        // A merge no copy holds goes out at once; an import stays.
        write = grew && !held;
        break;
    case Mode::Replace:
        write = true;
        break;
    }
    base.Merged = merged;
    if (write) {
        if (base.KeyCheck.isEmpty()) {
            base.KeySalt = Crypto::RandomBytes(16);
            base.KeyCheck = co_await m_backup->PassphraseCheckAsync(passphrase, base.KeySalt);
        }
        const QByteArray blob = co_await m_backup->SealAsync(CopyText(view.Payload, me, base.State), passphrase);
        ++base.Sequence;
        co_await m_cloudStore->SetOwnCopyAsync(
            blob, CloudCopyStamp{me, base.Sequence, base.State.Context, base.KeySalt, base.KeyCheck});
        base.OwnDigest = Digest(blob);
        base.Written = stateHash;
        base.Reseal = false;
        held = true;
    }
    if (base != saved) {
        co_await m_baseStore->SaveAsync(base);
    }
    if (stateHash != stateBefore) {
        co_await m_settings->SetICloudLastAppliedRevisionAsync(stateHash);
    }
    // Strays go once a copy of the folder holds what they held; one that
    // does not open stays.
    if (held) {
        QList<CloudCopy> strays;
        for (const CloudCopy& copy : copies) {
            if (copy.Stray && merged.contains(Digest(copy.Blob))) {
                strays.append(copy);
            }
        }
        if (!strays.isEmpty()) {
            co_await m_cloudStore->RemoveStrayCopiesAsync(strays);
        }
    }

    if (cameIn) {
        report.Outcome = (ownChanges || write || report.KeptTwice > 0) && mode != Mode::UseCloud
                             ? CloudSyncOutcome::Merged
                             : CloudSyncOutcome::Imported;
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
        co_return CloudSyncReport{CloudSyncOutcome::NothingToDo};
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
        if (copy.Own || base.Merged.contains(Digest(copy.Blob))) {
            continue;
        }
        // A stamp tells what its copy holds: nothing new when this device's
        // context covers it (or, for a copy of the layout before versions,
        // when that layout's rule had merged it).
        if (copy.Stamp && copy.Stamp->Device != me &&
            (Covers(base.State.Context, copy.Stamp->Seen) || SeenBefore(copy, base.Seen))) {
            continue;
        }
        if (copy.Stamp && copy.Stamp->Device == me) {
            continue;
        }
        co_return true;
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

} // namespace Tollgard::Core::Sync
