// The Hyper-V machine page with scripted services: the machine, its power
// actions and console, and what its Windows guest runs.
#include "app/localization/AppStrings.h"
#include "app/pages/hyperv/HyperVVmViewModel.h"
#include "core/async/Delay.h"
#include "core/async/WaitFor.h"
#include "tests/app/pages/PageBed.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingRoutes.h"
#include "tests/support/TestStores.h"

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Localization::Text;
using App::Pages::HyperVVmViewModel;
using App::Theme::Tone;
using Core::Endpoints::EndpointConfig;
using Core::Host::ProcessInfo;
using Core::HyperV::HyperVGuestSshConfig;
using Core::HyperV::HyperVVmAction;
using Core::HyperV::HyperVVmSummary;
using Core::Monitoring::ConnectivityState;
using Core::Monitoring::EndpointPollResult;
using Tests::Eventually;
using Tests::Gate;

namespace {

using TextResult = EndpointPollResult<QString>;
using ActionResult = EndpointPollResult<Core::HyperV::HyperVActionOutcome>;
using ProcessResult = EndpointPollResult<QList<ProcessInfo>>;
using SiteResult = EndpointPollResult<QList<Core::Iis::IisSiteSummary>>;
using DatabaseResult = EndpointPollResult<QList<Core::Mssql::MssqlDatabaseSummary>>;

constexpr std::chrono::milliseconds Settle{40};

template<typename Result>
Result Failed(QString message, ConnectivityState state = ConnectivityState::Unreachable)
{
    return Result::Failed({}, QDateTime::currentDateTimeUtc(),
                          Core::Failure((state == ConnectivityState::TrustMismatch ? Core::FailureKind::IdentityChanged
                                                                                   : Core::FailureKind::Unreachable),
                                        std::move(message)));
}

template<typename Result, typename Data>
Result Succeeded(Data data)
{
    return Result::Success({}, std::move(data), QDateTime::currentDateTimeUtc());
}

class FakeHyperV final : public Core::HyperV::IHyperVSshService {
public:
    EndpointPollResult<QList<HyperVVmSummary>> Listing;
    ActionResult Acted = Succeeded<ActionResult>(Core::HyperV::HyperVActionOutcome::Done);
    Gate Lists;
    QStringList Calls;

