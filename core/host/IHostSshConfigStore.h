#pragma once

#include "core/endpoints/ISshTargetStore.h"
#include "core/host/HostSshConfig.h"

#include <QUuid>

namespace Tollgard::Core::Host {

// SSH access to the node behind a Proxmox endpoint, one per endpoint id.
using IHostSshConfigStore = Endpoints::ISshTargetStore<HostSshConfig, QUuid>;

} // namespace Tollgard::Core::Host
