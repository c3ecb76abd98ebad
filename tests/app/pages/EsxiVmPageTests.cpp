#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/esxi/EsxiVmRows.h"
#include "app/pages/esxi/EsxiVmViewModel.h"
#include "core/async/WaitFor.h"
#include "core/esxi/EsxiDemoData.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/BlankPage.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingRoutes.h"
#include "core/docker/DockerSshService.h"
#include "core/ssh/HostKeyVerificationService.h"
#include "core/storage/SecureStorageListStores.h"
#include "tests/support/SshTestBed.h"

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Controls::UsageSample;
using App::Pages::EsxiVmViewModel;
using App::Theme::Tone;
using Core::Esxi::EsxiGuestAction;
using Core::Esxi::EsxiGuestSummary;
using Core::Esxi::EsxiHostStats;
using Core::Esxi::EsxiVmHardwareSummary;
using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointConfig;
using Core::Monitoring::ConnectivityState;
using Core::Monitoring::EndpointPollResult;
using Core::Tls::TlsProbeResult;
using Tests::Eventually;
using Tests::Gate;
namespace Rows = App::Pages::EsxiVmRows;

namespace {
QString Str(const char* key, const QVariantList& arguments = {}) { return App::Localization::Text(key, arguments); }
} // namespace

namespace {

const QString On = QString::fromLatin1(Core::Esxi::EsxiDemoData::PoweredOnState);
const QString Off = QString::fromLatin1(Core::Esxi::EsxiDemoData::PoweredOffState);

template<typename T>
EndpointPollResult<T> Ok(T data)
{
    return EndpointPollResult<T>::Success({}, std::move(data), QDateTime::currentDateTimeUtc());
}

template<typename T>
EndpointPollResult<T> Refused(QString message, ConnectivityState state = ConnectivityState::Unreachable)
{
    return EndpointPollResult<T>::Failed(
        {}, QDateTime::currentDateTimeUtc(),
        Core::Failure((state == ConnectivityState::TrustMismatch ? Core::FailureKind::IdentityChanged
                                                                 : Core::FailureKind::Unreachable),
                      std::move(message)));
}

EsxiGuestSummary Vm(QString state = On, QString name = QStringLiteral("web01"))
{
    // 2 vCPU using 2,500 MHz; 1 of 4 GB used; up a day and an hour.
    return {7, std::move(name), std::move(state), 2500, 1024, 4096, 90000, 2};
}

// The host of the CPU table: 20,000 MHz over 8 cores, 2,500 MHz a core.
EsxiHostStats Host() { return {4000, 20000, 0, 0, 0, std::nullopt, 8}; }

// An ESXi host that answers what the test sets, holds callers at gates and
// keeps what it was asked.
class FakeEsxi final : public Core::Esxi::IEsxiSshService {
public:
    EndpointPollResult<QList<EsxiGuestSummary>> Guests = Ok(QList<EsxiGuestSummary>{Vm()});
    EndpointPollResult<EsxiHostStats> Stats = Ok(Host());
    EndpointPollResult<EsxiVmHardwareSummary> Hardware = Ok(Core::Esxi::EsxiDemoData::VmHardware(14));
    EndpointPollResult<QString> ActionResult = Ok(QString());
    Gate Polls;
    Gate Loads;
    Gate Acts;
    QStringList Calls;

