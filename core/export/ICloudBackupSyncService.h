#pragma once

#include "core/async/CancellationToken.h"

#include <qcoro/qcorotask.h>

namespace Tollgard::Core::Export {

// Keeps an encrypted backup of the device's data in the cloud value store.
// The last writer wins; there is no merging.
class ICloudBackupSyncService {
public:
    virtual ~ICloudBackupSyncService() = default;

    virtual bool IsSupported() const = 0;
    // Whether the blob and a new revision were written; never raises.
    virtual QCoro::Task<bool> PushAsync(Async::CancellationToken token = {}) = 0;
    // Imports the cloud copy only when the device has no endpoints.
    virtual QCoro::Task<bool> TryRestoreIfEmptyAsync(Async::CancellationToken token = {}) = 0;
    // Imports the cloud copy when its revision is not the one last applied here.
    virtual QCoro::Task<bool> TryPullIfNewerAsync(Async::CancellationToken token = {}) = 0;
    // Removes the cloud copy.
    virtual QCoro::Task<> ClearAsync(Async::CancellationToken token = {}) = 0;
};

} // namespace Tollgard::Core::Export