    QCoro::Task<EndpointPollResult<QList<HyperVVmSummary>>> GetVmsAsync(EndpointConfig,
                                                                        Core::Async::CancellationToken token) override
    {
        Calls.append(QStringLiteral("list"));
        co_await Lists.PassAsync(token);
        auto answer = Listing;
        co_return answer;
    }
    QCoro::Task<ActionResult> PerformVmActionAsync(EndpointConfig, QUuid id, HyperVVmAction action,
                                                   Core::Async::CancellationToken) override
    {
        Calls.append(QStringLiteral("%1:%2").arg(static_cast<int>(action)).arg(id.toString(QUuid::WithoutBraces)));
        auto answer = Acted;
        co_return answer;
    }
};

// The guest's three listings and its kill, answering what was set when each
// call started; every call is written down with the endpoint it went to
// ("processes@<url>", "kill:<pid>@<url>").
class FakeGuest final : public Core::Host::IProcessListSshService,
                        public Core::Iis::IIisSshService,
                        public Core::Mssql::IMssqlSshService {
public:
    ProcessResult Processes =
        Succeeded<ProcessResult>(QList<ProcessInfo>{{4, QStringLiteral("System"), QString(), 0.5, 1 << 20},
                                                    {2244, QStringLiteral("sqlservr"), QString(), 4.5, 400 << 20},
                                                    {3388, QStringLiteral("w3wp"), QString(), 0.9, 60 << 20}});
    SiteResult Sites = Succeeded<SiteResult>(QList<Core::Iis::IisSiteSummary>{{QStringLiteral("Default Web Site"),
                                                                               QStringLiteral("Started"),
                                                                               {},
                                                                               QStringLiteral("http *:80:"),
                                                                               QStringLiteral("DefaultAppPool"),
                                                                               QStringLiteral("Started")}});
    DatabaseResult Databases = Succeeded<DatabaseResult>(
        QList<Core::Mssql::MssqlDatabaseSummary>{{QStringLiteral("Sales"), QStringLiteral("ONLINE"), 1536}});
    TextResult KillResult = Succeeded<TextResult>(QStringLiteral("SUCCESS"));
    Gate Lists;
    Gate Kills;
    QStringList Calls;
    bool LastWasDemo = false;
    // The listings ("processes", "sites", "databases") that never answer.
    QStringList Hung;

    Core::Monitoring::PollTask<QList<ProcessInfo>> GetProcessesAsync(EndpointConfig endpoint,
                                                                     Core::Async::CancellationToken token) override
    {
        return Answer(QStringLiteral("processes"), endpoint, Processes, token);
    }
    Core::Monitoring::PollTask<QString> KillProcessAsync(EndpointConfig endpoint, int32_t pid,
                                                         Core::Async::CancellationToken token) override
    {
        Calls.append(QStringLiteral("kill:%1@%2").arg(pid).arg(endpoint.Url));
        auto answer = KillResult;
        co_await Kills.PassAsync(token);
        co_return answer;
    }
    QCoro::Task<SiteResult> GetSitesAsync(EndpointConfig endpoint, Core::Async::CancellationToken token) override
    {
        return Answer(QStringLiteral("sites"), endpoint, Sites, token);
    }
    QCoro::Task<TextResult> StartSiteAsync(EndpointConfig, QString, Core::Async::CancellationToken) override
    {
        return Unused();
    }
    QCoro::Task<TextResult> StopSiteAsync(EndpointConfig, QString, Core::Async::CancellationToken) override
    {
        return Unused();
    }
    QCoro::Task<TextResult> RestartSiteAsync(EndpointConfig, QString, Core::Async::CancellationToken) override
    {
        return Unused();
    }
    QCoro::Task<TextResult> StartAppPoolAsync(EndpointConfig, QString, Core::Async::CancellationToken) override
    {
        return Unused();
    }
    QCoro::Task<TextResult> StopAppPoolAsync(EndpointConfig, QString, Core::Async::CancellationToken) override
    {
        return Unused();
    }
    QCoro::Task<TextResult> RestartAppPoolAsync(EndpointConfig, QString, Core::Async::CancellationToken) override
    {
        return Unused();
    }
    QCoro::Task<DatabaseResult> GetDatabasesAsync(EndpointConfig endpoint,
                                                  Core::Async::CancellationToken token) override
    {
        return Answer(QStringLiteral("databases"), endpoint, Databases, token);
    }

    int Polls() const { return static_cast<int>(Calls.count(QStringLiteral("processes@192.0.2.7"))); }

private:
    template<typename Result>
    QCoro::Task<Result> Answer(QString what, EndpointConfig endpoint, Result answer,
                               Core::Async::CancellationToken token)
    {
        Calls.append(what + QLatin1Char('@') + endpoint.Url);
        LastWasDemo = endpoint.IsDemo;
        if (Hung.contains(what)) {
            co_await Core::Async::Delay(std::chrono::hours(1), token);
        }
        co_await Lists.PassAsync(token);
        co_return answer;
    }
    static QCoro::Task<TextResult> Unused()
    {
        ADD_FAILURE() << "the page only lists the guest's sites";
        co_return TextResult{};
    }
};

class FakeGuestConfigs final : public Core::HyperV::IHyperVGuestSshConfigStore {
public:
    QList<HyperVGuestSshConfig> Records;
    Gate Reads;

