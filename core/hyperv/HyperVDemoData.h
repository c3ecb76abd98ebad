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

// The id of the demonstration machine SQL01 (its guest lists processes,
// sites and databases).
inline constexpr const char* SqlServerVmId = "8b2e4c71-0d9f-4a63-b5e8-1c7a3f9d2e64";

} // namespace Tollgard::Core::HyperV::HyperVDemoData
