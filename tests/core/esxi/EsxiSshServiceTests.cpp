// The ESXi host commands against the loopback sshd, with esxcli, vim-cmd,
// reboot and poweroff faked on the test account's PATH.
#include "core/common/Errors.h"
#include "core/esxi/EsxiDemoData.h"
#include "core/esxi/EsxiOutputParser.h"
#include "core/esxi/EsxiSshService.h"

#include "tests/support/WorkloadTestBed.h"

#include <QDir>
#include <QFile>
#include "tests/support/PollFailure.h"

using namespace Tollgard::Core;
using namespace Tollgard::Core::Esxi;
using namespace Tollgard::Tests;
using Monitoring::ConnectivityState;

namespace {

struct FakeTime {
    QDateTime Now = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    QDateTime Start = Now;
    int Delays = 0;
    qint64 Elapsed() const { return Start.secsTo(Now); }
};

QCoro::Task<> FakeDelay(FakeTime* time, std::chrono::milliseconds delay)
{
    ++time->Delays;
    time->Now = time->Now.addMSecs(delay.count());
    co_return;
}

const QByteArray GetAllVms =
    "Vmid      Name                        File                          Guest OS       Version   Annotation\n"
    "3      web 01                 [datastore1] web01/web01.vmx      ubuntu64Guest   vmx-19    front end;\n"
    "12 also the annotation's second line\n"
    "7      db \"main\" $(reboot)     [datastore1] db/db.vmx            debian11_64Guest vmx-19\n"
    "\n";

class EsxiSshServiceTest : public WorkloadServiceTest {
protected:
    void SetUp() override
    {
        InstallTool(QStringLiteral("vim-cmd"));
        if (!s_sshd) {
            return;
        }
        Esxcli.emplace(*s_sshd, QStringLiteral("esxcli"));
        Reboot.emplace(*s_sshd, QStringLiteral("reboot"));
        PowerOff.emplace(*s_sshd, QStringLiteral("poweroff"));
        Reboot->SetDefaultAnswer({"rebooting\n"});
        PowerOff->SetDefaultAnswer({"powering off\n"});
    }

    ScriptedTool& VimCmd() { return *Tool; }

    // A folder the test account may write to.
    static QString WritableFolder()
    {
        const QString folder = s_sshd->Directory() + QStringLiteral("/shared");
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        return folder;
    }

    FakeTime Time;
    EsxiGuestShutdownClock FakeClock()
    {
        EsxiGuestShutdownClock clock;
        clock.Now = [this] { return Time.Now; };
        clock.Delay = [this](std::chrono::milliseconds delay, Async::CancellationToken) {
            return FakeDelay(&Time, delay);
        };
        return clock;
    }
    EsxiSshService Service{Bed.Connector, FakeClock()};
    std::optional<ScriptedTool> Esxcli;
    std::optional<ScriptedTool> Reboot;
    std::optional<ScriptedTool> PowerOff;
};

} // namespace

TEST_F(EsxiSshServiceTest, DemonstrationEndpointsAreAnsweredWithoutAConnection)
{
    const auto demo = DemoEndpoint();
    const auto stats = Wait(Service.GetHostStatsAsync(demo, Async::CancellationToken::None()));
    EXPECT_EQ(stats.State, ConnectivityState::Reachable);
    EXPECT_EQ(stats.Data.CpuCoreCount, 24);
    EXPECT_FALSE(stats.Latency);
    EXPECT_EQ(Wait(Service.GetDatastoresAsync(demo, Async::CancellationToken::None())).Data.size(), 2);
    EXPECT_EQ(Wait(Service.GetGuestsAsync(demo, Async::CancellationToken::None())).Data.size(), 3);
    EXPECT_EQ(Wait(Service.GetNetworkingAsync(demo, Async::CancellationToken::None())).Data,
              EsxiDemoData::Networking());
    EXPECT_EQ(Wait(Service.GetVmHardwareAsync(demo, 12345, Async::CancellationToken::None())).Data,
              EsxiDemoData::VmHardware(12345));
    EXPECT_EQ(Wait(Service.GetVmHardwareAsync(demo, 10, Async::CancellationToken::None())).Data,
              EsxiDemoData::VmHardware(10));
    const auto action = Wait(
        Service.PerformGuestActionAsync(demo, 3, static_cast<EsxiGuestAction>(9), Async::CancellationToken::None()));
    EXPECT_EQ(action.State, ConnectivityState::Reachable);
    EXPECT_EQ(action.Data, QString());
    EXPECT_EQ(
        Wait(Service.PerformHostActionAsync(demo, Host::HostPowerAction::Shutdown, Async::CancellationToken::None()))
            .Data,
        QString());
    EXPECT_TRUE(VimCmd().Calls().isEmpty());
    EXPECT_TRUE(PowerOff->Calls().isEmpty());
}