    QCoro::Task<std::optional<HyperVGuestSshConfig>> GetAsync(QUuid host, QString vm) override
    {
        co_await Reads.PassAsync(Core::Async::CancellationToken::None());
        for (const auto& record : Records) {
            if (record.HyperVEndpointId == host && record.VmName == vm) {
                co_return record;
            }
        }
        co_return std::nullopt;
    }
    QCoro::Task<QList<HyperVGuestSshConfig>> GetAllAsync() override
    {
        auto all = Records;
        co_return all;
    }
    QCoro::Task<> SaveAsync(HyperVGuestSshConfig record) override
    {
        Records.append(record);
        co_return;
    }
    QCoro::Task<> DeleteAsync(QUuid host, QString vm) override
    {
        Records.removeIf([&](const auto& r) { return r.HyperVEndpointId == host && r.VmName == vm; });
        co_return;
    }
};

const QString WebId = QStringLiteral("6f1c0c1e-5b7a-4c1d-9e8f-0a1b2c3d4e5f");

HyperVVmSummary Vm(QString name, QString state, std::optional<QString> id = WebId)
{
    return {std::move(id), std::move(name), std::move(state), 4.25, 2LL << 30, 3600};
}

EndpointPollResult<QList<HyperVVmSummary>> Vms(QList<HyperVVmSummary> vms)
{
    return EndpointPollResult<QList<HyperVVmSummary>>::Success({}, std::move(vms), QDateTime::currentDateTimeUtc());
}

const QUuid HostId = QUuid::fromString(QStringLiteral("{0d8f1d58-44a3-4ae4-9d3c-6d2a1c4f0b11}"));

HyperVGuestSshConfig GuestConfig(QString vm, QString address)
{
    HyperVGuestSshConfig config;
    config.Id = QUuid::createUuid();
    config.HyperVEndpointId = HostId;
    config.VmName = std::move(vm);
    config.IpAddress = std::move(address);
    config.Method = Core::Endpoints::AuthMethod::Identity;
    config.CredentialId = QUuid::createUuid();
    return config;
}

// The services of one page and the page, pushed on a navigator and shown.
struct HyperV {
    FakeHyperV Host;
    FakeGuest Guest;
    FakeGuestConfigs Configs;
    Tests::TestStores Stores;
    Core::Ssh::HostKeyVerificationService Probe;
    Tests::RecordingRoutes Routes;
    // Runs on each page before it is first shown (shorter budgets).
    std::function<void(HyperVVmViewModel&)> Prepare;

    HyperV() { Host.Listing = Vms({Vm(QStringLiteral("Web01"), QStringLiteral("Running"))}); }

    struct Bed : Tests::PageBed<HyperVVmViewModel> {
        using PageBed::PageBed;
        HyperVVmViewModel& Page() { return *Shown; }
    };

    std::unique_ptr<Bed> Open(bool demo = false, QUuid id = QUuid(WebId))
    {
        return std::make_unique<Bed>([this, demo, id](App::Framework::DialogService& dialogs) {
            EndpointConfig host;
            host.Id = HostId;
            host.DisplayName = QStringLiteral("hv01");
            host.IsDemo = demo;
            App::Pages::HyperVGuestServices guest{Guest,           Guest, Guest, Configs, Stores.Credentials,
                                                  Stores.HostKeys, Probe, {}};
            auto page = std::make_unique<HyperVVmViewModel>(host, id, QStringLiteral("Web01"), Host, guest, dialogs,
                                                            Routes, Settle);
            if (Prepare) {
                Prepare(*page);
            }
            return page;
        });
    }
};

QList<int32_t> Pids(const App::Pages::ProcessListViewModel& list)
{
    QList<int32_t> pids;
    for (const auto& process : list.SortedProcesses()) {
        pids.append(process.Pid);
    }
    return pids;
}

} // namespace

// The machine by its id; a running one offers shut down, stop and reboot
// and its figures, a stopped one start and no CPU figure; the console goes
// to the host's VM-connect port with the machine's id, never for a
// demonstration host.
TEST(HyperVVmPageTest, StateButtonsAndConsole)
{
    HyperV app;
    auto& hyperV = app.Host;
    auto& routes = app.Routes;
    hyperV.Listing = Vms({Vm(QStringLiteral("web01"), QStringLiteral("Running"), QUuid::createUuid().toString()),
                          Vm(QStringLiteral("Web01"), QStringLiteral("Running"))});
    {
        auto opened = app.Open();
        auto& bed = *opened;
        auto& page = *bed.Shown;
        ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && page.ConsoleEnabled(); }));
        EXPECT_FALSE(page.Actions()->StartEnabled());
        EXPECT_TRUE(page.Actions()->StopEnabled());
        EXPECT_EQ(page.CpuText(), QStringLiteral("4.3%"));
        page.openConsole();
        ASSERT_TRUE(Eventually([&] { return !routes.Taken.isEmpty(); }));
        EXPECT_EQ(routes.Taken, QStringList{"rdp:hv01"});

        // Stop asks first; a cancelled stop sends nothing.
        hyperV.Calls.clear();
        page.stop();
        bed.Answer(false);
        ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0; }));
        EXPECT_TRUE(hyperV.Calls.isEmpty());
        // Shut down asks nothing and is followed by a poll.
        page.shutdown();
        ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && hyperV.Calls.size() == 2; }));
        EXPECT_EQ(hyperV.Calls, (QStringList{"1:" + WebId, "list"}));
    }
    // Renamed meanwhile: still this machine, under its new name.
    hyperV.Listing = Vms({Vm(QStringLiteral("Web01-old"), QStringLiteral("running"))});
    {
        auto opened = app.Open();
        auto& page = *opened->Shown;
        ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && !page.StateText().isEmpty(); }));
        EXPECT_EQ(page.Title(), QStringLiteral("Web01-old"));
        // Another letter case of the running word is not running.
        EXPECT_TRUE(page.Actions()->StartEnabled());
        EXPECT_FALSE(page.Actions()->StopEnabled());
        EXPECT_FALSE(page.CpuText().contains(QLatin1Char('%')));
    }
    {
        auto opened = app.Open(true);
        auto& page = *opened->Shown;
        ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && page.ObjectShown(); }));
        EXPECT_FALSE(page.ConsoleEnabled());
    }
}

