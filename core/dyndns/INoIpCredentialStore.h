#pragma once

#include "core/dyndns/NoIpCredentials.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::DynDns {

// The one dynamic-DNS account.
class INoIpCredentialStore {
public:
    virtual ~INoIpCredentialStore() = default;

    virtual QCoro::Task<std::optional<NoIpCredentials>> GetAsync() = 0;
    virtual QCoro::Task<> SaveAsync(NoIpCredentials credentials) = 0;
};

} // namespace Tollgard::Core::DynDns
