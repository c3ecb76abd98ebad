// The detail page of an ESXi host: against the loopback sshd with esxcli
// and vim-cmd faked on the test account's PATH, and over a held service for
// a page closed in the middle of its poll.
#include "app/pages/detail/EsxiSectionsViewModel.h"
#include "core/async/WaitFor.h"
#include "core/esxi/EsxiSshService.h"
#include "tests/app/pages/DetailFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/PeerRequirement.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedTool.h"
#include "tests/support/SshTestBed.h"
#include "tests/support/SshdFixture.h"

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::Detail::DetailBody;
using App::Pages::Detail::DetailPage;
using App::Pages::Detail::EndpointDetailViewModel;
using App::Pages::Detail::EsxiSectionsViewModel;
using App::Theme::Tone;
using Core::Async::WaitFor;
using Core::Endpoints::EndpointType;
using Tests::Eventually;
using Tests::ScriptedTool;

namespace {

const QByteArray HostSummary =
    "(vim.host.Summary) {\n   hardware = (vim.host.Summary.HardwareSummary) {\n"
    "      memorySize = 68719476736,\n      cpuModel = \"Xeon <Gold>\",\n      cpuMhz = 2000,\n"
    "      numCpuCores = 8,\n   },\n   quickStats = (vim.host.Summary.QuickStats) {\n"
    "      overallCpuUsage = 4000,\n      overallMemoryUsage = 16384,\n   },\n}\n";

const QByteArray GetAllVms =
    "Vmid      Name                        File                          Guest OS       Version   Annotation\n"
    "3      web01                 [datastore1] web01/web01.vmx      ubuntu64Guest   vmx-19\n"
    "7      db01                  [datastore1] db/db.vmx            debian11_64Guest vmx-19\n";

QByteArray VmSummary(const char* name, const char* state, int memoryMb)
{
    return QByteArray("Listsummary:\n(vim.vm.Summary) {\n   runtime = (vim.vm.RuntimeInfo) {\n      powerState = \"") +
           state + "\",\n   },\n   config = (vim.vm.Summary.ConfigSummary) {\n      name = \"" + name +
           "\",\n      memorySizeMB = " + QByteArray::number(memoryMb) + ",\n      numCpu = 1,\n   },\n}\n";
}

// esxcli answering each command it is asked by the host's reads.
const char* const Esxcli = R"SH(#!/bin/sh
case "$*" in
"system stats uptime get") echo 7200000000 ;;
*"storage filesystem list")
  echo "Mount Point,Volume Name,UUID,Mounted,Type,Size,Free,"
  echo "/vmfs/volumes/a,datastore1,a,true,VMFS-6,1000,400,"
  echo "/vmfs/volumes/b,archive,b,true,VMFS-6,0,0," ;;
"network nic list")
  echo "Name    PCI Device    Driver  Admin Status  Link Status  Speed  Duplex  MAC Address         MTU  Description"
  echo "------  ------------  ------  ------------  -----------  -----  ------  -----------------  ----  -----------"
  echo "vmnic0  0000:02:00.0  igbn    Up            Up            1000  Full    00:50:56:01:02:03  1500  Intel"
  echo "vmnic1  0000:02:00.1  igbn    Up            Down             0          00:50:56:01:02:04  1500  Intel" ;;
"network vswitch standard list")
  echo "vSwitch0"
  echo "   Name: vSwitch0"
  echo "   MTU: 1500"
  echo "   Uplinks: vmnic0, vmnic1"
  echo "   Portgroups: VM Network, Management Network" ;;
"network vswitch standard portgroup list")
  echo "Name                Virtual Switch   Active Clients  VLAN ID"
  echo "------------------  ---------------  --------------  -------"
  echo "Management Network  vSwitch0                      1        0" ;;
"network ip interface list")
  echo "vmk0"
  echo "   Name: vmk0"
  echo "   MAC Address: 00:50:56:6a:0b:0c"
  echo "   Portset: vSwitch0"
  echo "   Portgroup: Management Network" ;;
