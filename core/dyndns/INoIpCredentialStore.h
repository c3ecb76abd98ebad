#pragma once

#include "core/dyndns/NoIpCredentials.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::DynDns {

// The dynamic-DNS account, one value in the secure store.
class INoIpCredentialStore {
public:
    virtual ~INoIpCredentialStore() = default;

    // The stored account, or none. A stored value that cannot be read fails.
    virtual QCoro::Task<std::optional<NoIpCredentials>> GetAsync() = 0;
    // Replaces the stored account.
    virtual QCoro::Task<> SaveAsync(NoIpCredentials credentials) = 0;
};

} // namespace Tollgard::Core::DynDns