// Hyper-V compares names without regard to case and lets two machines share
// one: the page is opened by the machine's id and acts on that id alone,
// from before its first poll until after the machine is gone (the host then
// refuses). A page opened without an id says so and sends nothing.
TEST(HyperVVmPageTest, ActionsReachOnlyTheMachineThePageWasOpenedFor)
{
    const QString otherCase = QStringLiteral("0b6e2a8c-1d4f-4e3a-8c2b-7f9e0d1a2b3c");
    const QString sameName = QStringLiteral("9a8b7c6d-5e4f-4a3b-8c1d-0e2f3a4b5c6d");
    HyperV app;
    auto& hyperV = app.Host;
    // The same name is listed first for another machine, another letter case for a third.
    hyperV.Listing = Vms({Vm(QStringLiteral("Web01"), QStringLiteral("Off"), sameName),
                          Vm(QStringLiteral("web01"), QStringLiteral("Running"), otherCase),
                          Vm(QStringLiteral("Web01"), QStringLiteral("Saved"))});
    {
        // Before the first poll has answered, the action already goes to the id.
        hyperV.Lists.Closed = true;
        auto opened = app.Open();
        auto& page = *opened->Shown;
        ASSERT_TRUE(Eventually([&] { return hyperV.Lists.Waiting() == 1; }));
        page.start();
        ASSERT_TRUE(Eventually([&] { return hyperV.Calls.size() >= 2; }));
        EXPECT_EQ(hyperV.Calls.at(1), "0:" + WebId);
        hyperV.Lists.Open();
        ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && page.ObjectShown(); }));
        EXPECT_EQ(page.StateText(), QStringLiteral("Saved"));
        EXPECT_TRUE(page.Actions()->StartEnabled());

        // Gone: only the machines that were never this one are left.
        hyperV.Listing = Vms({Vm(QStringLiteral("Web01"), QStringLiteral("Off"), sameName),
                              Vm(QStringLiteral("web01"), QStringLiteral("Off"), otherCase)});
        Core::Async::WaitFor(page.PollAsync());
        EXPECT_FALSE(page.ObjectShown());
        hyperV.Calls.clear();
        page.start();
        ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && !hyperV.Calls.isEmpty(); }));
        EXPECT_EQ(hyperV.Calls.first(), "0:" + WebId);
    }

    // Without an id the page follows nothing and acts on nothing.
    hyperV.Calls.clear();
    auto unseen = app.Open(false, QUuid());
    auto& other = *unseen->Shown;
    ASSERT_TRUE(Eventually([&] { return other.PendingWork() == 0 && !other.StatusText().isEmpty(); }));
    EXPECT_FALSE(other.ObjectShown());
    EXPECT_EQ(other.StatusText(), Text("hyperv.noVmId"));
    other.start();
    ASSERT_TRUE(Eventually([&] { return other.PendingWork() == 0; }));
    EXPECT_TRUE(hyperV.Calls.isEmpty()) << hyperV.Calls.join(' ').toStdString();
    EXPECT_EQ(other.Actions()->StatusTone(), Tone::Danger);
}

