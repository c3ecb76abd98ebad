#include "app/controls/DisplayFormat.h"
#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/proxmox/ProxmoxGuestViewModel.h"
#include "core/async/WaitFor.h"
#include "core/ssh/HostKeyVerificationService.h"
#include "core/storage/SecureStorageListStores.h"
#include "tests/app/proxmox/ProxmoxGuestFakes.h"
#include "tests/support/BlankPage.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingRoutes.h"
#include "tests/support/TestStores.h"

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::ProxmoxGuestViewModel;
using App::Theme::Tone;
using Core::Endpoints::EndpointConfig;
using Core::Monitoring::ConnectivityState;
using Core::Proxmox::ProxmoxGuestStatus;
using Core::Proxmox::ProxmoxGuestType;
using Tests::Eventually;
using Tests::FakeProxmoxGuests;

namespace {

QString Str(const char* key) { return App::Localization::Text(key); }

// A stored SSH connection to guest 200's Docker host (its node set by the bed).
Core::Docker::GuestDockerConfig StoredGuestDocker()
{
    Core::Docker::GuestDockerConfig stored;
    stored.Id = QUuid::createUuid();
    stored.VmId = 200;
    stored.IpAddress = QStringLiteral("10.0.0.9");
    stored.Method = Core::Endpoints::AuthMethod::SshKey;
    stored.CredentialId = QUuid::createUuid();
    stored.Username = QStringLiteral("ops");
    return stored;
}

constexpr std::chrono::milliseconds Settle{40};

ProxmoxGuestStatus Guest(bool running, ProxmoxGuestType type = ProxmoxGuestType::Lxc)
{
    ProxmoxGuestStatus status;
    status.VmId = 200;
    status.Name = QStringLiteral("dns");
    status.Type = type;
    status.IsRunning = running;
    status.Uptime = std::chrono::hours(26);
    status.CpuUsageFraction = 0.25;
    status.CpuCoreCount = 2;
    status.MemoryUsedBytes = 256LL << 20;
    status.MemoryTotalBytes = 1LL << 30;
    status.SwapUsedBytes = 64LL << 20;
    status.SwapTotalBytes = 512LL << 20;
    status.DiskUsedBytes = 1LL << 30;
    status.DiskTotalBytes = 8LL << 30;
    status.IpAddress = QStringLiteral("192.168.1.20");
    return status;
}

EndpointConfig Node(bool demo = false)
{
    auto node = EndpointConfig::Create(Core::Endpoints::EndpointType::ProxmoxVe, QStringLiteral("pve"),
                                       QStringLiteral("https://pve.lan:8006"), {});
    node.IsDemo = demo;
    return node;
}

// The page on a navigator above a blank root, with the dialogs it asks, the
// routes it takes and what its guest SSH panel keeps and lists.
struct GuestBed {
    App::Framework::DialogService Dialogs;
    Tests::RecordingRoutes Routes;
    Tests::TestStores Stores;
    Core::Storage::SecureStorageGuestDockerConfigStore GuestDocker{Stores.Storage};
    Core::Ssh::HostKeyVerificationService Probe;
    Tests::FakeGuestDocker Docker;
    std::unique_ptr<App::Framework::Navigator> Navigator;
    ProxmoxGuestViewModel* Page = nullptr;
    EndpointConfig TheNode;
    // Short, so that a task still running ends the wait soon.
    Core::Proxmox::ProxmoxTaskWait TaskWait{std::chrono::milliseconds(300), std::chrono::milliseconds(20)};

    GuestBed(FakeProxmoxGuests& proxmox, ProxmoxGuestType type = ProxmoxGuestType::Lxc, bool demo = false,
             std::chrono::milliseconds settle = Settle, const std::function<void(GuestBed&)>& arrange = {})
    {

        TheNode = Node(demo);
        if (arrange) {
            arrange(*this);
        }
        std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
        roots.push_back(std::make_unique<Tests::BlankPage>());
        Navigator = std::make_unique<App::Framework::Navigator>(std::move(roots));
        Page = static_cast<ProxmoxGuestViewModel*>(Navigator->Push(std::make_unique<ProxmoxGuestViewModel>(
            TheNode, 200, type, QStringLiteral("dns-row"), proxmox, GuestDocker,
            App::Pages::GuestSshPanelServices{Stores.Credentials, Stores.HostKeys, Probe, Dialogs, Routes, &Docker, {}},
            settle, TaskWait)));
        Navigator->SetWindowShown(true);
    }
    ~GuestBed()
    {
        Navigator.reset();
        Tests::Wait(std::chrono::milliseconds(20));
    }

