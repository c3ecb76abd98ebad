#pragma once

#include "core/credentials/StoredSshKeyPair.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::Credentials {

// The legacy device key that older data used for every SSH-key endpoint.
class ISshKeyStore {
public:
    virtual ~ISshKeyStore() = default;

    virtual QCoro::Task<std::optional<StoredSshKeyPair>> GetAsync() = 0;
    virtual QCoro::Task<> SaveAsync(StoredSshKeyPair keyPair) = 0;
};

} // namespace Tollgard::Core::Credentials