    Core::Monitoring::PollTask<EsxiHostStats> GetHostStatsAsync(EndpointConfig,
                                                                Core::Async::CancellationToken token) override
    {
        Calls.append(QStringLiteral("stats"));
        co_await Polls.PassAsync(token);
        auto answer = Stats;
        co_return answer;
    }
    Core::Monitoring::PollTask<QList<Core::Esxi::EsxiDatastoreSummary>> GetDatastoresAsync(
        EndpointConfig, Core::Async::CancellationToken) override
    {
        co_return Refused<QList<Core::Esxi::EsxiDatastoreSummary>>(QStringLiteral("not asked"));
    }
    Core::Monitoring::PollTask<QList<EsxiGuestSummary>> GetGuestsAsync(EndpointConfig,
                                                                       Core::Async::CancellationToken token) override
    {
        Calls.append(QStringLiteral("guests"));
        co_await Polls.PassAsync(token);
        auto answer = Guests;
        co_return answer;
    }
    Core::Monitoring::PollTask<Core::Esxi::EsxiNetworkingSummary> GetNetworkingAsync(
        EndpointConfig, Core::Async::CancellationToken) override
    {
        co_return Refused<Core::Esxi::EsxiNetworkingSummary>(QStringLiteral("not asked"));
    }
    Core::Monitoring::PollTask<EsxiVmHardwareSummary> GetVmHardwareAsync(EndpointConfig, std::int32_t vmId,
                                                                         Core::Async::CancellationToken token) override
    {
        Calls.append(QStringLiteral("hardware:%1").arg(vmId));
        co_await Loads.PassAsync(token);
        auto answer = Hardware;
        co_return answer;
    }
    Core::Monitoring::PollTask<QString> PerformGuestActionAsync(EndpointConfig, std::int32_t vmId,
                                                                EsxiGuestAction action,
                                                                Core::Async::CancellationToken token) override
    {
        Calls.append(QStringLiteral("action:%1:%2").arg(static_cast<int>(action)).arg(vmId));
        co_await Acts.PassAsync(token);
        auto answer = ActionResult;
        co_return answer;
    }
    Core::Monitoring::PollTask<QString> PerformHostActionAsync(EndpointConfig, Core::Host::HostPowerAction,
                                                               Core::Async::CancellationToken) override
    {
        co_return Refused<QString>(QStringLiteral("not asked"));
    }

    int Count(const QString& call) const { return static_cast<int>(Calls.count(call)); }
};

// Probes answer what the test sets, held at a gate.
class FakeTickets final : public Core::Esxi::IEsxiConsoleTicketService {
public:
    TlsProbeResult Probe{QStringLiteral("SHA256:presented")};
    Gate Probes;
    QStringList Probed;

    QCoro::Task<TlsProbeResult> ProbeCertificateAsync(QString host, Core::Async::CancellationToken token) override
    {
        Probed.append(host);
        co_await Probes.PassAsync(token);
        auto answer = Probe;
        co_return answer;
    }
    QCoro::Task<Core::Esxi::EsxiWebMksTicketResult> AcquireWebMksTicketAsync(EndpointConfig, std::int32_t, QString,
                                                                             Core::Async::CancellationToken) override
    {
        co_return Core::Fail(Core::Failure(Core::FailureKind::HostError, QStringLiteral("not asked")));
    }
};

constexpr std::chrono::milliseconds Settle{40};

EndpointConfig IdentityHost(QString url = QStringLiteral("https://esx01.lan:8443/"))
{
    EndpointConfig host;
    host.Id = QUuid::createUuid();
    host.DisplayName = QStringLiteral("esx01");
    host.Type = Core::Endpoints::EndpointType::Esxi;
    host.Url = std::move(url);
    host.Auth.Method = AuthMethod::Identity;
    host.Auth.CredentialId = QUuid::createUuid();
    return host;
}

// The page on a navigator with a blank root, shown.
struct Bed {
    FakeEsxi Esxi;
    FakeTickets Tickets;
    Tests::SshTestBed Ssh;
    Tests::TestStores& Stores = Ssh.Stores;
    Core::Storage::SecureStorageEsxiGuestDockerConfigStore GuestConfigs{Stores.Storage};
    Core::Docker::DockerSshService Docker{Ssh.Connector};
    Core::Ssh::HostKeyVerificationService Probe;
    App::Framework::DialogService Dialogs;
    Tests::RecordingRoutes Routes;
    EndpointConfig Endpoint = IdentityHost();
    std::unique_ptr<App::Framework::Navigator> Navigator;
    EsxiVmViewModel* Page = nullptr;

    void Open()
    {
        std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
        roots.push_back(std::make_unique<Tests::BlankPage>());
        Navigator = std::make_unique<App::Framework::Navigator>(std::move(roots));
        Page = static_cast<EsxiVmViewModel*>(
            Navigator->Push(std::make_unique<EsxiVmViewModel>(Endpoint, 7, QStringLiteral("web01"),
                                                              EsxiVmViewModel::Services{Esxi,
                                                                                        Tickets,
                                                                                        Stores.Trust,
                                                                                        Dialogs,
                                                                                        Routes,
                                                                                        GuestConfigs,
                                                                                        Stores.Credentials,
                                                                                        Stores.HostKeys,
                                                                                        Probe,
                                                                                        Docker,
                                                                                        {}},
                                                              Settle)));
        Navigator->SetWindowShown(true);
    }
    bool Idle() const { return Page->PendingWork() == 0; }
    ~Bed()
    {
        Navigator.reset();
        Tests::Wait(std::chrono::milliseconds(20));
    }
};

} // namespace