// A reboot the guest did not take was a reset: the line says so in the
// warning tone, never "succeeded". A demonstration host offers no action and
// says why; asked anyway, it sends nothing.
TEST(HyperVVmPageTest, AHardResetIsANoticeAndDemonstrationsDoNothing)
{
    HyperV app;
    app.Host.Acted = Succeeded<ActionResult>(Core::HyperV::HyperVActionOutcome::HardReset);
    {
        auto opened = app.Open();
        auto& page = *opened->Shown;
        ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && page.ObjectShown(); }));
        page.reboot();
        opened->Answer(true);
        ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0; }));
        EXPECT_EQ(page.Actions()->StatusTone(), Tone::Warning);
        EXPECT_EQ(page.Actions()->StatusText(), Text("hyperv.hardReset"));
    }
    auto opened = app.Open(true);
    auto& demo = *opened->Shown;
    ASSERT_TRUE(Eventually([&] { return demo.PendingWork() == 0 && demo.ObjectShown(); }));
    EXPECT_FALSE(demo.Actions()->StartEnabled() || demo.Actions()->StopEnabled());
    EXPECT_EQ(demo.Actions()->StatusText(), Text("detail.actions.demoHint"));
    app.Host.Calls.clear();
    demo.start();
    demo.stop();
    ASSERT_TRUE(Eventually([&] { return demo.PendingWork() == 0; }));
    EXPECT_FALSE(opened->Dialogs.IsOpen());
    EXPECT_EQ(demo.Actions()->StatusText(), Text("detail.actions.demoHint"));
    EXPECT_FALSE(app.Host.Calls.join(' ').contains(QLatin1Char(':'))) << app.Host.Calls.join(' ').toStdString();

    // Nor a kill on its guest: the panel names the process and says why, Kill
    // stays off whatever is typed, and a confirm sends and tells nothing.
    auto& list = *demo.GuestProcesses();
    ASSERT_TRUE(Eventually([&] { return list.Visible(); }));
    list.openKill(0);
    list.setKillPid(QStringLiteral("4"));
    EXPECT_TRUE(list.KillPanelVisible());
    EXPECT_FALSE(list.KillConfirmEnabled());
    EXPECT_EQ(list.KillNote(), Text("detail.actions.demoHint"));
    list.confirmKill();
    ASSERT_TRUE(Eventually([&] { return demo.PendingWork() == 0; }));
    EXPECT_FALSE(opened->Dialogs.IsOpen());
    EXPECT_TRUE(list.KillPanelVisible());
    EXPECT_TRUE(app.Guest.Calls.filter(QStringLiteral("kill:")).isEmpty());
}

// A guest that answers slowly never holds the machine's own poll: the
// machine, its state and its buttons show within the host's budget, what the
// guest answered shows, and each guest read past its own bound says so on a
// line of its own.
TEST(HyperVVmPageTest, ASlowGuestNeverHidesTheMachine)
{
    HyperV app;
    app.Configs.Records = {GuestConfig(QStringLiteral("Web01"), QStringLiteral("192.0.2.7"))};
    app.Prepare = [](HyperVVmViewModel& page) {
        page.SetPollBudget(std::chrono::milliseconds(300));
        page.SetGuestReadBudget(std::chrono::milliseconds(600));
    };
    app.Guest.Hung = {QStringLiteral("sites"), QStringLiteral("databases")};
    auto bed = app.Open();
    auto& page = bed->Page();
    ASSERT_TRUE(Eventually([&] { return page.GuestProcesses()->Visible() && !page.GuestMessage().isEmpty(); }));
    EXPECT_TRUE(page.ObjectShown());
    EXPECT_EQ(page.StateText(), QStringLiteral("Running"));
    EXPECT_TRUE(page.Actions()->StopEnabled());
    EXPECT_TRUE(page.StatusText().isEmpty()) << page.StatusText().toStdString();
    EXPECT_EQ(page.GuestMessage(), QStringLiteral("Listing the guest's IIS sites failed. The host did not answer in "
                                                  "time.\nListing the guest's databases failed. The host did not "
                                                  "answer in time."));
    EXPECT_EQ(page.GuestMessageTone(), static_cast<int>(Tone::Danger));
    EXPECT_FALSE(page.GuestSitesVisible());

    // All answer again: the lines go.
    app.Guest.Hung.clear();
    Core::Async::WaitFor(page.PollGuestAsync());
    EXPECT_TRUE(page.GuestMessage().isEmpty());
    EXPECT_TRUE(page.GuestSitesVisible());
}

