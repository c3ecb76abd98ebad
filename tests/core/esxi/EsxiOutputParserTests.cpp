// The ESXi records read from what esxcli and vim-cmd print.
#include "core/common/Errors.h"
#include "core/esxi/EsxiOutputParser.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Esxi;
using P = EsxiOutputParser;

namespace {

// vim-cmd hostsvc/hostsummary, shortened.
QString HostSummary(const QString& hardwareExtra = {}, const QString& memoryUsage = QStringLiteral("12345"))
{
    return QStringLiteral(R"~((vim.host.Summary) {
   host = 'vim.HostSystem:ha-host',
   hardware = (vim.host.Summary.HardwareSummary) {
      vendor = "Dell Inc.",
      model = "PowerEdge R730",
      memorySize = 137402707968,
      cpuModel = "Intel(R) Xeon(R) CPU E5-2650 v4 @ 2.20GHz",
)~") + hardwareExtra +
           QStringLiteral(R"~(      numCpuPkgs = 2,
      numCpuCores = 16,
      numCpuThreads = 32,
   },
   quickStats = (vim.host.Summary.QuickStats) {
      overallCpuUsage = 4321,
      overallMemoryUsage = )~") +
           memoryUsage + QStringLiteral(R"~(,
      distributedCpuFairness = 0,
      uptime = 3571234
   },
}
)~");
}

QString Section(int id, const QString& body) { return P::GuestMarker(QString::number(id)) + QLatin1Char('\n') + body; }

QString VmSummary(const QString& name, const QString& power)
{
    return QStringLiteral(R"~(Listsummary:

(vim.vm.Summary) {
   vm = 'vim.VirtualMachine:7',
   runtime = (vim.vm.RuntimeInfo) {
      host = 'vim.HostSystem:ha-host',
      connectionState = "connected",
      powerState = ")~") +
           power + QStringLiteral(R"~(",
   },
   guest = (vim.vm.Summary.GuestSummary) {
      guestFullName = "Debian GNU/Linux 12 (64-bit)",
      hostName = "web01.lan",
   },
   config = (vim.vm.Summary.ConfigSummary) {
      name = ")~") +
           name + QStringLiteral(R"~(",
      template = false,
      memorySizeMB = 4096,
      numCpu = 2,
   },
   quickStats = (vim.vm.Summary.QuickStats) {
      overallCpuUsage = 230,
      guestMemoryUsage = 409,
      hostMemoryUsage = 3900,
      uptimeSeconds = 86400,
   },
}
)~");
}

} // namespace

TEST(EsxiHostStats, ReadsTheSummaryAndTheUptime)
{
    const EsxiHostStats stats =
        P::ParseHostStats(HostSummary(QStringLiteral("      cpuMhz = 2600,\n")), QStringLiteral("5999999\n"));
    EXPECT_EQ(stats, (EsxiHostStats{.CpuUsageMhz = 4321,
                                    .CpuTotalMhz = 41600,
                                    .MemoryUsedBytes = 12944670720,
                                    .MemoryTotalBytes = 137402707968,
                                    .UptimeSeconds = 5,
                                    .CpuModel = QStringLiteral("Intel(R) Xeon(R) CPU E5-2650 v4 @ 2.20GHz"),
                                    .CpuCoreCount = 16}));
}

TEST(EsxiHostStats, MissingValuesReadAsZeroOrAbsent)
{
    const EsxiHostStats noClock = P::ParseHostStats(HostSummary(), QStringLiteral("no number here"));
    EXPECT_EQ(noClock.CpuTotalMhz, 0);
    EXPECT_EQ(noClock.UptimeSeconds, 0);
    EXPECT_EQ(noClock.CpuCoreCount, 16);

    const EsxiHostStats empty = P::ParseHostStats(QString(), QString());
    EXPECT_EQ(empty, EsxiHostStats{});

    QString noModel = HostSummary(QStringLiteral("      cpuMhz = 2600,\n"));
    noModel.remove(QRegularExpression(QStringLiteral("cpuModel = [^\n]*\n")));
    const EsxiHostStats stats = P::ParseHostStats(noModel, QStringLiteral("1000000"));
    EXPECT_EQ(stats.CpuModel, std::nullopt);
    EXPECT_EQ(stats.CpuTotalMhz, 41600);
    EXPECT_EQ(stats.UptimeSeconds, 1);
}

