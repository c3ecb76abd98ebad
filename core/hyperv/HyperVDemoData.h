#pragma once

#include "core/hyperv/HyperVCommands.h"
#include "core/hyperv/HyperVVmSummary.h"

#include <QList>
#include <QString>

// Canned records for demonstration endpoints (see Monitoring::DemoAnswer).
namespace Tollgard::Core::HyperV::HyperVDemoData {

QList<HyperVVmSummary> Vms();

// The state words the demonstration machines use.
inline constexpr const char* RunningVmState = HyperVRunningState;
inline constexpr const char* OffVmState = "Off";

} // namespace Tollgard::Core::HyperV::HyperVDemoData