TEST(HyperVVmPageTest, ClosingMidPollTouchesNothing)
{
    HyperV app;
    app.Host.Lists.Closed = true;
    auto bed = app.Open();
    ASSERT_TRUE(Eventually([&] { return app.Host.Lists.Waiting() == 1; }));
    EXPECT_TRUE(Tests::ClosePageMidway(*bed->Navigator, bed->Shown, [&] { app.Host.Lists.Open(); }));
}

// The guest through the configuration stored for this host and this name
// exactly: once the machine is found, its three listings go to that address
// together; the processes come busiest first. Then what each answer shows
// or hides: only the process request's failure is told, and only when
// nothing else shows.
TEST(HyperVVmPageTest, GuestListsThroughTheStoredConfiguration)
{
    HyperV app;
    app.Configs.Records = {GuestConfig(QStringLiteral("web01"), QStringLiteral("192.0.2.99")),
                           GuestConfig(QStringLiteral("Web01"), QStringLiteral("192.0.2.7"))};
    auto bed = app.Open();
    auto& page = bed->Page();
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && page.GuestProcesses()->Visible(); }));
    EXPECT_TRUE(page.GuestConfigured());
    EXPECT_EQ(app.Guest.Calls.mid(0, 3),
              (QStringList{"processes@192.0.2.7", "sites@192.0.2.7", "databases@192.0.2.7"}));
    EXPECT_EQ(Pids(*page.GuestProcesses()), (QList<int32_t>{2244, 3388, 4}));
    // As the user types it into the kill panel.
    EXPECT_EQ(page.GuestProcesses()->Rows()->Rows().at(0).value(QStringLiteral("pid")), QStringLiteral("2244"));
    EXPECT_TRUE(page.GuestSitesVisible());
    EXPECT_EQ(page.GuestSites()->Rows().at(0).value(QStringLiteral("name")), QStringLiteral("Default Web Site"));
    EXPECT_TRUE(page.GuestDatabasesVisible());
    EXPECT_EQ(page.GuestDatabases()->Rows().at(0).value(QStringLiteral("stateTone")), static_cast<int>(Tone::Success));
    EXPECT_TRUE(page.GuestMessage().isEmpty());

    const auto someSite = app.Guest.Sites;
    const QList<ProcessInfo> none;
    const QList<Core::Iis::IisSiteSummary> noSites;
    const QList<Core::Mssql::MssqlDatabaseSummary> noDatabases;
    struct Case {
        const char* Name;
        ProcessResult Processes;
        SiteResult Sites;
        DatabaseResult Databases;
        bool ProcessesShown;
        bool SitesShown;
        QString Message;
        Tone MessageTone;
    };
    const Case cases[] = {
        {"an empty process list still shows its titles",
         Succeeded<ProcessResult>(none),
         Succeeded<SiteResult>(noSites),
         Failed<DatabaseResult>(QStringLiteral("sqlcmd: not found")),
         true,
         false,
         {},
         Tone::None},
        {"a site shows while the processes failed, and nothing tells why",
         Failed<ProcessResult>(QStringLiteral("refused")),
         someSite,
         Succeeded<DatabaseResult>(noDatabases),
         false,
         true,
         {},
         Tone::None},
        {"nothing shows: the process failure is told", Failed<ProcessResult>(QStringLiteral("Connection refused")),
         Succeeded<SiteResult>(noSites), Failed<DatabaseResult>(QStringLiteral("sqlcmd: not found")), false, false,
         QStringLiteral("The host could not be reached. Details: Connection refused"), Tone::Danger},
        {"a changed host key is a warning",
         Failed<ProcessResult>(QStringLiteral("host key changed"), ConnectivityState::TrustMismatch),
         Failed<SiteResult>(QStringLiteral("host key changed"), ConnectivityState::TrustMismatch),
         Failed<DatabaseResult>(QStringLiteral("host key changed"), ConnectivityState::TrustMismatch), false, false,
         QStringLiteral("The host's identity differs from the one you confirmed. Details: host key changed"),
         Tone::Warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        app.Guest.Processes = c.Processes;
        app.Guest.Sites = c.Sites;
        app.Guest.Databases = c.Databases;
        Core::Async::WaitFor(page.PollGuestAsync());
        EXPECT_EQ(page.GuestProcesses()->Visible(), c.ProcessesShown);
        EXPECT_EQ(page.GuestSitesVisible(), c.SitesShown);
        EXPECT_FALSE(page.GuestDatabasesVisible());
        EXPECT_EQ(page.GuestMessage(), c.Message);
        EXPECT_EQ(page.GuestMessageTone(), static_cast<int>(c.MessageTone));
    }
    // A failed list keeps its last rows unseen; the sort chosen stays for
    // the next list.
    EXPECT_EQ(page.GuestProcesses()->Rows()->Count(), 0);
    page.GuestProcesses()->sortBy(0);
    app.Guest.Processes = Succeeded<ProcessResult>(
        QList<ProcessInfo>{{9, QStringLiteral("b"), {}, 1, 1}, {3, QStringLiteral("a"), {}, 7, 1}});
    Core::Async::WaitFor(page.PollGuestAsync());
    EXPECT_EQ(Pids(*page.GuestProcesses()), (QList<int32_t>{3, 9}));
}

