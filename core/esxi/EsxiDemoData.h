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
// The hardware of one of the machines Guests() lists, sized and named as
// that list shows it; an id it does not list gets the Docker machine's.
EsxiVmHardwareSummary VmHardware(std::int32_t vmId);

// The power-state words of the demonstration machines, as a host prints them.
inline constexpr const char* PoweredOnState = "poweredOn";
inline constexpr const char* PoweredOffState = "poweredOff";

} // namespace Tollgard::Core::Esxi::EsxiDemoData
