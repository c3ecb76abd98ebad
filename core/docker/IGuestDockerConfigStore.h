#pragma once

#include "core/docker/GuestDockerConfig.h"
#include "core/endpoints/ISshTargetStore.h"

#include <QUuid>

#include <cstdint>

namespace Tollgard::Core::Docker {

// SSH access to the Docker hosts inside the guests of one kind of host (a
// store for Proxmox guests, one for ESXi virtual machines), keyed by host
// endpoint id and VM id.
using IGuestDockerConfigStore = Endpoints::ISshTargetStore<GuestDockerConfig, QUuid, std::int32_t>;

} // namespace Tollgard::Core::Docker
