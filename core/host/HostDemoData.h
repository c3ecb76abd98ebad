#pragma once

#include "core/host/HostSystemStats.h"
#include "core/host/ProcessInfo.h"

#include <QList>
#include <QString>

// Canned records for demonstration endpoints (see Monitoring::DemoAnswer).
namespace Tollgard::Core::Host::HostDemoData {

HostSystemStats LinuxHostStats();
HostSystemStats WindowsHostStats();
QList<ProcessInfo> LinuxProcesses();
QList<ProcessInfo> WindowsProcesses();

} // namespace Tollgard::Core::Host::HostDemoData