// The usage sample of one poll: CPU against the machine's share of the host
// (per-core clock times its virtual CPUs), memory against what is configured,
// both clamped, and nothing while the machine does not run.
TEST(EsxiVmUsageTest, CpuAndMemoryPercentages)
{
    auto vm = [](double mhz, int32_t cpus, int64_t usedMb, int64_t configuredMb, QString state = On) {
        return EsxiGuestSummary{7, QStringLiteral("web01"), state, mhz, usedMb, configuredMb, 60, cpus};
    };
    EsxiHostStats noCores = Host();
    noCores.CpuCoreCount = 0;
    EsxiHostStats noClock = Host();
    noClock.CpuTotalMhz = 0;
    const struct {
        const char* Name;
        EsxiGuestSummary Vm;
        std::optional<EsxiHostStats> Host;
        UsageSample Expected;
    } cases[] = {
        {"half its share", vm(2500, 2, 1024, 4096), Host(), {50, 25}},
        {"above its share", vm(6000, 2, 4096, 4096), Host(), {100, 100}},
        {"no virtual CPUs", vm(2500, 0, 1024, 4096), Host(), {0, 25}},
        {"no host figures", vm(2500, 2, 1024, 4096), std::nullopt, {0, 25}},
        {"a host without cores", vm(2500, 2, 1024, 4096), noCores, {0, 25}},
        {"a host without a clock", vm(2500, 2, 1024, 4096), noClock, {0, 25}},
        {"no memory configured", vm(2500, 2, 1024, 0), Host(), {50, 0}},
        {"more memory used than configured", vm(0, 2, 8192, 4096), Host(), {0, 100}},
        {"stopped", vm(2500, 2, 1024, 4096, Off), Host(), {0, 0}},
        {"suspended", vm(2500, 2, 1024, 4096, QStringLiteral("suspended")), Host(), {0, 0}},
        {"another letter case is not running", vm(2500, 2, 1024, 4096, QStringLiteral("poweredon")), Host(), {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rows::UsageOf(c.Vm, c.Host), c.Expected) << c.Name;
    }
}

// Tools names, device rows: known install types by name, anything else as
// the host wrote it; a drive without a medium, an empty path still through
// the medium text; connected and disconnected tones.
TEST(EsxiVmRowsTest, ToolsNamesAndDeviceRows)
{
    EXPECT_EQ(Rows::FriendlyToolsType(QStringLiteral("guestToolsTypeOpenVMTools")), QStringLiteral("open-vm-tools"));
    EXPECT_EQ(Rows::FriendlyToolsType(QStringLiteral("guestToolsTypeMSI")), QStringLiteral("Windows installer"));
    EXPECT_EQ(Rows::FriendlyToolsType(QStringLiteral("guestToolsTypeOpenVmTools")),
              QStringLiteral("guestToolsTypeOpenVmTools"));
    EXPECT_EQ(Rows::FriendlyToolsType(QStringLiteral("<b>x</b>")), QStringLiteral("<b>x</b>"));

    const auto disk = Rows::DiskRowViewModel::From({QStringLiteral("Hard disk 1"), 0, std::nullopt});
    EXPECT_EQ(disk.SizeText, QStringLiteral("0.0 MB"));
    const auto adapter =
        Rows::NetworkAdapterRowViewModel::From({QStringLiteral("Network adapter 1"), QStringLiteral("VM Network"),
                                                QStringLiteral("00:0c:29:00:00:01"), false});
    EXPECT_EQ(adapter.StateText, QStringLiteral("Disconnected"));
    EXPECT_EQ(adapter.StateTone, Tone::Neutral);
    EXPECT_EQ(adapter.PortGroup, QStringLiteral("VM Network"));
    const auto empty = Rows::CdromRowViewModel::From({QStringLiteral("CD/DVD drive 1"), std::nullopt, true});
    EXPECT_EQ(empty.MediaText, QStringLiteral("No medium"));
    EXPECT_EQ(empty.StateTone, Tone::Success);
    EXPECT_EQ(Rows::CdromRowViewModel::From({QStringLiteral("CD/DVD drive 1"), QString(), true}).MediaText,
              QStringLiteral("Medium: "));
}

// One poll: the machine by its id, its state and figures, the buttons by
// its state and a sample for the chart; or, when the host cannot be read or
// does not list it, a message in place of the sections, in its tone.
TEST(EsxiVmPageTest, APollShowsTheMachineOrWhyNot)
{
    Bed bed;
    bed.Esxi.Guests = Ok(QList<EsxiGuestSummary>{Vm(On, QStringLiteral("other")), Vm(Off)});
    bed.Esxi.Guests.Data[0].VmId = 70;
    bed.Open();
    auto& page = *bed.Page;
    ASSERT_TRUE(Eventually([&] { return bed.Idle() && !page.StateText().isEmpty(); }));
    EXPECT_TRUE(page.ObjectShown());
    EXPECT_EQ(page.Title(), QStringLiteral("7 \u00b7 web01"));
    EXPECT_EQ(page.StateText(), QStringLiteral("Powered off"));
    EXPECT_EQ(page.StateTone(), static_cast<int>(Tone::Neutral));
    EXPECT_EQ(page.CpuText(), QStringLiteral("\u2014"));
    EXPECT_EQ(page.MemoryText(), QStringLiteral("4.0 GB"));
    EXPECT_EQ(page.UptimeText(), QStringLiteral("\u2014"));
    EXPECT_TRUE(page.Actions()->StartEnabled());
    EXPECT_FALSE(page.Actions()->StopEnabled());
    EXPECT_EQ(page.UsageSamples(), (QList<UsageSample>{{0, 0}}));
    EXPECT_TRUE(page.Collecting());

    // Running, under a name the host changed: the title follows it.
    bed.Esxi.Guests = Ok(QList<EsxiGuestSummary>{Vm(On, QStringLiteral("web01-new"))});
    Core::Async::WaitFor(page.PollAsync());
    EXPECT_EQ(page.Title(), QStringLiteral("7 \u00b7 web01-new"));
    EXPECT_EQ(page.VmName(), QStringLiteral("web01-new"));
    EXPECT_EQ(page.StateText(), QStringLiteral("Running"));
    EXPECT_EQ(page.StateTone(), static_cast<int>(Tone::Success));
    EXPECT_EQ(page.CpuText(), QStringLiteral("2500 MHz"));
    EXPECT_FALSE(page.UptimeText().contains(QStringLiteral("\u2014")));
    EXPECT_FALSE(page.Actions()->StartEnabled());
    EXPECT_TRUE(page.Actions()->StopEnabled());
    EXPECT_EQ(page.UsageSamples().last(), (UsageSample{50, 25}));
    EXPECT_FALSE(page.Collecting());

    // A third state is not running, and says which it is.
    bed.Esxi.Guests = Ok(QList<EsxiGuestSummary>{Vm(QStringLiteral("suspended"))});
    Core::Async::WaitFor(page.PollAsync());
    EXPECT_EQ(page.StateText(), QStringLiteral("Other (suspended)"));
    EXPECT_TRUE(page.Actions()->StartEnabled());

    const struct {
        const char* Name;
        EndpointPollResult<QList<EsxiGuestSummary>> Guests;
        QString Text;
        Tone Tone;
    } failures[] = {
        {"gone", Ok(QList<EsxiGuestSummary>{Vm(On, QStringLiteral("web01"))}), {}, Tone::Neutral},
        {"unreachable", Refused<QList<EsxiGuestSummary>>(QStringLiteral("connection refused")),
         QStringLiteral("connection refused"), Tone::Danger},
        {"host key changed",
         Refused<QList<EsxiGuestSummary>>(QStringLiteral("host key changed"), ConnectivityState::TrustMismatch),
         QStringLiteral("host key changed"), Tone::Warning},
    };
    const qsizetype samples = page.UsageSamples().size();
    for (auto c : failures) {
        SCOPED_TRACE(c.Name);
        if (c.Tone == Tone::Neutral) {
            c.Guests.Data[0].VmId = 8;
            c.Text = QStringLiteral("The host does not list this virtual machine.");
        }
        bed.Esxi.Guests = c.Guests;
        Core::Async::WaitFor(page.PollAsync());
        EXPECT_FALSE(page.ObjectShown());
        EXPECT_TRUE(page.StatusText().contains(c.Text)) << page.StatusText().toStdString();
        EXPECT_EQ(page.StatusTone(), c.Tone);
        EXPECT_EQ(page.UsageSamples().size(), samples);
    }
    // The next poll that finds it brings the sections back.
    bed.Esxi.Guests = Ok(QList<EsxiGuestSummary>{Vm()});
    Core::Async::WaitFor(page.PollAsync());
    EXPECT_TRUE(page.ObjectShown());
    EXPECT_EQ(page.StatusText(), QString());
}

// The chart keeps the last sixty samples; a failed host poll still adds a
// sample, with no CPU share.
TEST(EsxiVmPageTest, TheHistoryKeepsSixtySamples)
{
    Bed bed;
    bed.Open();
    auto& page = *bed.Page;
    ASSERT_TRUE(Eventually([&] { return bed.Idle() && page.UsageSamples().size() == 1; }));
    bed.Esxi.Stats = Refused<EsxiHostStats>(QStringLiteral("esxcli failed"));
    Core::Async::WaitFor(page.PollAsync());
    EXPECT_EQ(page.UsageSamples().last(), (UsageSample{0, 25}));
    EXPECT_TRUE(page.StatusText().isEmpty());
    bed.Esxi.Stats = Ok(Host());
    for (int i = 0; i < 60; ++i) {
        bed.Esxi.Guests.Data[0].CpuUsageMhz = i;
        Core::Async::WaitFor(page.PollAsync());
    }
    ASSERT_EQ(page.UsageSamples().size(), EsxiVmViewModel::MaxUsageSamples);
    EXPECT_DOUBLE_EQ(page.UsageSamples().first().CpuPercent, 0.0);
    EXPECT_DOUBLE_EQ(page.UsageSamples().last().CpuPercent, 59.0 / 5000 * 100);
    EXPECT_EQ(page.UsageSamplesForChart().size(), EsxiVmViewModel::MaxUsageSamples);
}

// The hardware is read on each appearing, not on a refresh: texts with their
// placeholders, the optional path and notes, and the three device lists.
TEST(EsxiVmPageTest, HardwareIsReadOnAppearing)
{
    Bed bed;
    EsxiVmHardwareSummary hardware;
    hardware.GuestFullName = QStringLiteral("Debian GNU/Linux 12 (64-bit)");
    hardware.ToolsInstallType = QStringLiteral("guestToolsTypeOpenVMTools");
    hardware.ToolsVersion = QStringLiteral("12352");
    hardware.NumCpu = 4;
    hardware.MemoryMb = 4096;
    hardware.VideoMemoryKB = 16384;
    hardware.VmPathName = QStringLiteral(" ");
    hardware.Notes = QStringLiteral(" \n ");
    hardware.Disks = {{QStringLiteral("Hard disk 1"), 64LL << 30, std::nullopt}};
    hardware.NetworkAdapters = {{QStringLiteral("Network adapter 1"), QStringLiteral("VM Network"), {}, true},
                                {QStringLiteral("Network adapter 2"), QStringLiteral("DMZ"), {}, false}};
    bed.Esxi.Hardware = Ok(hardware);
    bed.Open();
    auto& page = *bed.Page;
    ASSERT_TRUE(Eventually([&] { return bed.Idle() && !page.GuestOsText().isEmpty(); }));
    EXPECT_EQ(page.GuestOsText(), QStringLiteral("Debian GNU/Linux 12 (64-bit)"));
    EXPECT_EQ(page.ToolsText(), QStringLiteral("open-vm-tools, version 12352"));
    EXPECT_EQ(page.VcpuText(), QStringLiteral("4 vCPU"));
    EXPECT_EQ(page.ConfiguredMemoryText(), QStringLiteral("4.0 GB"));
    EXPECT_EQ(page.VideoMemoryText(), QStringLiteral("16.0 MB"));
    EXPECT_TRUE(page.VmPathShown());
    EXPECT_FALSE(page.NotesShown());
    EXPECT_EQ(page.Disks()->Count(), 1);
    EXPECT_EQ(page.NetworkAdapters()->Rows().at(1).value(QStringLiteral("stateTone")).toInt(),
              static_cast<int>(Tone::Neutral));
    EXPECT_EQ(page.CdromDrives()->Count(), 0);

    // Refresh polls the state only.
    Core::Async::WaitFor(page.PollAsync());
    EXPECT_EQ(bed.Esxi.Count(QStringLiteral("hardware:7")), 1);

    // Appearing again reads it again; missing values show placeholders, and
    // a version without an install type is not shown.
    EsxiVmHardwareSummary bare;
    bare.ToolsVersion = QStringLiteral("12352");
    bare.Notes = QStringLiteral("web front end");
    bed.Esxi.Hardware = Ok(bare);
    bed.Navigator->SetWindowShown(false);
    bed.Navigator->SetWindowShown(true);
    ASSERT_TRUE(Eventually([&] { return bed.Idle() && bed.Esxi.Count(QStringLiteral("hardware:7")) == 2; }));
    for (const auto& text :
         {page.GuestOsText(), page.ToolsText(), page.VcpuText(), page.ConfiguredMemoryText(), page.VideoMemoryText()}) {
        EXPECT_EQ(text, QStringLiteral("\u2014"));
    }
    EXPECT_FALSE(page.VmPathShown());
    EXPECT_TRUE(page.NotesShown());
    EXPECT_EQ(page.Disks()->Count(), 0);
    bare.ToolsInstallType = QStringLiteral("guestToolsTypeTar");
    bare.ToolsVersion = std::nullopt;
    bed.Esxi.Hardware = Ok(bare);
    Core::Async::WaitFor(page.LoadHardwareAsync());
    EXPECT_EQ(page.ToolsText(), QStringLiteral("Tar installer"));

    // A failed read leaves what was shown.
    bed.Esxi.Hardware = Refused<EsxiVmHardwareSummary>(QStringLiteral("vim-cmd failed"));
    Core::Async::WaitFor(page.LoadHardwareAsync());
    EXPECT_EQ(page.ToolsText(), QStringLiteral("Tar installer"));
    EXPECT_TRUE(page.StatusText().isEmpty());
}

// Start runs at once; stop and reboot ask first (declining sends nothing).
// While an action runs the four buttons stay disabled, whatever a poll
// finds; its outcome stays under them and the page polls after the settle
// delay, which sets the buttons again.
TEST(EsxiVmPageTest, PowerActionsAskReportAndPollAgain)
{
    Bed bed;
    bed.Esxi.Guests = Ok(QList<EsxiGuestSummary>{Vm(Off)});
    bed.Open();
    auto& page = *bed.Page;
    auto& actions = *page.Actions();
    ASSERT_TRUE(Eventually([&] { return bed.Idle() && actions.StartEnabled(); }));
    bed.Esxi.Calls.clear();

    bed.Esxi.Acts.Closed = true;
    page.start();
    ASSERT_TRUE(Eventually([&] { return bed.Esxi.Acts.Waiting() == 1; }));
    EXPECT_FALSE(bed.Dialogs.IsOpen());
    EXPECT_TRUE(actions.Running());
    EXPECT_EQ(actions.StatusTone(), Tone::Neutral);
    Core::Async::WaitFor(page.PollAsync());
    EXPECT_FALSE(actions.StartEnabled() || actions.StopEnabled());
    bed.Esxi.Guests = Ok(QList<EsxiGuestSummary>{Vm(On)});
    bed.Esxi.Acts.Open();
    ASSERT_TRUE(Eventually([&] { return bed.Idle(); }));
    EXPECT_EQ(actions.StatusText(), QStringLiteral("Start succeeded."));
    EXPECT_EQ(actions.StatusTone(), Tone::Success);
    EXPECT_TRUE(actions.StopEnabled());
    EXPECT_EQ(bed.Esxi.Calls, (QStringList{"action:0:7", "guests", "stats", "guests", "stats"}));

    const struct {
        const char* Name;
        void (EsxiVmViewModel::*Click)();
        int Action;
        QString Title;
    } asked[] = {{"stop", &EsxiVmViewModel::stop, 2, QStringLiteral("Stop %1?").arg(page.Title())},
                 {"reboot", &EsxiVmViewModel::reboot, 3, QStringLiteral("Reboot %1?").arg(page.Title())}};
    for (const auto& c : asked) {
        SCOPED_TRACE(c.Name);
        bed.Esxi.Calls.clear();
        const QString lastOutcome = actions.StatusText();
        (page.*c.Click)();
        ASSERT_TRUE(Eventually([&] { return bed.Dialogs.IsOpen(); }));
        EXPECT_EQ(bed.Dialogs.Title(), c.Title);
        EXPECT_TRUE(bed.Dialogs.IsDestructive());
        bed.Dialogs.answer(false);
        ASSERT_TRUE(Eventually([&] { return bed.Idle(); }));
        EXPECT_TRUE(bed.Esxi.Calls.isEmpty());
        EXPECT_EQ(actions.StatusText(), lastOutcome);

        bed.Esxi.ActionResult = Refused<QString>(QStringLiteral("vim.fault.InvalidPowerState"));
        (page.*c.Click)();
        ASSERT_TRUE(Eventually([&] { return bed.Dialogs.IsOpen(); }));
        bed.Dialogs.answer(true);
        ASSERT_TRUE(Eventually([&] { return bed.Idle(); }));
        EXPECT_EQ(bed.Esxi.Calls.first(), QStringLiteral("action:%1:7").arg(c.Action));
        EXPECT_EQ(actions.StatusTone(), Tone::Danger);
        EXPECT_TRUE(actions.StatusText().contains(QStringLiteral("vim.fault.InvalidPowerState")));
    }
}

// The console: a demonstration host and a host without an identity are
// refused before anything is contacted; otherwise the host is probed on its
// HTTPS port by host name (a second click meanwhile is ignored) and asked
// about on first use and on a change; declining keeps nothing.
TEST(EsxiVmPageTest, ConsoleAsksAboutTheHostsCertificateOnFirstUseAndOnAChange)
{
    Bed bed;
    auto demo = IdentityHost();
    demo.IsDemo = true;
    auto keyed = IdentityHost();
    keyed.Auth.Method = AuthMethod::SshKey;
    auto noCredential = IdentityHost();
    noCredential.Auth.CredentialId = std::nullopt;
    for (const auto& endpoint : {demo, keyed, noCredential}) {
        Bed refused;
        refused.Endpoint = endpoint;
        refused.Open();
        refused.Page->openConsole();
        ASSERT_TRUE(Eventually([&] { return refused.Dialogs.IsOpen(); }));
        EXPECT_FALSE(refused.Dialogs.IsQuestion());
        refused.Dialogs.answer(true);
        ASSERT_TRUE(Eventually([&] { return refused.Idle(); }));
        EXPECT_TRUE(refused.Tickets.Probed.isEmpty());
        EXPECT_TRUE(refused.Routes.Taken.isEmpty());
    }

    bed.Open();
    auto& page = *bed.Page;
    ASSERT_TRUE(Eventually([&] { return bed.Idle(); }));
    bed.Tickets.Probes.Closed = true;
    page.openConsole();
    ASSERT_TRUE(Eventually([&] { return bed.Tickets.Probes.Waiting() == 1; }));
    EXPECT_TRUE(page.ConsoleBusy());
    page.openConsole();
    Tests::Settle();
    EXPECT_EQ(bed.Tickets.Probed, QStringList{"esx01.lan"});
    bed.Tickets.Probes.Closed = false;

    // The identity flow, one click each: first use and a change ask (a
    // change naming the pinned certificate first), the pinned certificate
    // asks nothing, and a decline says so and keeps nothing.
    struct Step {
        const char* What;
        const char* Presented;
        // The question's text; empty: none is asked.
        QString Asked;
        bool Accept;
        int Saves;
        int Opened;
    };
    const QString first = QStringLiteral("SHA256:presented");
    const QString other = QStringLiteral("SHA256:replaced");
    const Step steps[] = {
        {"first use declined", "SHA256:presented", Str("trust.firstUseMessage", {first}), false, 0, 0},
        {"first use", "SHA256:presented", Str("trust.firstUseMessage", {first}), true, 1, 1},
        {"pinned", "SHA256:presented", {}, true, 1, 2},
        {"changed declined", "SHA256:replaced", Str("trust.changedMessage", {first, other}), false, 1, 2},
        {"changed accepted", "SHA256:replaced", Str("trust.changedMessage", {first, other}), true, 2, 3},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& step = steps[i];
        bed.Tickets.Probe = QString::fromLatin1(step.Presented);
        if (i == 0) {
            bed.Tickets.Probes.Open();
        } else {
            page.openConsole();
        }
        if (!step.Asked.isEmpty()) {
            ASSERT_TRUE(Eventually([&] { return bed.Dialogs.IsOpen(); })) << step.What;
            EXPECT_EQ(bed.Dialogs.Message(), step.Asked) << step.What;
            bed.Dialogs.answer(step.Accept);
        }
        if (!step.Accept) {
            ASSERT_TRUE(Eventually([&] { return bed.Dialogs.IsOpen(); })) << step.What;
            EXPECT_FALSE(bed.Dialogs.IsQuestion()) << step.What;
            EXPECT_EQ(bed.Dialogs.Message(), Str("failure.declined")) << step.What;
            bed.Dialogs.answer(true);
        }
        ASSERT_TRUE(Eventually([&] { return bed.Idle(); })) << step.What;
        EXPECT_FALSE(page.ConsoleBusy()) << step.What;
        EXPECT_EQ(bed.Stores.CertificatePinSaves(), step.Saves) << step.What;
        EXPECT_EQ(bed.Routes.Taken.size(), step.Opened) << step.What;
    }
    EXPECT_EQ(bed.Tickets.Probed.size(), 5);

    // No certificate: the probe's reason in an alert, nothing kept.
    Bed failing;
    failing.Tickets.Probe = Core::Fail(Core::Failure(Core::FailureKind::Failed, QStringLiteral("Connection refused"),
                                                     std::nullopt, Core::FailureStage::Connect));
    failing.Open();
    failing.Page->openConsole();
    ASSERT_TRUE(Eventually([&] { return failing.Dialogs.IsOpen(); }));
    EXPECT_FALSE(failing.Dialogs.IsQuestion());
    EXPECT_TRUE(failing.Dialogs.Message().contains(QStringLiteral("Connection refused")));
    failing.Dialogs.answer(true);
    ASSERT_TRUE(Eventually([&] { return failing.Idle(); }));
    EXPECT_EQ(failing.Stores.CertificatePinSaves(), 0);
    EXPECT_TRUE(failing.Routes.Taken.isEmpty());
}

// Leaving mid-action: nothing reported, nothing polled, the buttons not left
// locked for the next visit.
TEST(EsxiVmPageTest, LeavingDuringAnActionClearsItsFlag)
{
    Bed bed;
    bed.Open();
    auto& page = *bed.Page;
    ASSERT_TRUE(Eventually([&] { return bed.Idle(); }));
    bed.Esxi.Acts.Closed = true;
    page.shutdown();
    ASSERT_TRUE(Eventually([&] { return bed.Esxi.Acts.Waiting() == 1; }));
    bed.Navigator->SetWindowShown(false);
    bed.Esxi.Calls.clear();
    bed.Esxi.Acts.Open();
    ASSERT_TRUE(Eventually([&] { return bed.Idle(); }));
    Tests::Wait(Settle * 3);
    EXPECT_FALSE(page.Actions()->Running());
    EXPECT_TRUE(bed.Esxi.Calls.isEmpty());
}

// Closing the page in the middle of every await.
TEST(EsxiVmPageTest, ClosingMidwayTouchesNothing)
{
    const std::function<void(Bed&)> starts[] = {
        [](Bed& bed) {
            bed.Esxi.Polls.Closed = true;
            bed.Page->refresh();
        },
        [](Bed& bed) {
            bed.Esxi.Loads.Closed = true;
            bed.Page->Run(bed.Page->LoadHardwareAsync());
        },
        [](Bed& bed) {
            bed.Esxi.Acts.Closed = true;
            bed.Page->start();
        },
        [](Bed& bed) { bed.Page->reboot(); },
        [](Bed& bed) {
            bed.Tickets.Probes.Closed = true;
            bed.Page->openConsole();
        },
        [](Bed& bed) { bed.Page->openConsole(); },
    };
    for (const auto& begin : starts) {
        Bed bed;
        bed.Open();
        ASSERT_TRUE(Eventually([&] { return bed.Idle(); }));
        begin(bed);
        Tests::Settle();
        EXPECT_TRUE(Tests::ClosePageMidway(*bed.Navigator, bed.Page, [&] {
            bed.Esxi.Polls.Open();
            bed.Esxi.Loads.Open();
            bed.Esxi.Acts.Open();
            bed.Tickets.Probes.Open();
            if (bed.Dialogs.IsOpen()) {
                bed.Dialogs.answer(true);
            }
        }));
        EXPECT_EQ(bed.Stores.CertificatePinSaves(), 0);
        EXPECT_TRUE(bed.Routes.Taken.isEmpty());
    }
}