// Without a stored target nothing is asked of any guest; a target removed
// in the panel is not polled again. A demonstration host's guest is a
// demonstration endpoint, never contacted.
TEST(HyperVVmPageTest, GuestTargetFromThePanelOrTheDemonstration)
{
    HyperV app;
    {
        auto bed = app.Open();
        auto& page = bed->Page();
        ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && page.GuestSsh()->IsLoaded(); }));
        EXPECT_TRUE(page.GuestSsh()->SetupShown());
        EXPECT_FALSE(page.GuestConfigured());
        EXPECT_TRUE(app.Guest.Calls.isEmpty());
    }
    app.Configs.Records = {GuestConfig(QStringLiteral("Web01"), QStringLiteral("192.0.2.7"))};
    {
        auto bed = app.Open();
        auto& page = bed->Page();
        ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && page.GuestProcesses()->Visible(); }));
        EXPECT_FALSE(page.GuestSsh()->SetupShown());
        const int polls = app.Guest.Polls();
        page.GuestSsh()->remove();
        bed->Answer(true);
        ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && !page.GuestConfigured(); }));
        EXPECT_TRUE(app.Configs.Records.isEmpty());
        Core::Async::WaitFor(page.PollAsync());
        EXPECT_EQ(app.Guest.Polls(), polls);
    }
    app.Guest.Calls.clear();
    auto bed = app.Open(true);
    auto& page = bed->Page();
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && page.GuestProcesses()->Visible(); }));
    EXPECT_TRUE(page.GuestConfigured());
    EXPECT_TRUE(app.Guest.LastWasDemo);
}

// Polls are not queued behind each other: a newer guest poll drops the
// older one, whose answers never land.
TEST(HyperVVmPageTest, OnlyTheNewestGuestPollLands)
{
    HyperV app;
    app.Configs.Records = {GuestConfig(QStringLiteral("Web01"), QStringLiteral("192.0.2.7"))};
    auto bed = app.Open();
    auto& page = bed->Page();
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && page.GuestProcesses()->Visible(); }));
    app.Guest.Lists.Closed = true;
    app.Guest.Processes = Succeeded<ProcessResult>(QList<ProcessInfo>{{1, QStringLiteral("older"), {}, 1, 1}});
    auto older = page.PollGuestAsync();
    app.Guest.Processes = Succeeded<ProcessResult>(QList<ProcessInfo>{{2, QStringLiteral("newer"), {}, 1, 1}});
    auto newer = page.PollGuestAsync();
    EXPECT_THROW(Core::Async::WaitFor(std::move(older)), Core::Async::OperationCanceledError);
    app.Guest.Lists.Open();
    Core::Async::WaitFor(std::move(newer));
    EXPECT_EQ(Pids(*page.GuestProcesses()), QList<int32_t>{2});
}

