#include "core/esxi/EsxiDemoData.h"

#include "core/monitoring/DemoAnswer.h"

#include <chrono>
#include <iterator>

namespace Tollgard::Core::Esxi::EsxiDemoData {

using Monitoring::Demo::Jitter;
using Monitoring::Demo::JitterBytes;

namespace {

std::int64_t Seconds(int days, int hours)
{
    return std::chrono::duration_cast<std::chrono::seconds>(Monitoring::Demo::DaysHours(days, hours)).count();
}

constexpr double CoreMhz = 2297;
constexpr double HostTotalMhz = 24 * CoreMhz;

const QString ManagementNetwork = QStringLiteral("Management Network");
const QString VmNetwork = QStringLiteral("VM Network");
const QString Switch = QStringLiteral("vSwitch0");
const QString FirstNic = QStringLiteral("vmnic0");
const QString FirstNicMac = QStringLiteral("00:25:90:a1:b2:c4");

} // namespace

EsxiHostStats HostStats()
{
    return {.CpuUsageMhz = Jitter(22, 15) / 100 * HostTotalMhz,
            .CpuTotalMhz = HostTotalMhz,
            .MemoryUsedBytes = JitterBytes(68719476736, 0.15),
            .MemoryTotalBytes = 147102629888,
            .UptimeSeconds = Seconds(41, 9),
            .CpuModel = QStringLiteral("Intel(R) Xeon(R) Gold 6126 CPU @ 2.60GHz"),
            .CpuCoreCount = 24};
}

QList<EsxiDatastoreSummary> Datastores()
{
    return {
        {QStringLiteral("datastore1"), JitterBytes(1288490188800, 0.05), 2199023255552},
        {QStringLiteral("ssd-fast"), JitterBytes(332859965440, 0.05), 536870912000},
    };
}

QList<EsxiGuestSummary> Guests()
{
    const QString on = QString::fromLatin1(PoweredOnState);
    return {
        {10, QStringLiteral("pfsense-gw"), on, Jitter(3, 3) / 100 * CoreMhz, 1843, 2048, Seconds(41, 2), 2},
        {14, QStringLiteral("ubuntu-docker"), on, Jitter(12, 8) / 100 * CoreMhz, 5760, 8192, Seconds(9, 14), 4},
        {21, QStringLiteral("win-test"), QString::fromLatin1(PoweredOffState), 0, 0, 4096, 0, 2},
    };
}

EsxiNetworkingSummary Networking()
{
    return {
        .Nics = {{FirstNic, QStringLiteral("igbn"), true, 1000, QStringLiteral("Full"), FirstNicMac},
                 {QStringLiteral("vmnic1"), QStringLiteral("igbn"), false, 0, std::nullopt,
                  QStringLiteral("00:25:90:a1:b2:c5")}},
        .VSwitches = {{Switch, 1500, {FirstNic}, {VmNetwork, ManagementNetwork}}},
        .PortGroups = {{ManagementNetwork, Switch, 0}, {VmNetwork, Switch, 0}},
        .VmkernelAdapters = {{QStringLiteral("vmk0"), FirstNicMac, Switch, ManagementNetwork,
                              QStringLiteral("192.168.1.20")}},
    };
}

EsxiVmHardwareSummary VmHardware(std::int32_t vmId)
{
    struct Machine {
        std::int32_t VmId;
        const char* GuestName;
        const char* ToolsVersion;
        const char* ToolsType;
        const char* Mac;
        std::int64_t DiskBytes;
    };
    // The machines of Guests(), in its order; the Docker machine last, as
    // the one any other id gets.
    static const Machine Machines[] = {
        {10, "FreeBSD 13 (64-bit)", "12352", "guestToolsTypeOpenVMTools", "00:0c:29:1d:5c:02", 17179869184},
        {21, "Microsoft Windows Server 2022 (64-bit)", "12416", "guestToolsTypeMSI", "00:0c:29:7b:33:e9", 107374182400},
        {14, "Ubuntu Linux (64-bit)", "12352", "guestToolsTypeOpenVMTools", "00:0c:29:4e:8a:11", 68719476736},
    };
    const Machine* machine = &Machines[std::size(Machines) - 1];
    for (const auto& candidate : Machines) {
        if (candidate.VmId == vmId) {
            machine = &candidate;
        }
    }
    EsxiGuestSummary guest;
    for (const auto& listed : Guests()) {
        if (listed.VmId == machine->VmId) {
            guest = listed;
        }
    }
    const QString folder = QStringLiteral("[datastore1] ") + guest.Name + QLatin1Char('/') + guest.Name;
    return {
        .GuestFullName = QString::fromLatin1(machine->GuestName),
        .VmxVersion = QStringLiteral("vmx-19"),
        .ToolsVersion = QString::fromLatin1(machine->ToolsVersion),
        .ToolsInstallType = QString::fromLatin1(machine->ToolsType),
        .Notes = QString(),
        .VmPathName = folder + QStringLiteral(".vmx"),
        .NumCpu = guest.NumCpu,
        .MemoryMb = static_cast<std::int32_t>(guest.MemoryConfiguredMb),
        .VideoMemoryKB = 16384,
        .Disks = {{QStringLiteral("Hard disk 1"), machine->DiskBytes, folder + QStringLiteral(".vmdk")}},
        .NetworkAdapters = {{QStringLiteral("Network adapter 1"), VmNetwork, QString::fromLatin1(machine->Mac), true}},
        .CdromDrives = {{QStringLiteral("CD/DVD drive 1"), std::nullopt, false}}};
}

} // namespace Tollgard::Core::Esxi::EsxiDemoData
