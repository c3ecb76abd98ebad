#pragma once

#include "core/esxi/EsxiRecords.h"

#include <QList>

// The ESXi half of the demonstration data: what the ESXi host commands
// answer for a demonstration endpoint. Every call builds new records;
// jittered figures are drawn afresh.
namespace Tollgard::Core::Demo::DemoDataProvider {

Esxi::EsxiHostStats EsxiHostStats();
QList<Esxi::EsxiDatastoreSummary> EsxiDatastores();
QList<Esxi::EsxiGuestSummary> EsxiGuests();
Esxi::EsxiNetworkingSummary EsxiNetworking();
// The same for every virtual machine.
Esxi::EsxiVmHardwareSummary EsxiVmHardware();

// The power-state words of the demonstration machines, as a host prints them.
inline constexpr const char* EsxiPoweredOnState = "poweredOn";
inline constexpr const char* EsxiPoweredOffState = "poweredOff";

} // namespace Tollgard::Core::Demo::DemoDataProvider