TEST(EsxiHostStats, FiguresThatOverflowFailInsteadOfWrapping)
{
    // Each product is out of range on its own; the uptime is past 64 bits.
    EXPECT_THROW(P::ParseHostStats(HostSummary(QStringLiteral("      cpuMhz = 922337203685477580,\n")), {}),
                 FormatError);
    EXPECT_THROW(P::ParseHostStats(HostSummary({}, QStringLiteral("8796093022208")), {}), FormatError);
    EXPECT_THROW(P::ParseHostStats(HostSummary(), QStringLiteral("99999999999999999999")), FormatError);
    // The largest figure that still fits.
    const auto fits = P::ParseHostStats(HostSummary({}, QStringLiteral("8796093022207")), {});
    EXPECT_EQ(fits.MemoryUsedBytes, 8796093022207LL << 20);
}

TEST(EsxiDatastores, ReadsTheCsvByHeaderName)
{
    // esxcli's CSV formatter ends every line with a comma.
    const QString csv = QStringLiteral("Mount Point,Volume Name,UUID,Mounted,Type,Size,Free,\r\n"
                                       "/vmfs/volumes/5f1a,datastore1,5f1a,true,VMFS-6,499826819072,213656338432,\r\n"
                                       "/vmfs/volumes/61b2,\"ssd, fast\",61b2,true,VMFS-6,100,150,\r\n"
                                       "/vmfs/volumes/aa00,broken,aa00,true,VMFS-6,,10,\r\n"
                                       "/vmfs/volumes/bb00,nan,bb00,true,VMFS-6,abc,10,\r\n"
                                       "/vmfs/volumes/cc00,short\r\n"
                                       "/vmfs/volumes/dd00,,dd00,true,vfat, 4293591040 ,4022599680,\r\n"
                                       "\r\n  \r\n");
    EXPECT_EQ(P::ParseDatastores(csv),
              (QList<EsxiDatastoreSummary>{
                  {"datastore1", 286170480640, 499826819072}, {"ssd, fast", 0, 100}, {"", 270991360, 4293591040}}));
}

TEST(EsxiDatastores, HeadersAreFoundWhateverTheirSpacingAndCase)
{
    EXPECT_EQ(P::ParseDatastores(QStringLiteral("FREE,SIZE,VolumeName\n1,3,a b\n")),
              (QList<EsxiDatastoreSummary>{{"a b", 2, 3}}));
    EXPECT_TRUE(P::ParseDatastores(QStringLiteral("Volume Name,Size\nx,3\n")).isEmpty());
    EXPECT_TRUE(P::ParseDatastores(QStringLiteral("Volume Name,Size,Free\n")).isEmpty());
    // A difference past 64 bits is as unreadable as a non-number.
    EXPECT_TRUE(P::ParseDatastores(QStringLiteral("Volume Name,Size,Free\nx,9223372036854775807,-1\n")).isEmpty());
}

