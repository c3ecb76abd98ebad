#pragma once

#include "core/endpoints/ISshTargetStore.h"
#include "core/hyperv/HyperVGuestSshConfig.h"

#include <QString>
#include <QUuid>

namespace Tollgard::Core::HyperV {

// SSH access to Windows guests of Hyper-V hosts, keyed by host endpoint id and
// VM name (compared exactly, letter case included).
using IHyperVGuestSshConfigStore = Endpoints::ISshTargetStore<HyperVGuestSshConfig, QUuid, QString>;

} // namespace Tollgard::Core::HyperV
