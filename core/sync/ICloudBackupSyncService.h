#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Failure.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Sync {

// What the last push, pull or restore did, and why when it did nothing.
enum class CloudSyncOutcome : int32_t {
    None = 0,        // nothing ran yet
    Pushed = 1,      // this device's data is the cloud copy now
    Imported = 2,    // the cloud copy replaced this device's data (which had no changes of its own)
    NothingToDo = 3, // no cloud copy, nothing newer, or a device with data was not restored
    NoPassphrase = 4,
    // The cloud copy is sealed with another passphrase: it was neither
    // imported nor overwritten.
    WrongPassphrase = 5,
    // The cloud copy opened but is not a backup this application can read.
    Unreadable = 6,
    Failed = 7, // a store or the export failed
    // Both devices had changes: they were merged record by record, and the
    // merged data is this device's and the cloud copy.
    Merged = 8,
    NoFolder = 9,  // no shared folder chosen yet
    UpToDate = 10, // the cloud copy already holds this device's data
};

// What the last run did, and why when it did nothing.
struct CloudSyncReport {
    CloudSyncOutcome Outcome = CloudSyncOutcome::None;
    // Why nothing was done, made where it was met: the English message for
    // the log, and the statement by key where that place stated one (a folder
    // that cannot be written). None after a success and before any run. The
    // page words the outcome; only a Failed outcome's failure reaches it.
    std::optional<Core::Failure> Failure;
    // Of a merge or an import: records that came in from other devices (new
    // or changed), records another device deleted, and records two devices
    // changed without seeing each other's change, kept twice, with their
    // names.
    int FromOtherDevice = 0;
    int DeletedByOtherDevice = 0;
    int KeptTwice = 0;
    QStringList KeptTwiceNames;
    // Of a merge where both devices changed the same field of the No-IP
    // account: the credential that keeps the other device's account.
    QString NoIpAccountCopy;
    // Copies in the folder that do not open although others open with the
    // same passphrase (damaged, cut short): left as they are, not merged.
    QStringList DamagedCopies;

    bool operator==(const CloudSyncReport&) const = default;
};

// Tells whoever shows the outcome (the settings page) that a push, pull,
// restore or join just reported, whoever started it. Signals arrive on the
// thread that ran the operation (the UI thread).
class CloudSyncNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void reported();
};

// How a device that turns synchronisation on treats a cloud copy it has not
// applied (another device's data).
enum class CloudJoin : int32_t {
    // This device's data is replaced by the cloud copy.
    UseCloudCopy = 0,
    // Both are merged; records of both stay, those that differ twice.
    Merge = 1,
    // The cloud copy is replaced by this device's data (the other devices'
    // data there is overwritten).
    ReplaceCloudCopy = 2,
};

// Keeps an encrypted backup of the device's data in the shared folder and
// merges everyone's record by record: each device writes only its own copy,
// which carries every record's versions and the copy's causal context
// (CloudMerge), and joins every copy it has not merged yet with its own
// state, so a record is dropped only by a device that had seen the version it
// dropped, and two changes that did not see each other are kept twice. A
// device that cannot open any other device's copy neither applies one nor
// writes its own.
class ICloudBackupSyncService {
public:
    virtual ~ICloudBackupSyncService() = default;

    virtual bool IsSupported() const = 0;
    // The folder the devices share; empty until chosen, and until then
    // nothing is read or written.
    virtual QString Folder() const = 0;
    virtual void SetFolder(const QString& folder) = 0;
    // Merges the copies this device has not seen, then writes its own copy
    // when no copy in the folder holds its data. True when one does
    // afterwards; never raises.
    virtual QCoro::Task<bool> PushAsync(Async::CancellationToken token) = 0;
    // Imports (or merges) the cloud copies only when the device has no
    // endpoints. Never raises: a failure is reported.
    virtual QCoro::Task<bool> TryRestoreIfEmptyAsync(Async::CancellationToken token) = 0;
    // Merges the copies this device has not seen. Never raises: a failure
    // (of the folder, a store, the settings) is reported.
    virtual QCoro::Task<bool> TryPullIfNewerAsync(Async::CancellationToken token) = 0;
    // Joins a cloud copy this device has not applied, as the user chose.
    // True when it succeeded; never raises.
    virtual QCoro::Task<bool> JoinAsync(CloudJoin how) = 0;
    // Removes this device's copy (the other devices' stay theirs).
    virtual QCoro::Task<> ClearAsync(Async::CancellationToken token) = 0;
    // Whether the folder holds a copy of another device that this device has
    // not seen (the user chooses how to join it). False when the cloud store
    // is not supported. Raises when the folder or the settings cannot be read.
    virtual QCoro::Task<bool> HasUnappliedCloudCopyAsync() = 0;

    // The passphrase the user gives every one of their devices. A blank one
    // raises ArgumentError; a store failure raises.
    virtual QCoro::Task<> SetPassphraseAsync(QString passphrase) = 0;
    virtual QCoro::Task<bool> HasPassphraseAsync() = 0;
    // The outcome of the last push, pull, restore or join of this process.
    virtual CloudSyncReport LastReport() const = 0;
    // Signals each new report.
    virtual CloudSyncNotifier& Notifier() = 0;
};

} // namespace Tollgard::Core::Sync