TEST_F(EsxiSshServiceTest, ReadsHostStatsDatastoresAndHardwareOnOneConnectionEach)
{
    VimCmd().SetAnswer("hostsvc/hostsummary",
                       {"(vim.host.Summary) {\n   hardware = (vim.host.Summary.HardwareSummary) {\n"
                        "      memorySize = 68719476736,\n      cpuModel = \"Xeon\",\n      cpuMhz = 2000,\n"
                        "      numCpuCores = 8,\n   },\n   quickStats = (vim.host.Summary.QuickStats) {\n"
                        "      overallCpuUsage = 1500,\n      overallMemoryUsage = 1024,\n   },\n}\n"});
    Esxcli->SetAnswer("system", {"3600000000\n"});
    const auto stats = Wait(Service.GetHostStatsAsync(Endpoint, Async::CancellationToken::None()));
    ASSERT_EQ(stats.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(stats).toStdString();
    EXPECT_EQ(stats.Data, (EsxiHostStats{1500, 16000, 1073741824, 68719476736, 3600, QStringLiteral("Xeon"), 8}));
    EXPECT_EQ(Esxcli->Calls(), (QList<QStringList>{{"system", "stats", "uptime", "get"}}));

    Esxcli->SetAnswer("--formatter=csv", {"Mount Point,Volume Name,UUID,Mounted,Type,Size,Free,\n"
                                          "/vmfs/volumes/a,datastore1,a,true,VMFS-6,1000,400,\n"});
    const auto stores = Wait(Service.GetDatastoresAsync(Endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(stores.Data, (QList<EsxiDatastoreSummary>{{"datastore1", 600, 1000}}));

    VimCmd().SetAnswer("vmsvc/get.config", {"(vim.vm.ConfigInfo) {\n   numCPU = 2,\n   memoryMB = 4096,\n}\n"});
    VimCmd().SetAnswer("vmsvc/device.getdevices", {"(vim.vm.device.VirtualDevice) [\n   (vim.vm.device.VirtualDisk) {\n"
                                                   "      capacityInBytes = 1024,\n   },\n]\n"});
    const auto hardware = Wait(Service.GetVmHardwareAsync(Endpoint, 42, Async::CancellationToken::None()));
    ASSERT_EQ(hardware.State, ConnectivityState::Reachable);
    EXPECT_EQ(hardware.Data.NumCpu, 2);
    EXPECT_EQ(hardware.Data.Disks.value(0).CapacityBytes, 1024);
    const auto calls = VimCmd().Calls();
    EXPECT_EQ(calls.mid(calls.size() - 2),
              (QList<QStringList>{{"vmsvc/get.config", "42"}, {"vmsvc/device.getdevices", "42"}}));
}

TEST_F(EsxiSshServiceTest, GuestNamesFromTheHostStayText)
{
    const QString marker = WritableFolder() + QStringLiteral("/ran");
    const QByteArray hostile = "db \\\"main\\\" $(touch " + marker.toUtf8() + ") `touch " + marker.toUtf8() + "` 'x'";
    VimCmd().SetAnswer("vmsvc/getallvms", {GetAllVms});
    const QByteArray summary = "Listsummary:\n(vim.vm.Summary) {\n   runtime = (vim.vm.RuntimeInfo) {\n"
                               "      powerState = \"poweredOn\",\n   },\n"
                               "   config = (vim.vm.Summary.ConfigSummary) {\n      name = \"" +
                               hostile + "\",\n      memorySizeMB = 2048,\n      numCpu = 1,\n   },\n}\n";
    VimCmd().SetAnswer("vmsvc/get.summary", {summary});

    const auto guests = Wait(Service.GetGuestsAsync(Endpoint, Async::CancellationToken::None()));

    ASSERT_EQ(guests.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(guests).toStdString();
    const QString name = QStringLiteral("db \"main\" $(touch %1) `touch %1` 'x'").arg(marker);
    EXPECT_EQ(guests.Data, (QList<EsxiGuestSummary>{{3, name, "poweredOn", 0, 0, 2048, 0, 1},
                                                    {7, name, "poweredOn", 0, 0, 2048, 0, 1}}));
    EXPECT_EQ(VimCmd().Calls(),
              (QList<QStringList>{{"vmsvc/getallvms"}, {"vmsvc/get.summary", "3"}, {"vmsvc/get.summary", "7"}}));
    EXPECT_FALSE(QFile::exists(marker));

    VimCmd().SetAnswer("vmsvc/getallvms", {{}, "vim-cmd: connection refused\n", 1});
    const auto failed = Wait(Service.GetGuestsAsync(Endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(failed.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(failed), QStringLiteral("vim-cmd: connection refused"));
}

TEST_F(EsxiSshServiceTest, NetworkingStopsAtTheFirstFailedCommand)
{
    Esxcli->SetAnswer("network", {"Name    Driver\n------  ------\nvmnic0  igbn\n"});
    auto result = Wait(Service.GetNetworkingAsync(Endpoint, Async::CancellationToken::None()));
    ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    EXPECT_EQ(result.Data.Nics.size(), 1);
    EXPECT_EQ(Esxcli->Calls(), (QList<QStringList>{{"network", "nic", "list"},
                                                   {"network", "vswitch", "standard", "list"},
                                                   {"network", "vswitch", "standard", "portgroup", "list"},
                                                   {"network", "ip", "interface", "list"},
                                                   {"network", "ip", "interface", "ipv4", "get"}}));

    ScriptedTool failing(*s_sshd, QStringLiteral("esxcli"));
    // Keyed by the first argument, so every network command fails; the first
    // one failing means none of the others runs.
    failing.SetAnswer("network", {{}, "Error: Unknown command or namespace\n", 1});
    result = Wait(Service.GetNetworkingAsync(Endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(result.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(result), QStringLiteral("Error: Unknown command or namespace"));
    EXPECT_EQ(failing.Calls().size(), 1);
}

TEST_F(EsxiSshServiceTest, GuestActionsRunTheirVerb)
{
    VimCmd().SetDefaultAnswer({"Powering on VM:\n"});
    const std::pair<EsxiGuestAction, const char*> verbs[] = {{EsxiGuestAction::Start, "vmsvc/power.on"},
                                                             {EsxiGuestAction::Shutdown, "vmsvc/power.shutdown"},
                                                             {EsxiGuestAction::Stop, "vmsvc/power.off"},
                                                             {EsxiGuestAction::Reboot, "vmsvc/power.reboot"}};
    for (const auto& [action, verb] : verbs) {
        const auto result =
            Wait(Service.PerformGuestActionAsync(Endpoint, 7, action, Async::CancellationToken::None()));
        EXPECT_EQ(result.Data, QStringLiteral("Powering on VM:\n"));
        EXPECT_EQ(VimCmd().Calls().last(), (QStringList{QString::fromLatin1(verb), "7"}));
    }
    EXPECT_THROW(Wait(Service.PerformGuestActionAsync(Endpoint, 7, static_cast<EsxiGuestAction>(4),
                                                      Async::CancellationToken::None())),
                 ArgumentOutOfRangeError);
    EXPECT_EQ(VimCmd().Calls().size(), 4);
}

TEST_F(EsxiSshServiceTest, HostActionWithNothingRunningGoesStraightToTheHostCommand)
{
    VimCmd().SetAnswer("vmsvc/getallvms", {GetAllVms});
    VimCmd().SetAnswer("vmsvc/power.getstate", {"Retrieved runtime info\nPowered off\n"});

    const auto result = Wait(
        Service.PerformHostActionAsync(Endpoint, Host::HostPowerAction::Restart, Async::CancellationToken::None()));

    ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    EXPECT_EQ(result.Data, QStringLiteral("rebooting\n"));
    EXPECT_EQ(VimCmd().Calls(),
              (QList<QStringList>{{"vmsvc/getallvms"}, {"vmsvc/power.getstate", "3"}, {"vmsvc/power.getstate", "7"}}));
    EXPECT_EQ(Reboot->Calls().size(), 1);
    EXPECT_TRUE(PowerOff->Calls().isEmpty());
    EXPECT_EQ(Time.Delays, 0);
}

TEST_F(EsxiSshServiceTest, GuestsThatNeverStopAreGivenUpOnAfterNinetySeconds)
{
    VimCmd().SetAnswer("vmsvc/getallvms", {GetAllVms});
    // Upper case still counts as on.
    VimCmd().SetAnswer("vmsvc/power.getstate", {"Retrieved runtime info\nPOWERED ON\n"});
    VimCmd().SetAnswer("vmsvc/power.shutdown", {{}, "tools not running\n", 1});

    const auto result = Wait(
        Service.PerformHostActionAsync(Endpoint, Host::HostPowerAction::Shutdown, Async::CancellationToken::None()));

    ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    EXPECT_EQ(PowerOff->Calls().size(), 1);
    EXPECT_EQ(Time.Elapsed(), 90);
    EXPECT_EQ(Time.Delays, 18);
    const auto calls = VimCmd().Calls();
    // The listing, then per machine its state and the shutdown request, then
    // both states on each of the 18 passes, and no second request.
    EXPECT_EQ(calls.mid(0, 5), (QList<QStringList>{{"vmsvc/getallvms"},
                                                   {"vmsvc/power.getstate", "3"},
                                                   {"vmsvc/power.shutdown", "3"},
                                                   {"vmsvc/power.getstate", "7"},
                                                   {"vmsvc/power.shutdown", "7"}}));
    EXPECT_EQ(calls.size(), 5 + 18 * 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), QStringList{"vmsvc/power.shutdown", "3"}), 1);
}

TEST_F(EsxiSshServiceTest, TheHostStaysUpWhenItsGuestsCannotBeSeen)
{
    struct Case {
        const char* name;
        ScriptedTool::Answer listing;
        ScriptedTool::Answer state;
        QString message;
    };
    const Case cases[] = {
        {"listing fails",
         {{}, "vim-cmd: hostd is not responding\n", 1},
         {"Powered off\n"},
         QStringLiteral("vim-cmd: hostd is not responding")},
        {"no state readable", {GetAllVms}, {{}, "Unable to find a VM\n", 1}, EsxiSshService::UnreadableStatesMessage()},
        {"state text unknown", {GetAllVms}, {"Retrieved runtime info\n"}, EsxiSshService::UnreadableStatesMessage()},
    };
    for (const Case& c : cases) {
        ScriptedTool vimCmd(*s_sshd, QStringLiteral("vim-cmd"));
        vimCmd.SetAnswer("vmsvc/getallvms", c.listing);
        vimCmd.SetAnswer("vmsvc/power.getstate", c.state);
        vimCmd.SetDefaultAnswer({});
        const auto result = Wait(Service.PerformHostActionAsync(Endpoint, Host::HostPowerAction::Shutdown,
                                                                Async::CancellationToken::None()));
        EXPECT_EQ(result.State, ConnectivityState::Unreachable) << c.name;
        EXPECT_EQ(Tollgard::Tests::PollMessage(result), c.message) << c.name;
        EXPECT_TRUE(PowerOff->Calls().isEmpty()) << c.name;
    }
}

TEST_F(EsxiSshServiceTest, AnUnreadableGuestCountsAsRunning)
{
    // Machine 3 is off, 7 cannot be read, 9 never stops. 7 gets the shutdown
    // request and is waited for like 9; the host goes down only at the
    // deadline. Answers depend on the id, so this tool is a script of its own.
    const QString log = WritableFolder() + QStringLiteral("/log");
    s_sshd->WriteTool(QStringLiteral("vim-cmd"), QStringLiteral(R"SH(#!/bin/sh
printf '%s\n' "$*" >> '@LOG@'
case "$1 $2" in
  "vmsvc/getallvms ") printf 'Vmid Name File\n3 a [ds] a/a.vmx\n7 b [ds] b/b.vmx\n9 c [ds] c/c.vmx\n' ;;
  "vmsvc/power.getstate 3") echo "Powered off" ;;
  "vmsvc/power.getstate 7") echo "vim.fault.InvalidState" >&2; exit 1 ;;
  "vmsvc/power.getstate 9") echo "Powered on" ;;
esac
exit 0
)SH")
                                                     .replace(QStringLiteral("@LOG@"), log));

    auto result = Wait(
        Service.PerformHostActionAsync(Endpoint, Host::HostPowerAction::Shutdown, Async::CancellationToken::None()));

    ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.count("vmsvc/power.shutdown 7"), 1);
    EXPECT_EQ(lines.count("vmsvc/power.shutdown 9"), 1);
    EXPECT_EQ(lines.count("vmsvc/power.shutdown 3"), 0);
    EXPECT_EQ(lines.count("vmsvc/power.getstate 7"), 1 + 18);
    EXPECT_EQ(Time.Elapsed(), 90);
    EXPECT_EQ(PowerOff->Calls().size(), 1);
}

TEST_F(EsxiSshServiceTest, AHostCommandWhoseConnectionDropsReportsTheHostGoingDown)
{
    VimCmd().SetAnswer("vmsvc/getallvms", {GetAllVms});
    VimCmd().SetAnswer("vmsvc/power.getstate", {"Retrieved runtime info\nPowered off\n"});
    ScriptedTool::Answer goingDown;
    goingDown.DropConnection = true;
    Reboot->SetDefaultAnswer(goingDown);

    const auto result = Wait(
        Service.PerformHostActionAsync(Endpoint, Host::HostPowerAction::Restart, Async::CancellationToken::None()));
    ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    EXPECT_EQ(result.Data,
              QStringLiteral("The host is restarting: the connection closed after the restart command was sent."));
    EXPECT_EQ(Reboot->Calls().size(), 1);

    // A guest command whose connection drops is still a failure.
    VimCmd().SetAnswer("vmsvc/power.on", goingDown);
    EXPECT_EQ(
        Wait(Service.PerformGuestActionAsync(Endpoint, 3, EsxiGuestAction::Start, Async::CancellationToken::None()))
            .State,
        ConnectivityState::Unreachable);
}
