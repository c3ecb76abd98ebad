#pragma once

#include "core/diagnostics/PingProbeResult.h"
#include "core/docker/DockerContainerSummary.h"
#include "core/host/HostSystemStats.h"
#include "core/host/ProcessInfo.h"
#include "core/hyperv/HyperVCommands.h"
#include "core/hyperv/HyperVVmSummary.h"
#include "core/iis/IisSiteSummary.h"
#include "core/mssql/MssqlDatabaseSummary.h"

#include <QList>
#include <QString>

#include <cstdint>

// Canned records for demonstration endpoints, which are never contacted.
// Every call builds new records; figures called jittered are drawn afresh
// each time so a polling page shows gently moving values, the rest is fixed.
// Safe to call from any thread.
namespace Tollgard::Core::Demo::DemoDataProvider {

// value + (r - 0.5) * spread, clamped to 0..100; r uniform in [0, 1).
double Jitter(double value, double spread);
// value + (r - 0.5) * fraction * value, cut toward zero; not clamped.
std::int64_t JitterBytes(std::int64_t value, double fraction);

Host::HostSystemStats LinuxHostStats();
Host::HostSystemStats WindowsHostStats();
QList<Host::ProcessInfo> LinuxProcesses();
QList<Host::ProcessInfo> WindowsProcesses();
QList<Docker::DockerContainerSummary> DockerContainers();
QList<Iis::IisSiteSummary> IisSites();
QList<Mssql::MssqlDatabaseSummary> MssqlDatabases();
QList<HyperV::HyperVVmSummary> HyperVVms();
Diagnostics::PingProbeResult WindowsRdpPingResult();

// The id of the first demonstration container; the demonstration Proxmox
// guest 102 carries it as its name.
inline constexpr const char* FirstDockerContainerId = "docker-host";

// The state words the demonstration records use.
inline constexpr const char* RunningVmState = HyperV::HyperVRunningState;
inline constexpr const char* OffVmState = "Off";
inline constexpr const char* StartedState = "Started";
inline constexpr const char* OnlineState = "ONLINE";

} // namespace Tollgard::Core::Demo::DemoDataProvider