TEST(EsxiGuests, ReadsEverySectionBehindItsMarker)
{
    const QString listing = QStringLiteral("stray text before any marker name = \"ghost\"\n") +
                            Section(7, VmSummary(QStringLiteral("web 01 \\\"prod\\\""), QStringLiteral("poweredOn"))) +
                            Section(8, QString()) // a machine whose summary printed nothing
                            + Section(9, VmSummary(QStringLiteral("db"), QStringLiteral("poweredOff"))) +
                            Section(9, VmSummary(QStringLiteral("db copy"), QStringLiteral("suspended")));
    const QList<EsxiGuestSummary> guests = P::ParseGuests(listing);
    ASSERT_EQ(guests.size(), 3);
    EXPECT_EQ(guests[0], (EsxiGuestSummary{7, "web 01 \"prod\"", "poweredOn", 230, 3900, 4096, 86400, 2}));
    EXPECT_EQ(guests[1].VmId, 9);
    EXPECT_EQ(guests[1].PowerState, QStringLiteral("poweredOff"));
    EXPECT_EQ(guests[2].VmId, 9);
    EXPECT_EQ(guests[2].Name, QStringLiteral("db copy"));

    const auto sparse = P::ParseGuests(Section(3, QStringLiteral("name = \"x\",\npowerState = \"poweredOff\"")));
    EXPECT_EQ(sparse, (QList<EsxiGuestSummary>{{3, "x", "poweredOff", 0, 0, 0, 0, 0}}));
    EXPECT_TRUE(P::ParseGuests(VmSummary(QStringLiteral("x"), QStringLiteral("poweredOn"))).isEmpty());
}

// Names are the users' own: one that holds the marker's text, even a whole
// marker, neither fails the poll nor splits its machine's section.
TEST(EsxiGuests, MarkersInsideNamesAreNames)
{
    const QString listing = Section(3, VmSummary(QStringLiteral("web @@vm x@@"), QStringLiteral("poweredOn"))) +
                            Section(4, VmSummary(QStringLiteral("@@vm 7@@"), QStringLiteral("poweredOff")));
    const QList<EsxiGuestSummary> guests = P::ParseGuests(listing);
    ASSERT_EQ(guests.size(), 2);
    EXPECT_EQ(guests[0].VmId, 3);
    EXPECT_EQ(guests[0].Name, QStringLiteral("web @@vm x@@"));
    EXPECT_EQ(guests[1].VmId, 4);
    EXPECT_EQ(guests[1].Name, QStringLiteral("@@vm 7@@"));
    EXPECT_EQ(guests[1].PowerState, QStringLiteral("poweredOff"));
}

// A name is a quoted text: properties spelled inside it are not the
// machine's, not even ones that come before the real ones.
TEST(EsxiGuests, PropertiesSpelledInsideANameAreText)
{
    const QString name = QStringLiteral(R"(numCpu = 64, memorySizeMB = 1, uptimeSeconds = \"9\")");
    const QList<EsxiGuestSummary> guests = P::ParseGuests(Section(5, VmSummary(name, QStringLiteral("poweredOn"))));
    ASSERT_EQ(guests.size(), 1);
    EXPECT_EQ(guests[0], (EsxiGuestSummary{5, R"(numCpu = 64, memorySizeMB = 1, uptimeSeconds = "9")", "poweredOn", 230,
                                           3900, 4096, 86400, 2}));
    EXPECT_EQ(P::ExtractLong(QStringLiteral(R"(notes = "numCpu = 8", numCpu = 2)"), QStringLiteral("numCpu")), 2);
}

TEST(EsxiGuests, AMarkerWithoutAnIntegerIdFailsThePoll)
{
    for (const QString& id : {QStringLiteral("x1"), QStringLiteral("99999999999"), QString()}) {
        const QString listing = Section(1, VmSummary(QStringLiteral("a"), QStringLiteral("poweredOn"))) +
                                P::GuestMarker(id) + QStringLiteral("\n");
        EXPECT_THROW(P::ParseGuests(listing), FormatError) << id.toStdString();
    }
}