"network ip interface ipv4 get")
  echo "Name  IPv4 Address   IPv4 Netmask   IPv4 Broadcast  Address Type  Gateway      DHCP DNS"
  echo "----  -------------  -------------  --------------  ------------  -----------  --------"
  echo "vmk0  192.168.10.20  255.255.255.0  192.168.10.255  STATIC        192.168.10.1    false" ;;
*) exit 127 ;;
esac
)SH";

EsxiSectionsViewModel* Esxi(EndpointDetailViewModel* page) { return static_cast<EsxiSectionsViewModel*>(page->Body()); }

// A host service whose reads wait at a gate.
class HeldEsxi final : public Core::Esxi::IEsxiSshService {
public:
    Tests::Gate Held;
    template<typename T>
    Core::Monitoring::PollTask<T> Answer(Core::Endpoints::EndpointConfig endpoint, Core::Async::CancellationToken token)
    {
        co_await Held.PassAsync(token);
        co_return Core::Monitoring::EndpointPollResult<T>::Success(endpoint, T{}, QDateTime::currentDateTimeUtc());
    }
    Core::Monitoring::PollTask<Core::Esxi::EsxiHostStats> GetHostStatsAsync(Core::Endpoints::EndpointConfig e,
                                                                            Core::Async::CancellationToken t) override
    {
        return Answer<Core::Esxi::EsxiHostStats>(std::move(e), std::move(t));
    }
    Core::Monitoring::PollTask<QList<Core::Esxi::EsxiDatastoreSummary>> GetDatastoresAsync(
        Core::Endpoints::EndpointConfig e, Core::Async::CancellationToken t) override
    {
        return Answer<QList<Core::Esxi::EsxiDatastoreSummary>>(std::move(e), std::move(t));
    }
    Core::Monitoring::PollTask<QList<Core::Esxi::EsxiGuestSummary>> GetGuestsAsync(
        Core::Endpoints::EndpointConfig e, Core::Async::CancellationToken t) override
    {
        return Answer<QList<Core::Esxi::EsxiGuestSummary>>(std::move(e), std::move(t));
    }
    Core::Monitoring::PollTask<Core::Esxi::EsxiNetworkingSummary> GetNetworkingAsync(
        Core::Endpoints::EndpointConfig e, Core::Async::CancellationToken t) override
    {
        return Answer<Core::Esxi::EsxiNetworkingSummary>(std::move(e), std::move(t));
    }
    Core::Monitoring::PollTask<Core::Esxi::EsxiVmHardwareSummary> GetVmHardwareAsync(
        Core::Endpoints::EndpointConfig e, std::int32_t, Core::Async::CancellationToken t) override
    {
        return Answer<Core::Esxi::EsxiVmHardwareSummary>(std::move(e), std::move(t));
    }
    Core::Monitoring::PollTask<QString> PerformGuestActionAsync(Core::Endpoints::EndpointConfig e, std::int32_t,
                                                                Core::Esxi::EsxiGuestAction,
                                                                Core::Async::CancellationToken t) override
    {
        return Answer<QString>(std::move(e), std::move(t));
    }
    Core::Monitoring::PollTask<QString> PerformHostActionAsync(Core::Endpoints::EndpointConfig e,
                                                               Core::Host::HostPowerAction,
                                                               Core::Async::CancellationToken t) override
    {
        return Answer<QString>(std::move(e), std::move(t));
    }
};

} // namespace

