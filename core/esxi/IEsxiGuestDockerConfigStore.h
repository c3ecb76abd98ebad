#pragma once

#include "core/esxi/EsxiGuestDockerConfig.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Esxi {

// SSH access to the Docker host inside an ESXi virtual machine, keyed by
// endpoint id and VM id.
class IEsxiGuestDockerConfigStore {
public:
    virtual ~IEsxiGuestDockerConfigStore() = default;

    virtual QCoro::Task<std::optional<EsxiGuestDockerConfig>> GetAsync(QUuid esxiEndpointId, int32_t vmId) = 0;
    virtual QCoro::Task<QList<EsxiGuestDockerConfig>> GetAllAsync() = 0;
    // Replaces the first configuration with the same key in its place, or appends.
    virtual QCoro::Task<> SaveAsync(EsxiGuestDockerConfig config) = 0;
    virtual QCoro::Task<> DeleteAsync(QUuid esxiEndpointId, int32_t vmId) = 0;
};

} // namespace Tollgard::Core::Esxi