TEST(EsxiNetworking, ReadsTheNicList)
{
    const QString table = QStringLiteral(
        "Name    PCI Device    Driver  Admin Status  Link Status  Speed  Duplex  MAC Address         MTU  Description\n"
        "------  ------------  ------  ------------  -----------  -----  ------  -----------------  ----  --------------------------\n"
        "vmnic0  0000:02:00.0  igbn    Up            Up            1000  Full    00:50:56:01:02:03  1500  Intel Corporation I350 Gigabit Network Connection\n"
        "vmnic1  0000:02:00.1          Up            DOWN             -          00:50:56:01:02:04  9000  Intel Corporation I350\n"
        "vmnic2  0000:03:00.0  ixgben  Up            up           10000  Half    00:50:56:01:02:05  1500\n"
        "                                                                                                   \n");
    EXPECT_EQ(P::ParseNics(table),
              (QList<EsxiNicSummary>{{"vmnic0", "igbn", true, 1000, QStringLiteral("Full"), "00:50:56:01:02:03"},
                                     {"vmnic1", "", false, 0, std::nullopt, "00:50:56:01:02:04"},
                                     {"vmnic2", "ixgben", true, 10000, QStringLiteral("Half"), "00:50:56:01:02:05"}}));

    // Columns that are not there read as empty, false and 0.
    EXPECT_EQ(P::ParseNics(QStringLiteral("Name\n----\nvmnic9\n")),
              (QList<EsxiNicSummary>{{"vmnic9", "", false, 0, std::nullopt, ""}}));
}

TEST(EsxiNetworking, ReadsSwitchesAndPortGroups)
{
    const QString switches = QStringLiteral("vSwitch0\n"
                                            "   Name: vSwitch0\n"
                                            "   Class: cswitch\n"
                                            "   Num Ports: 2560\n"
                                            "   MTU: 1500\n"
                                            "   Beacon Required By: \n"
                                            "   Uplinks: vmnic1, vmnic0\n"
                                            "   Portgroups: VM Network, Management Network\n"
                                            "\n"
                                            "vSwitch Storage\n"
                                            "   Name: \n"
                                            "   MTU: jumbo\n"
                                            "   Uplinks:   \n"
                                            "\n"
                                            "vSwitchNoName\n"
                                            "   MTU: 9000\n");
    EXPECT_EQ(P::ParseVSwitches(switches),
              (QList<EsxiVSwitchSummary>{{"vSwitch0", 1500, {"vmnic1", "vmnic0"}, {"VM Network", "Management Network"}},
                                         {"", 0, {}, {}},
                                         {"vSwitchNoName", 9000, {}, {}}}));

    const QString groups = QStringLiteral("Name                Virtual Switch   Active Clients  VLAN ID\n"
                                          "------------------  ---------------  --------------  -------\n"
                                          "Management Network  vSwitch0                      1        0\n"
                                          "Storage VLAN        vSwitch Storage               0     4095\n"
                                          "Untagged            vSwitch0                      0\n"
                                          "                                                            \n");
    EXPECT_EQ(P::ParsePortGroups(groups), (QList<EsxiPortGroupSummary>{{"Management Network", "vSwitch0", 0},
                                                                       {"Storage VLAN", "vSwitch Storage", 4095},
                                                                       {"Untagged", "vSwitch0", 0}}));
}