// A tapped row opens the panel naming that process; the id typed is the
// one killed, on the guest. "-1", "0" and "12a" only alert and keep the
// panel with the text. A kill answered while shown is told and followed by
// a guest poll, whatever its outcome; one answered after the page was left
// tells nothing and polls nothing.
TEST(HyperVVmPageTest, KillOnTheGuest)
{
    HyperV app;
    app.Configs.Records = {GuestConfig(QStringLiteral("Web01"), QStringLiteral("192.0.2.7"))};
    auto bed = app.Open();
    auto& page = bed->Page();
    auto& list = *page.GuestProcesses();
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && list.Visible(); }));

    list.openKill(1);
    EXPECT_TRUE(list.KillPanelVisible());
    EXPECT_EQ(list.KillPrompt(), Text("detail.kill.prompt", {QStringLiteral("w3wp")}));
    for (const char* invalid : {"-1", "0", "12a"}) {
        list.setKillPid(QString::fromLatin1(invalid));
        list.confirmKill();
        EXPECT_EQ(bed->Answer(true), Text("detail.kill.title")) << invalid;
        ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0; }));
        EXPECT_TRUE(list.KillPanelVisible()) << invalid;
        EXPECT_EQ(list.KillPid(), QString::fromLatin1(invalid));
    }
    EXPECT_TRUE(app.Guest.Calls.filter(QStringLiteral("kill:")).isEmpty());

    const int polls = app.Guest.Polls();
    list.setKillPid(QStringLiteral(" 4321 "));
    list.confirmKill();
    EXPECT_FALSE(list.KillPanelVisible());
    ASSERT_TRUE(Eventually([&] { return bed->Dialogs.IsOpen(); }));
    EXPECT_EQ(bed->Dialogs.Message(),
              Text("detail.actionSucceeded", {Text("detail.kill.action", {QStringLiteral("4321")})}));
    EXPECT_EQ(app.Guest.Polls(), polls);
    bed->Answer(true);
    ASSERT_TRUE(Eventually([&] { return app.Guest.Polls() == polls + 1; }));
    EXPECT_TRUE(app.Guest.Calls.contains(QStringLiteral("kill:4321@192.0.2.7")));

    app.Guest.KillResult = Failed<TextResult>(QStringLiteral("Access is denied."));
    list.openKill(0);
    list.setKillPid(QStringLiteral("4"));
    list.confirmKill();
    ASSERT_TRUE(Eventually([&] { return bed->Dialogs.IsOpen(); }));
    EXPECT_EQ(bed->Dialogs.Message(),
              Text("failure.sentence",
                   {Text("detail.kill.action", {QStringLiteral("4")}),
                    Text("failure.withDetail", {Text("failure.unreachable"), QStringLiteral("Access is denied.")})}));
    bed->Answer(true);
    ASSERT_TRUE(Eventually([&] { return app.Guest.Polls() == polls + 2 && page.PendingWork() == 0; }));

    app.Guest.Kills.Closed = true;
    list.openKill(0);
    list.setKillPid(QStringLiteral("7"));
    list.confirmKill();
    ASSERT_TRUE(Eventually([&] { return app.Guest.Kills.Waiting() == 1; }));
    bed->Navigator->SetWindowShown(false);
    app.Guest.Kills.Open();
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0; }));
    EXPECT_FALSE(bed->Dialogs.IsOpen());
    EXPECT_EQ(app.Guest.Polls(), polls + 2);
}

// Closing the page while it waits for the stored configuration, the guest's
// listings or a kill.
TEST(HyperVVmPageTest, ClosingMidGuestWorkTouchesNothing)
{
    enum class Held { Store, Listings, Kill };
    for (const Held held : {Held::Store, Held::Listings, Held::Kill}) {
        SCOPED_TRACE(static_cast<int>(held));
        HyperV app;
        app.Configs.Records = {GuestConfig(QStringLiteral("Web01"), QStringLiteral("192.0.2.7"))};
        app.Configs.Reads.Closed = held == Held::Store;
        app.Guest.Lists.Closed = held == Held::Listings;
        auto bed = app.Open();
        auto* page = bed->Shown;
        if (held == Held::Kill) {
            ASSERT_TRUE(Eventually([&] { return page->PendingWork() == 0 && page->GuestProcesses()->Visible(); }));
            app.Guest.Kills.Closed = true;
            page->GuestProcesses()->openKill(0);
            page->GuestProcesses()->setKillPid(QStringLiteral("4"));
            page->GuestProcesses()->confirmKill();
            ASSERT_TRUE(Eventually([&] { return app.Guest.Kills.Waiting() == 1; }));
        } else if (held == Held::Listings) {
            ASSERT_TRUE(Eventually([&] { return app.Guest.Lists.Waiting() == 3; }));
        }
        EXPECT_TRUE(Tests::ClosePageMidway(*bed->Navigator, page, [&] {
            app.Configs.Reads.Open();
            app.Guest.Lists.Open();
            app.Guest.Kills.Open();
        }));
        EXPECT_FALSE(bed->Dialogs.IsOpen());
    }
}
