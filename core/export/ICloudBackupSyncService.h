#pragma once

#include "core/async/CancellationToken.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Export {

// What the last push, pull or restore did, and why when it did nothing.
enum class CloudSyncOutcome : int32_t {
    None = 0,        // nothing ran yet
    Pushed = 1,      // this device's data is the cloud copy now
    Imported = 2,    // the cloud copy replaced this device's data
    NothingToDo = 3, // no cloud copy, nothing newer, or a device with data was not restored
    NoPassphrase = 4,
    // The cloud copy is sealed with another passphrase: it was neither
    // imported nor overwritten.
    WrongPassphrase = 5,
    // The cloud copy opened but is not a backup this application can read.
    Unreadable = 6,
    Failed = 7, // a store or the export failed
};

struct CloudSyncReport {
    CloudSyncOutcome Outcome = CloudSyncOutcome::None;
    // Why nothing was done, for the user; none after a success.
    std::optional<QString> Message;

    bool operator==(const CloudSyncReport&) const = default;
};

// Keeps an encrypted backup of the device's data in the cloud value store.
// The last writer wins; there is no merging, but no device ever replaces a
// copy written by another device that it cannot open itself.
class ICloudBackupSyncService {
public:
    virtual ~ICloudBackupSyncService() = default;

    virtual bool IsSupported() const = 0;
    // Whether the blob and a new revision were written; never raises.
    virtual QCoro::Task<bool> PushAsync(Async::CancellationToken token) = 0;
    // Imports the cloud copy only when the device has no endpoints.
    virtual QCoro::Task<bool> TryRestoreIfEmptyAsync(Async::CancellationToken token) = 0;
    // Imports the cloud copy when its revision is not the one last applied here.
    virtual QCoro::Task<bool> TryPullIfNewerAsync(Async::CancellationToken token) = 0;
    // Removes the cloud copy.
    virtual QCoro::Task<> ClearAsync(Async::CancellationToken token) = 0;
    // Whether the cloud holds a copy that this device has not applied (written
    // by another device, or before this device last pulled): a push would
    // replace it. False when the cloud store is not supported. Raises when
    // the cloud store or the settings cannot be read.
    virtual QCoro::Task<bool> HasUnappliedCloudCopyAsync() = 0;

    // The passphrase the user gives every one of their devices. A blank one
    // raises ArgumentError; a store failure raises.
    virtual QCoro::Task<> SetPassphraseAsync(QString passphrase) = 0;
    virtual QCoro::Task<bool> HasPassphraseAsync() = 0;
    // The outcome of the last push, pull or restore of this process.
    virtual CloudSyncReport LastReport() const = 0;
};

} // namespace Tollgard::Core::Export