    bool Idle() const { return Page->PendingWork() == 0; }
    void Answer(bool accept)
    {
        ASSERT_TRUE(Eventually([this] { return Dialogs.IsOpen(); }));
        Dialogs.answer(accept);
    }
    // The four power buttons as the page enables them (start, shut down,
    // stop, reboot: the last three follow one flag).
    bool StartEnabled() const { return Page->Actions()->StartEnabled() && !Page->Actions()->Running(); }
    bool StopsEnabled() const { return Page->Actions()->StopEnabled() && !Page->Actions()->Running(); }
};

} // namespace

// One poll shows the guest: title from the reported name, state, address,
// the gauges at most full while the texts keep the node's figures, and the
// rows a guest of that kind and with those totals has.
TEST(ProxmoxGuestPageTest, APollShowsTheGuest)
{
    FakeProxmoxGuests proxmox;
    proxmox.Status = FakeProxmoxGuests::Success(Guest(true));
    {
        proxmox.Polls.Closed = true;
        GuestBed bed(proxmox);
        auto& page = *bed.Page;
        EXPECT_EQ(page.Title(), QStringLiteral("200 · dns-row"));
        proxmox.Polls.Open();
        ASSERT_TRUE(Eventually([&] { return bed.Idle() && !page.StateText().isEmpty(); }));
        EXPECT_EQ(page.Title(), QStringLiteral("200 · dns"));
        EXPECT_EQ(page.GuestName(), QStringLiteral("dns"));
        EXPECT_EQ(page.StateText(), QStringLiteral("Running"));
        EXPECT_EQ(page.StateTone(), static_cast<int>(Tone::Success));
        EXPECT_EQ(page.UptimeText(), App::Controls::DisplayFormat::Uptime(std::chrono::hours(26)));
        EXPECT_TRUE(page.IpShown());
        EXPECT_EQ(page.IpAddress(), QStringLiteral("192.168.1.20"));
        EXPECT_FALSE(page.IpErrorShown());
        EXPECT_EQ(page.CpuPercentage(), 25);
        EXPECT_EQ(page.CpuText(), QStringLiteral("25% of 2 cores"));
        EXPECT_EQ(page.MemoryPercentage(), 25);
        EXPECT_TRUE(page.MemoryText().startsWith(QStringLiteral("25% · "))) << page.MemoryText().toStdString();
        EXPECT_TRUE(page.SwapShown());
        EXPECT_EQ(page.SwapPercentage(), 12.5);
        EXPECT_TRUE(page.DiskShown());
        EXPECT_EQ(page.DiskPercentage(), 12.5);
        EXPECT_FALSE(bed.StartEnabled());
        EXPECT_TRUE(bed.StopsEnabled());
        EXPECT_TRUE(page.ConsoleEnabled());
    }

    struct Case {
        const char* Name;
        std::function<void(ProxmoxGuestStatus&)> Change;
        ProxmoxGuestType Type;
        std::function<void(const ProxmoxGuestViewModel&)> Check;
    };
    const Case cases[] = {
        {"beyond all cores: a full gauge, the figure as reported", [](auto& s) { s.CpuUsageFraction = 1.3; },
         ProxmoxGuestType::Lxc,
         [](const auto& page) {
             EXPECT_EQ(page.CpuPercentage(), 100);
             EXPECT_EQ(page.CpuText(), QStringLiteral("130% of 2 cores"));
             EXPECT_EQ(page.UsageHistory().last().CpuPercent, 130);
             EXPECT_EQ(page.ChartSamples().last().template value<App::Controls::UsageSample>().CpuPercent, 100);
         }},
        {"no core count", [](auto& s) { s.CpuCoreCount = 0; }, ProxmoxGuestType::Lxc,
         [](const auto& page) { EXPECT_EQ(page.CpuText(), QStringLiteral("25%")); }},
        {"no memory total", [](auto& s) { s.MemoryTotalBytes = 0; }, ProxmoxGuestType::Lxc,
         [](const auto& page) {
             EXPECT_EQ(page.MemoryPercentage(), 0);
             EXPECT_EQ(page.UsageHistory().last().RamPercent, 0);
         }},
        {"no swap", [](auto& s) { s.SwapTotalBytes = 0; }, ProxmoxGuestType::Lxc,
         [](const auto& page) { EXPECT_FALSE(page.SwapShown()); }},
        {"swap beyond its total reads full", [](auto& s) { s.SwapUsedBytes = 1LL << 30; }, ProxmoxGuestType::Lxc,
         [](const auto& page) {
             EXPECT_EQ(page.SwapPercentage(), 100);
             EXPECT_TRUE(page.SwapText().startsWith(QStringLiteral("100% · ")));
         }},
        {"a virtual machine never shows its disk image", [](auto&) {}, ProxmoxGuestType::Qemu,
         [](const auto& page) { EXPECT_FALSE(page.DiskShown()); }},
        {"a container whose address could not be read",
         [](auto& s) {
             s.IpAddress.reset();
             s.IpFetchError = QStringLiteral("container not running");
         },
         ProxmoxGuestType::Lxc,
         [](const auto& page) {
             EXPECT_FALSE(page.IpShown());
             EXPECT_TRUE(page.IpErrorShown());
             EXPECT_TRUE(page.IpErrorText().contains(QStringLiteral("container not running")));
         }},
        {"a container whose interface request the server refused: its kind and reason, in our words",
         [](auto& s) {
             s.IpAddress.reset();
             s.IpFetchFailure = Tollgard::Core::Failure(
                 Tollgard::Core::FailureKind::HostError, QStringLiteral("HTTP 500: no interfaces"),
                 Tollgard::Core::UserText::Reason("proxmox.reply.httpFailure",
                                                  {QStringLiteral("500"), QStringLiteral("no interfaces")}));
         },
         ProxmoxGuestType::Lxc,
         [](const auto& page) {
             EXPECT_EQ(page.IpErrorText(), QStringLiteral("Address unavailable: The host reported an error. Details: "
                                                          "The server answered 500: no interfaces"));
         }},
        {"no address and no reason", [](auto& s) { s.IpAddress.reset(); }, ProxmoxGuestType::Qemu,
         [](const auto& page) { EXPECT_FALSE(page.IpShown() || page.IpErrorShown()); }},
        {"stopped: only start, no uptime", [](auto& s) { s.IsRunning = false; }, ProxmoxGuestType::Qemu,
         [](const auto& page) {
             EXPECT_EQ(page.StateText(), QStringLiteral("Stopped"));
             EXPECT_EQ(page.StateTone(), static_cast<int>(Tone::Neutral));
             EXPECT_EQ(page.UptimeText(), QStringLiteral("\u2014"));
             EXPECT_FALSE(page.ConsoleEnabled());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto status = Guest(true);
        c.Change(status);
        proxmox.Status = FakeProxmoxGuests::Success(status);
        GuestBed bed(proxmox, c.Type);
        ASSERT_TRUE(Eventually([&] { return bed.Idle() && !bed.Page->StateText().isEmpty(); }));
        c.Check(*bed.Page);
        EXPECT_EQ(bed.StartEnabled(), !status.IsRunning);
        EXPECT_EQ(bed.StopsEnabled(), status.IsRunning);
    }
}

// The history: one sample per successful poll, at most sixty (the oldest
// goes), kept through failed polls, which show why in place of the sections;
// a demonstration guest starts with a curve of nine.
TEST(ProxmoxGuestPageTest, HistoryAndFailedPolls)
{
    FakeProxmoxGuests proxmox;
    proxmox.Status = FakeProxmoxGuests::Success(Guest(true));
    GuestBed bed(proxmox);
    auto& page = *bed.Page;
    ASSERT_TRUE(Eventually([&] { return bed.Idle() && page.UsageHistory().size() == 1; }));
    EXPECT_TRUE(page.HistoryCollecting());

    for (int i = 1; i < 60; ++i) {
        auto status = Guest(true);
        status.CpuUsageFraction = i / 100.0;
        proxmox.Status = FakeProxmoxGuests::Success(status);
        Core::Async::WaitFor(page.PollAsync());
        if (i == 1) {
            EXPECT_FALSE(page.HistoryCollecting());
        }
    }
    ASSERT_EQ(page.UsageHistory().size(), 60);
    EXPECT_EQ(page.UsageHistory().first().CpuPercent, 25);
    Core::Async::WaitFor(page.PollAsync());
    ASSERT_EQ(page.UsageHistory().size(), 60);
    EXPECT_EQ(page.UsageHistory().first().CpuPercent, 1);
    EXPECT_EQ(page.ChartSamples().size(), 60);

    const struct {
        const char* Name;
        ConnectivityState State;
        Tone Tone;
    } failures[] = {
        {"unreachable", ConnectivityState::Unreachable, Tone::Danger},
        {"certificate changed", ConnectivityState::TrustMismatch, Tone::Warning},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.Name);
        proxmox.Status = FakeProxmoxGuests::Failure<ProxmoxGuestStatus>(QStringLiteral("node said no"), failure.State);
        Core::Async::WaitFor(page.PollAsync());
        EXPECT_FALSE(page.ObjectShown());
        EXPECT_EQ(page.StatusTone(), failure.Tone);
        EXPECT_TRUE(page.StatusText().contains(QStringLiteral("node said no")));
        EXPECT_EQ(page.UsageHistory().size(), 60);
        EXPECT_EQ(page.Title(), QStringLiteral("200 · dns"));
    }
    auto status = Guest(true);
    status.CpuUsageFraction = 0.99;
    proxmox.Status = FakeProxmoxGuests::Success(status);
    Core::Async::WaitFor(page.PollAsync());
    EXPECT_TRUE(page.ObjectShown());
    EXPECT_TRUE(page.StatusText().isEmpty());
    EXPECT_EQ(page.UsageHistory().last().CpuPercent, 99);

    FakeProxmoxGuests demo;
    demo.Status = FakeProxmoxGuests::Success(Guest(true));
    GuestBed demoBed(demo, ProxmoxGuestType::Lxc, true);
    ASSERT_TRUE(Eventually([&] { return demoBed.Idle() && !demoBed.Page->UsageHistory().isEmpty(); }));
    const auto history = demoBed.Page->UsageHistory();
    ASSERT_EQ(history.size(), 9);
    EXPECT_FALSE(demoBed.Page->HistoryCollecting());
    for (const auto& sample : history.mid(0, 8)) {
        EXPECT_LE(std::abs(sample.CpuPercent - 25), 5);
        EXPECT_LE(std::abs(sample.RamPercent - 25), 3);
    }
    EXPECT_EQ(history.last(), (App::Controls::UsageSample{25, 25}));
}

// Stop asks first (destructive); cancelling sends nothing. Accepted, the
// four power buttons are disabled and the line says what runs; a poll
// meanwhile leaves the buttons and the console alone; after the settle delay
// the page polls again and the buttons follow the new state. Start asks
// nothing; a refusal shows the node's words.
TEST(ProxmoxGuestPageTest, ActionsAskReportAndPollAgain)
{
    FakeProxmoxGuests proxmox;
    proxmox.Status = FakeProxmoxGuests::Success(Guest(true));
    GuestBed bed(proxmox);
    auto& page = *bed.Page;
    auto& actions = *page.Actions();
    ASSERT_TRUE(Eventually([&] { return bed.Idle() && bed.StopsEnabled(); }));

    for (auto ask : {&ProxmoxGuestViewModel::stop, &ProxmoxGuestViewModel::reboot}) {
        (page.*ask)();
        ASSERT_TRUE(Eventually([&] { return bed.Dialogs.IsOpen(); }));
        EXPECT_TRUE(bed.Dialogs.IsDestructive());
        bed.Answer(false);
        ASSERT_TRUE(Eventually([&] { return bed.Idle(); }));
    }
    EXPECT_EQ(proxmox.Calls, QStringList{"status"});
    EXPECT_TRUE(actions.StatusText().isEmpty());
    EXPECT_TRUE(bed.StopsEnabled());

    proxmox.Acts.Closed = true;
    page.stop();
    ASSERT_TRUE(Eventually([&] { return bed.Dialogs.IsOpen(); }));
    EXPECT_EQ(bed.Dialogs.AcceptText(), QStringLiteral("Stop"));
    bed.Answer(true);
    ASSERT_TRUE(Eventually([&] { return proxmox.Acts.Waiting() == 1; }));
    EXPECT_FALSE(bed.StartEnabled() || bed.StopsEnabled());
    EXPECT_EQ(actions.StatusTone(), Tone::Neutral);
    EXPECT_TRUE(actions.StatusText().startsWith(QStringLiteral("Stop"))) << actions.StatusText().toStdString();
    proxmox.Status = FakeProxmoxGuests::Success(Guest(false));
    Core::Async::WaitFor(page.PollAsync());
    EXPECT_FALSE(bed.StartEnabled() || bed.StopsEnabled());
    EXPECT_TRUE(page.ConsoleEnabled());

    proxmox.Calls.clear();
    proxmox.Acts.Open();
    ASSERT_TRUE(Eventually([&] { return actions.StatusTone() == Tone::Success; }));
    EXPECT_TRUE(actions.Running());
    ASSERT_TRUE(Eventually([&] { return bed.Idle(); }));
    EXPECT_TRUE(bed.StartEnabled());
    EXPECT_FALSE(bed.StopsEnabled());
    EXPECT_FALSE(page.ConsoleEnabled());
    EXPECT_EQ(proxmox.Calls, (QStringList{"task", "status"}));

    proxmox.ActionResult = FakeProxmoxGuests::Failure(QStringLiteral("VM 200 is locked (backup)"));
    proxmox.Calls.clear();
    page.start();
    ASSERT_TRUE(Eventually([&] { return bed.Idle(); }));
    EXPECT_FALSE(bed.Dialogs.IsOpen());
    EXPECT_EQ(actions.StatusTone(), Tone::Danger);
    EXPECT_TRUE(actions.StatusText().contains(QStringLiteral("VM 200 is locked (backup)")));
    EXPECT_EQ(proxmox.Calls, (QStringList{"action:0", "status"}));
}

// Leaving while an action or a configuration load runs: the action's task
// is followed to its end and its outcome waits in the line, nothing is
// polled, the action's flag is cleared and the load's button free again;
// coming back polls at once and the buttons follow the guest's state.
TEST(ProxmoxGuestPageTest, LeavingMidRequestLeavesNothingLocked)
{
    FakeProxmoxGuests proxmox;
    proxmox.Status = FakeProxmoxGuests::Success(Guest(false));
    GuestBed bed(proxmox);
    auto& page = *bed.Page;
    ASSERT_TRUE(Eventually([&] { return bed.Idle() && bed.StartEnabled(); }));
    proxmox.Acts.Closed = true;
    proxmox.Loads.Closed = true;
    page.start();
    page.loadConfig();
    ASSERT_TRUE(Eventually([&] { return proxmox.Acts.Waiting() == 1 && proxmox.Loads.Waiting() == 1; }));
    EXPECT_TRUE(page.ConfigLoading());

    bed.Navigator->SetWindowShown(false);
    proxmox.Calls.clear();
    proxmox.Acts.Open();
    proxmox.Loads.Open();
    ASSERT_TRUE(Eventually([&] { return bed.Idle(); }));
    EXPECT_FALSE(page.Actions()->Running());
    EXPECT_EQ(page.Actions()->StatusTone(), Tone::Success);
    EXPECT_FALSE(page.ConfigLoading());
    Tests::Wait(Settle * 3);
    EXPECT_EQ(proxmox.Calls, QStringList{"task"});

    proxmox.Status = FakeProxmoxGuests::Success(Guest(true));
    bed.Navigator->SetWindowShown(true);
    ASSERT_TRUE(Eventually([&] { return bed.Idle() && bed.StopsEnabled(); }));
    EXPECT_FALSE(bed.StartEnabled());
    EXPECT_EQ(proxmox.Calls, (QStringList{"task", "status"}));
}

// The line ends in what the node's task ended with: success for "OK", the
// task's own message in the danger tone, warnings and a task still running
// when the wait ends in the warning tone, as is an accepted action whose
// task could not be followed (with why); an action accepted without a task
// succeeds as it stands.
TEST(ProxmoxGuestPageTest, TheLineEndsInWhatTheTaskEndedWith)
{
    using Status = Core::Proxmox::ProxmoxTaskStatus;
    struct Case {
        const char* Why;
        FakeProxmoxGuests::Result<QString> Started;
        FakeProxmoxGuests::Result<Status> Task;
        Tone Expected;
        QString Text;
    };
    const QString upid = QStringLiteral("UPID:pve1:0012D000:0ABD0000:65532D00:vzstart:200:root@pam:");
    const Case cases[] = {
        {"ended well", FakeProxmoxGuests::Success(upid), FakeProxmoxGuests::Success(Status{false, "OK"}), Tone::Success,
         QStringLiteral("Start succeeded.")},
        {"failed after it was accepted", FakeProxmoxGuests::Success(upid),
         FakeProxmoxGuests::Success(Status{false, "CT is locked (backup)"}), Tone::Danger,
         QStringLiteral("Start failed. The host reported an error. Details: CT is locked (backup)")},
        {"ended with warnings", FakeProxmoxGuests::Success(upid),
         FakeProxmoxGuests::Success(Status{false, "WARNINGS: 2"}), Tone::Warning,
         QStringLiteral("Start succeeded with warnings (WARNINGS: 2); the node's task log has them.")},
        {"still running when the wait ends", FakeProxmoxGuests::Success(upid),
         FakeProxmoxGuests::Success(Status{true, std::nullopt}), Tone::Warning,
         QStringLiteral("Start: the node's task was still running after 1 s; the node's task list shows how it "
                        "ends.")},
        {"its status unreadable: accepted, the outcome unknown and why", FakeProxmoxGuests::Success(upid),
         FakeProxmoxGuests::Result<Status>::Failed(
             {}, {}, Core::Failure(Core::FailureKind::HostError, QStringLiteral("HTTP 403: Permission check failed"))),
         Tone::Warning,
         QStringLiteral("Start: the node accepted it, but how its task ends could not be followed; the node's task "
                        "list shows it. The host reported an error. Details: HTTP 403: Permission check failed")},
        {"its status never answered", FakeProxmoxGuests::Success(upid),
         FakeProxmoxGuests::Result<Status>::Failed(
             {}, {}, Core::Failure(Core::FailureKind::TimedOut, QStringLiteral("timeout"))),
         Tone::Warning,
         QStringLiteral("Start: the node accepted it, but how its task ends could not be followed; the node's task "
                        "list shows it. The host did not answer in time.")},
        {"accepted without a task", FakeProxmoxGuests::Success(QString()),
         FakeProxmoxGuests::Success(Status{false, "CT is locked (backup)"}), Tone::Success,
         QStringLiteral("Start succeeded.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        FakeProxmoxGuests proxmox;
        proxmox.Status = FakeProxmoxGuests::Success(Guest(false));
        proxmox.ActionResult = c.Started;
        proxmox.TaskStatus = c.Task;
        GuestBed bed(proxmox);
        ASSERT_TRUE(Eventually([&] { return bed.Idle() && bed.StartEnabled(); }));
        bed.Page->start();
        ASSERT_TRUE(Eventually([&] { return bed.Idle(); }));
        EXPECT_EQ(bed.Page->Actions()->StatusTone(), c.Expected);
        EXPECT_EQ(bed.Page->Actions()->StatusText(), c.Text);
    }
}

// The console by the guest's kind, titled with the name the node reported;
// the configuration on request, or why not.
TEST(ProxmoxGuestPageTest, ConsoleAndConfiguration)
{
    FakeProxmoxGuests proxmox;
    proxmox.Status = FakeProxmoxGuests::Success(Guest(true));
    for (const auto type : {ProxmoxGuestType::Lxc, ProxmoxGuestType::Qemu}) {
        GuestBed bed(proxmox, type);
        EXPECT_EQ(bed.Page->ConsoleCaption(), type == ProxmoxGuestType::Lxc ? QStringLiteral("Open terminal")
                                                                            : QStringLiteral("Open console (VNC)"));
        ASSERT_TRUE(Eventually([&] { return bed.Idle() && !bed.Page->GuestName().isEmpty(); }));
        bed.Page->openConsole();
        EXPECT_EQ(bed.Routes.Taken, QStringList{type == ProxmoxGuestType::Lxc ? QStringLiteral("container/200:pve")
                                                                              : QStringLiteral("vm/200:pve")});
    }

    GuestBed bed(proxmox);
    auto& page = *bed.Page;
    const struct {
        const char* Name;
        FakeProxmoxGuests::Result<QString> Reply;
        QStringList Lines;
    } loads[] = {
        {"text", FakeProxmoxGuests::Success(QStringLiteral("{\n  \"cores\": 2\n}\n")), {"{", "  \"cores\": 2", "}"}},
        {"empty", FakeProxmoxGuests::Success(QString()), {"No output."}},
        {"white space as it is", FakeProxmoxGuests::Success(QStringLiteral("  ")), {"  "}},
        {"failure",
         FakeProxmoxGuests::Failure(QStringLiteral("HTTP 403: Permission check failed")),
         {"Loading the configuration failed. The host could not be reached. Details: HTTP 403: Permission check "
          "failed"}},
    };
    for (const auto& load : loads) {
        SCOPED_TRACE(load.Name);
        proxmox.Config = load.Reply;
        Core::Async::WaitFor(page.LoadConfigAsync());
        EXPECT_EQ(page.ConfigLines()->stringList(), load.Lines);
        EXPECT_FALSE(page.ConfigLoading());
    }
}

// The guest SSH panel rides on the page's polls: without a stored
// connection it takes the address the node reports, never over what the
// field holds; with one, every successful poll lists the guest's containers
// through it, and a failed poll lists nothing.
TEST(ProxmoxGuestPageTest, TheGuestSshPanelFollowsThePolls)
{
    FakeProxmoxGuests proxmox;
    proxmox.Status = FakeProxmoxGuests::Success(Guest(true));
    {
        GuestBed bed(proxmox);
        auto& panel = *bed.Page->GuestSsh();
        ASSERT_TRUE(Eventually([&] { return bed.Idle() && panel.IsLoaded(); }));
        Core::Async::WaitFor(bed.Page->PollAsync());
        EXPECT_EQ(panel.Host(), QStringLiteral("192.168.1.20"));
        panel.SetHost(QStringLiteral("docker.lan"));
        Core::Async::WaitFor(bed.Page->PollAsync());
        EXPECT_EQ(panel.Host(), QStringLiteral("docker.lan"));
        EXPECT_TRUE(bed.Docker.Listed.isEmpty());
    }

    Core::Docker::GuestDockerConfig stored = StoredGuestDocker();
    GuestBed bed(proxmox, ProxmoxGuestType::Lxc, false, Settle, [&](GuestBed& arranged) {
        stored.HostEndpointId = arranged.TheNode.Id;
        Core::Async::WaitFor(arranged.GuestDocker.SaveAsync(stored));
    });
    auto& panel = *bed.Page->GuestSsh();
    ASSERT_TRUE(Eventually([&] { return bed.Idle() && panel.IsLoaded() && !bed.Docker.Listed.isEmpty(); }));
    EXPECT_EQ(panel.Host(), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(bed.Docker.Listed.last().Id, stored.Id);
    const auto listed = bed.Docker.Listed.size();
    Core::Async::WaitFor(bed.Page->PollAsync());
    EXPECT_EQ(bed.Docker.Listed.size(), listed + 1);
    EXPECT_EQ(panel.Host(), QStringLiteral("10.0.0.9"));
    proxmox.Status = FakeProxmoxGuests::Failure<ProxmoxGuestStatus>(QStringLiteral("no route to host"));
    Core::Async::WaitFor(bed.Page->PollAsync());
    EXPECT_EQ(bed.Docker.Listed.size(), listed + 1);
}

// A guest whose docker hangs, and a node whose status read hangs: neither
// holds the page. The status poll ends without waiting for the listing, the
// listing and the status read are each given up after their budget and say
// so, and the next poll runs as usual.
TEST(ProxmoxGuestPageTest, AHungReadNeverHoldsTheNextPoll)
{
    FakeProxmoxGuests proxmox;
    proxmox.Status = FakeProxmoxGuests::Success(Guest(true));
    Core::Docker::GuestDockerConfig stored = StoredGuestDocker();
    GuestBed bed(proxmox, ProxmoxGuestType::Lxc, false, Settle, [&](GuestBed& arranged) {
        stored.HostEndpointId = arranged.TheNode.Id;
        Core::Async::WaitFor(arranged.GuestDocker.SaveAsync(stored));
        arranged.Docker.Lists.Closed = true;
        arranged.Docker.Containers = FakeProxmoxGuests::Success(QList<Core::Docker::DockerContainerSummary>{});
    });
    auto& panel = *bed.Page->GuestSsh();
    panel.SetContainerListBudget(std::chrono::milliseconds(1000));
    ASSERT_TRUE(Eventually([&] { return panel.IsLoaded() && !bed.Docker.Listed.isEmpty(); }));
    // A listing under the test's budget in place of the load's.
    auto listing = panel.PollContainersAsync();
    const auto listed = bed.Docker.Listed.size();

    // Three status polls while the listing hangs; none starts a second listing.
    const auto statusBefore = proxmox.Calls.count(QStringLiteral("status"));
    for (int i = 0; i < 3; ++i) {
        Core::Async::WaitFor(bed.Page->PollAsync());
    }
    EXPECT_EQ(proxmox.Calls.count(QStringLiteral("status")), statusBefore + 3);
    EXPECT_EQ(bed.Page->StateText(), QStringLiteral("Running"));
    EXPECT_EQ(bed.Docker.Listed.size(), listed);
    Core::Async::WaitFor(std::move(listing));
    EXPECT_EQ(panel.ContainersStatusText(),
              App::Localization::Text("failure.sentence", {Str("guestSsh.containersAction"), Str("failure.timedOut")}));
    EXPECT_EQ(panel.ContainersStatusTone(), App::Theme::Tone::Danger);

    // The next poll lists again, and a docker that answers clears the line.
    bed.Docker.Lists.Closed = false;
    Core::Async::WaitFor(bed.Page->PollAsync());
    ASSERT_TRUE(Eventually([&] { return bed.Docker.Listed.size() == listed + 1 && bed.Idle(); }));
    EXPECT_EQ(panel.ContainersStatusText(), Str("guestSsh.noContainers"));

    // The node's own status read hangs: given up, said, and polled afresh.
    bed.Page->SetPollBudget(std::chrono::milliseconds(400));
    proxmox.Polls.Closed = true;
    bed.Page->refresh();
    ASSERT_TRUE(Eventually([&] { return bed.Page->StatusText() == Str("failure.timedOut") && bed.Idle(); }));
    EXPECT_FALSE(bed.Page->ObjectShown());
    proxmox.Polls.Closed = false;
    Core::Async::WaitFor(bed.Page->TickAsync());
    EXPECT_TRUE(bed.Page->ObjectShown());
    EXPECT_TRUE(bed.Page->StatusText().isEmpty());
}

// Closing the page in the middle of every await.
TEST(ProxmoxGuestPageTest, ClosingMidwayTouchesNothing)
{
    const std::function<void(ProxmoxGuestViewModel&, FakeProxmoxGuests&)> starts[] = {
        [](ProxmoxGuestViewModel& page, FakeProxmoxGuests& proxmox) {
            proxmox.Polls.Closed = true;
            page.refresh();
        },
        [](ProxmoxGuestViewModel& page, FakeProxmoxGuests& proxmox) {
            proxmox.Acts.Closed = true;
            page.start();
        },
        [](ProxmoxGuestViewModel& page, FakeProxmoxGuests& proxmox) {
            proxmox.Loads.Closed = true;
            page.loadConfig();
        },
        [](ProxmoxGuestViewModel& page, FakeProxmoxGuests&) { page.stop(); },
        [](ProxmoxGuestViewModel& page, FakeProxmoxGuests& proxmox) {
            // In the settle delay, after the answer.
            page.start();
            Tests::Wait(std::chrono::milliseconds(5));
            proxmox.Polls.Closed = true;
        },
    };
    for (const auto& begin : starts) {
        FakeProxmoxGuests proxmox;
        proxmox.Status = FakeProxmoxGuests::Success(Guest(false));
        GuestBed bed(proxmox, ProxmoxGuestType::Lxc, false, std::chrono::milliseconds(200));
        ASSERT_TRUE(Eventually([&] { return bed.Idle(); }));
        begin(*bed.Page, proxmox);
        Tests::Wait(std::chrono::milliseconds(20));
        EXPECT_TRUE(Tests::ClosePageMidway(*bed.Navigator, bed.Page, [&] {
            proxmox.Polls.Open();
            proxmox.Acts.Open();
            proxmox.Loads.Open();
        }));
    }
}
