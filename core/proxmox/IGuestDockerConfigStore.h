#pragma once

#include "core/proxmox/GuestDockerConfig.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Proxmox {

// SSH access to the Docker host inside a Proxmox guest, keyed by endpoint id
// and guest id.
class IGuestDockerConfigStore {
public:
    virtual ~IGuestDockerConfigStore() = default;

    virtual QCoro::Task<std::optional<GuestDockerConfig>> GetAsync(QUuid proxmoxEndpointId, int32_t vmId) = 0;
    virtual QCoro::Task<QList<GuestDockerConfig>> GetAllAsync() = 0;
    // Replaces the first configuration with the same key in its place, or appends.
    virtual QCoro::Task<> SaveAsync(GuestDockerConfig config) = 0;
    virtual QCoro::Task<> DeleteAsync(QUuid proxmoxEndpointId, int32_t vmId) = 0;
};

} // namespace Tollgard::Core::Proxmox