TEST(EsxiNetworking, JoinsVmkernelInterfacesWithTheirAddresses)
{
    const QString interfaces = QStringLiteral("vmk0\n"
                                              "   Name: vmk0\n"
                                              "   MAC Address: 00:50:56:6a:0b:0c\n"
                                              "   Enabled: true\n"
                                              "   Portset: vSwitch0\n"
                                              "   Portgroup: Management Network\n"
                                              "   Netstack Instance: defaultTcpipStack\n"
                                              "   MTU: 1500\n"
                                              "\n"
                                              "vmk1\n"
                                              "   Name: vmk1\n"
                                              "   MAC Address: 00:50:56:6a:0b:0d\n"
                                              "\n"
                                              "vmk2\n");
    // A blank row and a repeated name: the poll keeps going on what it can read.
    const QString addresses =
        QStringLiteral("Name  IPv4 Address   IPv4 Netmask   IPv4 Broadcast  Address Type  Gateway      DHCP DNS\n"
                       "----  -------------  -------------  --------------  ------------  -----------  --------\n"
                       "vmk0  192.168.10.20  255.255.255.0  192.168.10.255  STATIC        192.168.10.1    false\n"
                       "vmk1                                                NONE          0.0.0.0         false\n"
                       "vmk0  10.9.9.9       255.0.0.0      10.255.255.255  STATIC        0.0.0.0         false\n"
                       "                                                                                        \n"
                       "                                                                                        \n");
    const QList<EsxiVmkernelAdapterSummary> adapters = P::ParseVmkernelAdapters(interfaces, addresses);
    EXPECT_EQ(adapters, (QList<EsxiVmkernelAdapterSummary>{
                            {"vmk0", "00:50:56:6a:0b:0c", QStringLiteral("vSwitch0"),
                             QStringLiteral("Management Network"), QStringLiteral("192.168.10.20")},
                            {"vmk1", "00:50:56:6a:0b:0d", std::nullopt, std::nullopt, std::nullopt},
                            {"vmk2", "", std::nullopt, std::nullopt, std::nullopt}}));

    // Without a name column, or without any table, nobody gets an address.
    const QString noName = QStringLiteral("Interface  IPv4 Address\n---------  ------------\nvmk0       1.2.3.4\n");
    for (const QString& table : {noName, QString()}) {
        const auto bare = P::ParseVmkernelAdapters(interfaces, table);
        ASSERT_EQ(bare.size(), 3);
        EXPECT_EQ(bare[0].IpAddress, std::nullopt);
        EXPECT_EQ(bare[0].PortGroupName, QStringLiteral("Management Network"));
    }
}

namespace {

const char* const VmConfig = R"~(Configuration:
(vim.vm.ConfigInfo) {
   changeVersion = "2024-03-01T10:11:12.123456Z",
   name = "web01",
   guestFullName = "Ubuntu Linux (64-bit)",
   version = "vmx-19",
   annotation = "Front end; owner: ops",
   files = (vim.vm.FileInfo) {
      vmPathName = "[datastore1] web01/web01.vmx",
   },
   tools = (vim.vm.ToolsConfigInfo) {
      toolsVersion = 12352,
      toolsInstallType = "guestToolsTypeOpenVMTools",
   },
   hardware = (vim.vm.VirtualHardware) {
      numCPU = 4,
      numCoresPerSocket = 2,
      memoryMB = 8192,
   },
}
)~";

const char* const VmDevices = R"~((vim.vm.device.VirtualDevice) [
   (vim.vm.device.VirtualIDEController) {
      key = 200,
      deviceInfo = (vim.Description) {
         label = "IDE 0",
         summary = "IDE 0"
      },
   },
   (vim.vm.device.VirtualMachineVideoCard) {
      key = 500,
      videoRamSizeInKB = 4096,
   },
   (vim.vm.device.VirtualDisk) {
      key = 2000,
      deviceInfo = (vim.Description) {
         label = "Hard disk 1",
         summary = "67,108,864 KB"
      },
      backing = (vim.vm.device.VirtualDisk.FlatVer2BackingInfo) {
         fileName = "[datastore1] web01/web01.vmdk",
         diskMode = "persistent",
      },
      capacityInKB = 67108864,
      capacityInBytes = 68719476736,
   },
   (vim.vm.device.VirtualDisk) {
      key = 2001,
   },
   (vim.vm.device.VirtualCdrom) {
      key = 3000,
      deviceInfo = (vim.Description) {
         label = "CD/DVD drive 1",
      },
      backing = (vim.vm.device.VirtualCdrom.IsoBackingInfo) {
         fileName = "[iso] debian-12.iso",
      },
      connectable = (vim.vm.device.VirtualDevice.ConnectInfo) {
         startConnected = true,
         connected = true,
      },
   },
   (vim.vm.device.VirtualVmxnet3) {
      key = 4000,
      deviceInfo = (vim.Description) {
         label = "Network adapter 1",
      },
      backing = (vim.vm.device.VirtualEthernetCard.NetworkBackingInfo) {
         deviceName = "VM Network",
      },
      connectable = (vim.vm.device.VirtualDevice.ConnectInfo) {
         startConnected = true,
         connected = false,
      },
      macAddress = "00:0c:29:ab:cd:ef",
   },
   (vim.vm.device.VirtualE1000e) {
      backing = (vim.vm.device.VirtualEthernetCard.DistributedVirtualPortBackingInfo) {
         port = (vim.dvs.PortConnection) {
            portgroupKey = "dvportgroup-12",
         },
      },
      macAddress = "00:0c:29:ab:cd:f0",
   },
   (vim.vm.device.VirtualSriovEthernetCard) {
      macAddress = "00:0c:29:ab:cd:f1",
   },
   (vim.vm.device.VirtualKeyboard) {
      key = 600,
   },
   (vim.vm.device.VirtualMachineVideoCard) {
      videoRamSizeInKB = 16384,
   },
]
)~";

} // namespace

