#pragma once

#include "core/sync/CloudMerge.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::Sync {

// Where a device keeps its base of the cloud merge. The hashes cover
// credentials, so it lives with the secrets, never beside the preferences.
class ICloudSyncBaseStore {
public:
    virtual ~ICloudSyncBaseStore() = default;

    // None: this device never applied or pushed a cloud copy.
    virtual QCoro::Task<std::optional<CloudSyncBase>> GetAsync() = 0;
    virtual QCoro::Task<> SaveAsync(CloudSyncBase base) = 0;
};

} // namespace Tollgard::Core::Sync
