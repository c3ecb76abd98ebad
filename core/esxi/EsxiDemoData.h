#pragma once

#include "core/esxi/EsxiRecords.h"

#include <QList>

// Canned records for demonstration endpoints (see Monitoring::DemoAnswer):
// an ESXi host with three machines.
namespace Tollgard::Core::Esxi::EsxiDemoData {

EsxiHostStats HostStats();
QList<EsxiDatastoreSummary> Datastores();
QList<EsxiGuestSummary> Guests();
EsxiNetworkingSummary Networking();
// The same for every virtual machine.
EsxiVmHardwareSummary VmHardware();

// The power-state words of the demonstration machines, as a host prints them.
inline constexpr const char* PoweredOnState = "poweredOn";
inline constexpr const char* PoweredOffState = "poweredOff";

} // namespace Tollgard::Core::Esxi::EsxiDemoData