TEST(EsxiVmHardware, ReadsConfigurationAndDevices)
{
    const EsxiVmHardwareSummary hardware =
        P::ParseVmHardware(QString::fromUtf8(VmConfig), QString::fromUtf8(VmDevices));
    EXPECT_EQ(hardware.GuestFullName, QStringLiteral("Ubuntu Linux (64-bit)"));
    EXPECT_EQ(hardware.VmxVersion, QStringLiteral("vmx-19"));
    EXPECT_EQ(hardware.ToolsVersion, QStringLiteral("12352"));
    EXPECT_EQ(hardware.ToolsInstallType, QStringLiteral("guestToolsTypeOpenVMTools"));
    EXPECT_EQ(hardware.Notes, QStringLiteral("Front end; owner: ops"));
    EXPECT_EQ(hardware.VmPathName, QStringLiteral("[datastore1] web01/web01.vmx"));
    EXPECT_EQ(hardware.NumCpu, 4);
    EXPECT_EQ(hardware.MemoryMb, 8192);
    EXPECT_EQ(hardware.VideoMemoryKB, 16384); // the later video card wins
    EXPECT_EQ(hardware.Disks,
              (QList<EsxiVmDiskSummary>{{"Hard disk 1", 68719476736, QStringLiteral("[datastore1] web01/web01.vmdk")},
                                        {"VirtualDisk", 0, std::nullopt}}));
    EXPECT_EQ(hardware.CdromDrives,
              (QList<EsxiVmCdromSummary>{{"CD/DVD drive 1", QStringLiteral("[iso] debian-12.iso"), true}}));
    EXPECT_EQ(hardware.NetworkAdapters,
              (QList<EsxiVmNetworkAdapterSummary>{{"Network adapter 1", "VM Network", "00:0c:29:ab:cd:ef", false},
                                                  {"VirtualE1000e", "dvportgroup-12", "00:0c:29:ab:cd:f0", false},
                                                  {"VirtualSriovEthernetCard", "", "00:0c:29:ab:cd:f1", false}}));
}

TEST(EsxiVmHardware, EmptyInputsAndBadNumbers)
{
    const EsxiVmHardwareSummary onlyConfig = P::ParseVmHardware(QString::fromUtf8(VmConfig), QString());
    EXPECT_TRUE(onlyConfig.Disks.isEmpty() && onlyConfig.NetworkAdapters.isEmpty() && onlyConfig.CdromDrives.isEmpty());
    EXPECT_EQ(onlyConfig.VideoMemoryKB, 0);
    EXPECT_EQ(onlyConfig.MemoryMb, 8192);

    EXPECT_EQ(P::ParseVmHardware(QString(), QString()), EsxiVmHardwareSummary{});

    EXPECT_THROW(P::ParseVmHardware(QStringLiteral("memoryMB = 99999999999999999999,"), QString()), FormatError);
    EXPECT_THROW(P::ParseVmHardware(QString(), QStringLiteral("(vim.vm.device.VirtualDisk) { capacityInBytes = "
                                                              "99999999999999999999 }")),
                 FormatError);
}
