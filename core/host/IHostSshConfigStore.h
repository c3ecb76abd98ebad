#pragma once

#include "core/host/HostSshConfig.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QUuid>

#include <optional>

namespace Tollgard::Core::Host {

// SSH access to the node behind a Proxmox endpoint, one per endpoint id.
class IHostSshConfigStore {
public:
    virtual ~IHostSshConfigStore() = default;

    // The first configuration of the endpoint, or nothing.
    virtual QCoro::Task<std::optional<HostSshConfig>> GetAsync(QUuid endpointId) = 0;
    virtual QCoro::Task<QList<HostSshConfig>> GetAllAsync() = 0;
    // Replaces the first configuration of the same endpoint in its place, or appends.
    virtual QCoro::Task<> SaveAsync(HostSshConfig config) = 0;
    // Removes every configuration of the endpoint.
    virtual QCoro::Task<> DeleteAsync(QUuid endpointId) = 0;
};

} // namespace Tollgard::Core::Host
