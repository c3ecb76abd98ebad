// Reading what ESXi hosts print: the guest listing of a 300-machine host
// (every machine's vim-cmd summary behind its marker) and the device list of
// a machine with 120 devices, against one pass of a single precompiled
// regular expression over the same text (the least any reader must do).
//
// Run: bench/esxi-readers.sh (builds the bench preset and runs this).

#include "core/esxi/EsxiOutputParser.h"

#include <benchmark/benchmark.h>

#include <QRegularExpression>
#include <QString>

namespace {

using Tollgard::Core::Esxi::EsxiOutputParser;

QString Summary(int id)
{
    return QStringLiteral(R"~((vim.vm.Summary) {
   vm = 'vim.VirtualMachine:%1',
   runtime = (vim.vm.RuntimeInfo) {
      host = 'vim.HostSystem:ha-host',
      connectionState = "connected",
      powerState = "poweredOn",
      bootTime = "2026-01-01T00:00:00Z",
   },
   guest = (vim.vm.Summary.GuestSummary) {
      guestId = "ubuntu64Guest",
      guestFullName = "Ubuntu Linux (64-bit)",
      toolsStatus = "toolsOk",
      hostName = "vm%1.lan",
      ipAddress = "10.0.%2.%3",
   },
   config = (vim.vm.Summary.ConfigSummary) {
      name = "machine %1",
      template = false,
      vmPathName = "[datastore1] machine%1/machine%1.vmx",
      memorySizeMB = 4096,
      numCpu = 2,
      numEthernetCards = 1,
      numVirtualDisks = 1,
   },
   quickStats = (vim.vm.Summary.QuickStats) {
      overallCpuUsage = 230,
      guestMemoryUsage = 409,
      hostMemoryUsage = 3900,
      uptimeSeconds = 86400,
   },
}
)~")
        .arg(id)
        .arg(id / 250)
        .arg(id % 250);
}

QString GuestListing()
{
    QString text;
    for (int id = 1; id <= 300; ++id) {
        text += EsxiOutputParser::GuestMarker(QString::number(id)) + QLatin1Char('\n') + Summary(id);
    }
    return text;
}

QString DeviceList()
{
    QString text = QStringLiteral("(vim.vm.device.VirtualDevice) [\n");
    for (int i = 0; i < 40; ++i) {
        text += QStringLiteral(R"~(   (vim.vm.device.VirtualDisk) {
      key = %1,
      deviceInfo = (vim.Description) {
         label = "Hard disk %1",
         summary = "67,108,864 KB"
      },
      backing = (vim.vm.device.VirtualDisk.FlatVer2BackingInfo) {
         fileName = "[datastore1] vm/vm_%1.vmdk",
         diskMode = "persistent",
      },
      capacityInBytes = 68719476736,
   },
   (vim.vm.device.VirtualVmxnet3) {
      key = %1,
      deviceInfo = (vim.Description) {
         label = "Network adapter %1",
      },
      backing = (vim.vm.device.VirtualEthernetCard.NetworkBackingInfo) {
         deviceName = "VM Network",
      },
      connectable = (vim.vm.device.VirtualDevice.ConnectInfo) {
         connected = true,
      },
      macAddress = "00:0c:29:ab:cd:%1",
   },
   (vim.vm.device.VirtualIDEController) {
      key = %1,
   },
)~")
                    .arg(i);
    }
    return text + QStringLiteral("]\n");
}

void BaselineScan(benchmark::State& state, const QString& text, const QString& pattern)
{
    const QRegularExpression expression(pattern);
    for (auto _ : state) {
        int count = 0;
        auto it = expression.globalMatch(text);
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
}

void ParseGuests300(benchmark::State& state)
{
    const QString text = GuestListing();
    for (auto _ : state) {
        benchmark::DoNotOptimize(EsxiOutputParser::ParseGuests(text));
    }
}

void ScanGuests300(benchmark::State& state)
{
    BaselineScan(state, GuestListing(), QStringLiteral(R"((\w+) = ("[^"]*"|-?\d+))"));
}

void ParseDevices120(benchmark::State& state)
{
    const QString text = DeviceList();
    for (auto _ : state) {
        benchmark::DoNotOptimize(EsxiOutputParser::ParseVmHardware(QString(), text));
    }
}

void ScanDevices120(benchmark::State& state)
{
    BaselineScan(state, DeviceList(), QStringLiteral(R"((\w+) = ("[^"]*"|-?\d+))"));
}

} // namespace

BENCHMARK(ParseGuests300)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanGuests300)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseDevices120)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanDevices120)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