// The host card, datastores, networking and machines of a host read over
// SSH; a tap opens a machine's page. When the host's figures cannot be read
// (a failing command, then a changed host key) the status line says so, the
// card hides and every list keeps what it showed; a failing networking read
// with figures empties the three networking lists alone.
TEST(EsxiDetailTest, HostOverSshAndItsFailures)
{
    TOLLGARD_REQUIRE_SSHD();
    Tests::SshdFixture::Options options;
    options.FakeToolsFirstInPath = true;
    auto sshd = Tests::SshdFixture::Start(options);
    ASSERT_TRUE(sshd);
    const QString esxcli = sshd->WriteTool(QStringLiteral("esxcli"), QString::fromLatin1(Esxcli));
    ScriptedTool vimCmd(*sshd, QStringLiteral("vim-cmd"));
    vimCmd.SetAnswer(QStringLiteral("hostsvc/hostsummary"), {HostSummary});
    vimCmd.SetAnswer(QStringLiteral("vmsvc/getallvms"), {GetAllVms});
    // Both machines answer the same summary: a running one.
    vimCmd.SetAnswer(QStringLiteral("vmsvc/get.summary"), {VmSummary("web01", "poweredOn", 2048)});

    Tests::SshTestBed ssh;
    Core::Esxi::EsxiSshService service(ssh.Connector);
    Tests::DetailHarness app;
    app.bodyFactory = [&service](DetailPage& page) -> std::unique_ptr<DetailBody> {
        return std::make_unique<EsxiSectionsViewModel>(page, service);
    };
    WaitFor(app.services.Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    auto endpoint = ssh.PasswordEndpoint(*sshd);
    endpoint.Type = EndpointType::Esxi;
    endpoint.AutoRefreshEnabled = false;
    WaitFor(ssh.Stores.HostKeys.SaveFingerprintAsync(endpoint.Id, sshd->HostKeyFingerprint()));
    auto* page = app.Open(endpoint);
    bool loaded = false;
    for (int i = 0; i < 4 && !loaded; ++i) {
        loaded = Eventually([&] { return !page->Loading(); });
    }
    ASSERT_TRUE(loaded);
    auto* esxi = Esxi(page);
    ASSERT_EQ(page->StatusText(), QString());
    EXPECT_EQ(esxi->CpuModelText(), QStringLiteral("Xeon <Gold>"));
    EXPECT_DOUBLE_EQ(esxi->CpuPercent(), 25);
    EXPECT_DOUBLE_EQ(esxi->MemoryPercent(), 25);
    EXPECT_EQ(esxi->UptimeText(), QStringLiteral("Up 2h 0 min"));
    ASSERT_EQ(esxi->Datastores()->Count(), 2);
    EXPECT_EQ(esxi->Datastores()->Rows().at(0).value(QStringLiteral("fraction")).toDouble(), 0.6);
    EXPECT_EQ(esxi->Datastores()->Rows().at(1).value(QStringLiteral("fraction")).toDouble(), 0);
    EXPECT_FALSE(esxi->DatastoresEmpty());
    EXPECT_EQ(esxi->VSwitches()->Count(), 1);
    ASSERT_EQ(esxi->Nics()->Count(), 2);
    EXPECT_EQ(esxi->Nics()->Rows().at(1).value(QStringLiteral("stateTone")).toInt(), static_cast<int>(Tone::Neutral));
    ASSERT_EQ(esxi->VmkernelAdapters()->Count(), 1);
    EXPECT_EQ(esxi->VmkernelAdapters()->Rows().at(0).value(QStringLiteral("ipText")), QStringLiteral("192.168.10.20"));
    EXPECT_FALSE(esxi->NetworkingEmpty());
    ASSERT_EQ(esxi->GuestRows().size(), 2);
    EXPECT_EQ(esxi->GuestRows().at(1).VmId, 7);
    EXPECT_EQ(esxi->GuestRows().at(0).StateTone, Tone::Success);
    esxi->openGuest(1);
    EXPECT_EQ(app.routes.Taken, QStringList{"esxiVm/7:" + endpoint.DisplayName});

    // Networking fails, the figures do not: the three lists empty together.
    vimCmd.SetAnswer(QStringLiteral("vmsvc/get.summary"), {VmSummary("web01", "poweredOff", 2048)});
    QFile::rename(esxcli, esxcli + QStringLiteral(".real"));
    sshd->WriteTool(
        QStringLiteral("esxcli"),
        QStringLiteral("#!/bin/sh\ncase \"$1\" in network) echo down >&2; exit 1 ;; esac\nexec %1.real \"$@\"\n")
            .arg(esxcli));
    WaitFor(page->PollAsync());
    EXPECT_EQ(page->StatusText(), QString());
    EXPECT_EQ(esxi->VSwitches()->Count(), 0);
    EXPECT_EQ(esxi->Nics()->Count(), 0);
    EXPECT_EQ(esxi->VmkernelAdapters()->Count(), 0);
    EXPECT_TRUE(esxi->NetworkingEmpty());
    EXPECT_EQ(esxi->Datastores()->Count(), 2);
    EXPECT_EQ(esxi->GuestRows().at(0).StateTone, Tone::Neutral);

    // The figures fail: a message, and the card hides rather than showing
    // the last figures as if current; the lists stay as they were.
    EXPECT_TRUE(esxi->OverviewVisible());
    vimCmd.SetAnswer(QStringLiteral("hostsvc/hostsummary"), {{}, "vim-cmd: hostd is not responding\n", 1});
    WaitFor(page->PollAsync());
    EXPECT_TRUE(page->StatusText().contains(QStringLiteral("hostd is not responding")))
        << page->StatusText().toStdString();
    EXPECT_EQ(page->StatusTone(), Tone::Danger);
    EXPECT_FALSE(esxi->OverviewVisible());
    EXPECT_EQ(esxi->Datastores()->Count(), 2);
    EXPECT_EQ(esxi->GuestRows().size(), 2);

    // Figures again: the card is back with them.
    vimCmd.SetAnswer(QStringLiteral("hostsvc/hostsummary"), {HostSummary});
    WaitFor(page->PollAsync());
    EXPECT_TRUE(esxi->OverviewVisible());
    EXPECT_DOUBLE_EQ(esxi->CpuPercent(), 25);

    // A changed host key: the identity message, in the warning tone.
    sshd->RestartWithNewHostKey();
    WaitFor(page->PollAsync());
    EXPECT_TRUE(page->StatusText().contains(QStringLiteral("The host's identity differs from the one you confirmed.")))
        << page->StatusText().toStdString();
    EXPECT_EQ(page->StatusTone(), Tone::Warning);
    EXPECT_FALSE(esxi->OverviewVisible());
    EXPECT_EQ(esxi->GuestRows().size(), 2);

    // A host that cannot be signed in to (no credential chosen): the reason,
    // and no card with empty gauges.
    auto unsigned_ = endpoint;
    unsigned_.Id = QUuid::createUuid();
    unsigned_.Auth.CredentialId.reset();
    auto* signIn = app.Open(unsigned_);
    ASSERT_TRUE(Eventually([&] { return !signIn->Loading(); }));
    EXPECT_TRUE(signIn->StatusText().contains(QStringLiteral("no SSH credential is selected")))
        << signIn->StatusText().toStdString();
    EXPECT_FALSE(Esxi(signIn)->OverviewVisible());
}

TEST(EsxiDetailTest, ClosingMidwayLeavesNothingBehind)
{
    HeldEsxi held;
    held.Held.Closed = true;
    Tests::DetailHarness app;
    app.geolocation.Held.Closed = true;
    app.bodyFactory = [&held](DetailPage& page) -> std::unique_ptr<DetailBody> {
        return std::make_unique<EsxiSectionsViewModel>(page, held);
    };
    auto endpoint = Core::Endpoints::EndpointConfig::Create(EndpointType::Esxi, QStringLiteral("esx"),
                                                            QStringLiteral("esx.lan"), {});
    endpoint.AutoRefreshEnabled = false;
    auto* page = app.Open(endpoint);
    ASSERT_TRUE(Eventually([&] { return held.Held.Waiting() == 4; }));
    EXPECT_TRUE(Tests::ClosePageMidway(*app.navigator, page, [&] {
        held.Held.Open();
        app.geolocation.Held.Open();
    }));
}
