#include "app/framework/DialogService.h"
#include "app/framework/Failure.h"
#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/workloads/DockerContainerViewModel.h"
#include "app/pages/workloads/IisSiteViewModel.h"
#include "core/async/WaitFor.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingRoutes.h"
#include "tests/app/pages/PageBed.h"

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::DockerContainerViewModel;
using App::Pages::IisSiteViewModel;
using App::Theme::Tone;
using App::Localization::Text;
using Core::Docker::DockerContainerState;
using Core::Docker::DockerContainerSummary;
using Core::Endpoints::EndpointConfig;
using Core::Monitoring::ConnectivityState;
using Core::Monitoring::EndpointPollResult;
using Tests::Eventually;
using Tests::Gate;
using Tests::PageBed;

namespace {

using TextResult = EndpointPollResult<QString>;

TextResult Done(QString output = QStringLiteral("ok"))
{
    return TextResult::Success({}, std::move(output), QDateTime::currentDateTimeUtc());
}

TextResult Refused(QString message, ConnectivityState state = ConnectivityState::Unreachable)
{
    return TextResult::Failed(
        {}, QDateTime::currentDateTimeUtc(),
        Core::Failure((state == ConnectivityState::TrustMismatch ? Core::FailureKind::IdentityChanged
                                                                 : Core::FailureKind::Unreachable),
                      std::move(message)));
}

// A Docker host that answers what the test sets, holds callers at gates and
// keeps what it was asked ("list", "start:<id>", "logs:<id>", ...).
class FakeDocker final : public Core::Docker::IDockerSshService {
public:
    EndpointPollResult<QList<DockerContainerSummary>> Listing;
    TextResult ActionResult = Done();
    TextResult Output = Done();
    Gate Lists;
    Gate Acts;
    Gate Loads;
    QStringList Calls;

    QCoro::Task<EndpointPollResult<QList<DockerContainerSummary>>> GetContainersAsync(
        EndpointConfig, Core::Async::CancellationToken token) override
    {
        Calls.append(QStringLiteral("list"));
        co_await Lists.PassAsync(token);
        auto answer = Listing;
        co_return answer;
    }
    QCoro::Task<TextResult> StartContainerAsync(EndpointConfig, QString id, Core::Async::CancellationToken t) override
    {
        return Act(QStringLiteral("start:") + id, t);
    }
    QCoro::Task<TextResult> StopContainerAsync(EndpointConfig, QString id, Core::Async::CancellationToken t) override
    {
        return Act(QStringLiteral("stop:") + id, t);
    }
    QCoro::Task<TextResult> RestartContainerAsync(EndpointConfig, QString id, Core::Async::CancellationToken t) override
    {
        return Act(QStringLiteral("restart:") + id, t);
    }
    QCoro::Task<TextResult> GetContainerLogsAsync(EndpointConfig, QString id, Core::Async::CancellationToken t) override
    {
        return Load(QStringLiteral("logs:") + id, t);
    }
    QCoro::Task<TextResult> InspectContainerAsync(EndpointConfig, QString id, Core::Async::CancellationToken t) override
    {
        return Load(QStringLiteral("inspect:") + id, t);
    }

private:
    // As the services do: once sent, an action runs to its end.
    QCoro::Task<TextResult> Act(QString call, Core::Async::CancellationToken)
    {
        Calls.append(call);
        co_await Acts.PassAsync(Core::Async::CancellationToken::None());
        auto answer = ActionResult;
        co_return answer;
    }
    QCoro::Task<TextResult> Load(QString call, Core::Async::CancellationToken token)
    {
        Calls.append(call);
        co_await Loads.PassAsync(token);
        auto answer = Output;
        co_return answer;
    }
};

DockerContainerSummary Container(QString id, DockerContainerState state, std::optional<double> cpu = 12.5)
{
    DockerContainerSummary container;
    container.Id = id;
    container.Name = QStringLiteral("web");
    container.Image = QStringLiteral("nginx:1.27");
    container.State = state;
    container.StatusText = state == DockerContainerState::Running ? QStringLiteral("Up 3 hours")
                                                                  : QStringLiteral("Exited (0) 2 minutes ago");
    container.CpuUsagePercent = cpu;
    container.MemoryUsageBytes = 256LL << 20;
    container.MemoryLimitBytes = 1LL << 30;
    return container;
}

EndpointPollResult<QList<DockerContainerSummary>> Listing(QList<DockerContainerSummary> containers)
{
    return EndpointPollResult<QList<DockerContainerSummary>>::Success({}, std::move(containers),
                                                                      QDateTime::currentDateTimeUtc());
}

constexpr std::chrono::milliseconds Settle{40};

struct DockerBed : PageBed<DockerContainerViewModel> {
    explicit DockerBed(FakeDocker& docker, QString id = QStringLiteral("c0ffee"))
        : PageBed([&docker, id](App::Framework::DialogService& dialogs) {
              return std::make_unique<DockerContainerViewModel>(EndpointConfig{}, id, QStringLiteral("web"), docker,
                                                                dialogs, Settle);
          })
    {
    }
};

} // namespace

// What one poll shows: the container by its exact id, figures that are
// missing or beyond the gauge, a host that cannot be reached or does not
// list the container any more.
TEST(DockerContainerPageTest, APollShowsTheContainerOrWhyNot)
{
    FakeDocker docker;
    struct Case {
        const char* Name;
        EndpointPollResult<QList<DockerContainerSummary>> Listing;
        bool Shown;
        double Cpu;
        QString CpuText;
        Tone StatusTone;
    };
    auto noFigures = Container(QStringLiteral("c0ffee"), DockerContainerState::Exited, std::nullopt);
    noFigures.MemoryLimitBytes = std::nullopt;
    const Case cases[] = {
        {"running", Listing({Container(QStringLiteral("c0ffee"), DockerContainerState::Running)}), true, 12.5,
         QStringLiteral("12.5%"), Tone::None},
        {"beyond the gauge", Listing({Container(QStringLiteral("c0ffee"), DockerContainerState::Running, 250)}), true,
         100, QStringLiteral("250%"), Tone::None},
        {"no figures", Listing({noFigures}), true, 0, QStringLiteral("0%"), Tone::None},
        {"another letter case is another container",
         Listing({Container(QStringLiteral("C0FFEE"), DockerContainerState::Running)}),
         false,
         0,
         {},
         Tone::Warning},
        {"unreachable",
         EndpointPollResult<QList<DockerContainerSummary>>::Failed(
             {}, {}, Core::Failure(Core::FailureKind::Unreachable, QStringLiteral("connection refused"))),
         false,
         0,
         {},
         Tone::Danger},
        {"host key changed",
         EndpointPollResult<QList<DockerContainerSummary>>::Failed(
             {}, {}, Core::Failure(Core::FailureKind::IdentityChanged, QStringLiteral("host key changed"))),
         false,
         0,
         {},
         Tone::Warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        docker.Listing = c.Listing;
        DockerBed bed(docker);
        auto& page = *bed.Shown;
        ASSERT_TRUE(Eventually([&] { return !docker.Calls.isEmpty() && page.PendingWork() == 0; }));
        EXPECT_EQ(page.ObjectShown(), c.Shown);
        EXPECT_EQ(page.StatusTone(), c.StatusTone);
        if (c.Shown) {
            EXPECT_EQ(page.CpuPercentage(), c.Cpu);
            EXPECT_EQ(page.CpuText(), c.CpuText);
            EXPECT_EQ(page.Title(), QStringLiteral("web"));
        } else {
            EXPECT_FALSE(page.StatusText().isEmpty());
        }
        docker.Calls.clear();
    }
    // Memory: a share of the limit, or the missing mark without one.
    docker.Listing = Listing({Container(QStringLiteral("c0ffee"), DockerContainerState::Running)});
    DockerBed bed(docker);
    ASSERT_TRUE(Eventually([&] { return bed.Shown->PendingWork() == 0 && !bed.Shown->Image().isEmpty(); }));
    EXPECT_EQ(bed.Shown->MemoryPercentage(), 25);
    EXPECT_TRUE(bed.Shown->MemoryText().startsWith(QStringLiteral("25")));
}

// Stop asks first, as a destructive question; cancelling sends nothing.
// An accepted stop disables the buttons while it runs, reports its outcome
// in the line under them, and polls again after the settle delay, which sets
// the buttons from the new state. A failure shows the host's words.
TEST(DockerContainerPageTest, ActionsAskReportAndPollAgain)
{
    FakeDocker docker;
    docker.Listing = Listing({Container(QStringLiteral("c0ffee"), DockerContainerState::Running)});
    DockerBed bed(docker);
    auto& page = *bed.Shown;
    auto& actions = *page.Actions();
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && actions.StopEnabled(); }));
    EXPECT_FALSE(actions.StartEnabled());

    page.stop();
    bed.Answer(false);
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0; }));
    EXPECT_EQ(docker.Calls, QStringList{"list"});
    EXPECT_TRUE(actions.StatusText().isEmpty());

    docker.Acts.Closed = true;
    page.stop();
    EXPECT_TRUE(bed.Dialogs.IsDestructive());
    // The question names the container it stops.
    EXPECT_EQ(bed.Dialogs.Title(), QStringLiteral("Stop %1?").arg(page.Title()));
    EXPECT_FALSE(page.Title().isEmpty());
    bed.Answer(true);
    ASSERT_TRUE(Eventually([&] { return docker.Acts.Waiting() == 1; }));
    EXPECT_TRUE(actions.Running());
    EXPECT_FALSE(actions.StartEnabled() || actions.StopEnabled());
    EXPECT_EQ(actions.StatusTone(), Tone::Neutral);
    // A poll meanwhile leaves the buttons alone.
    Core::Async::WaitFor(page.PollAsync());
    EXPECT_FALSE(actions.StopEnabled());

    docker.Listing = Listing({Container(QStringLiteral("c0ffee"), DockerContainerState::Exited)});
    docker.Acts.Open();
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0; }));
    EXPECT_EQ(actions.StatusTone(), Tone::Success);
    EXPECT_FALSE(actions.Running());
    EXPECT_TRUE(actions.StartEnabled());
    EXPECT_FALSE(actions.StopEnabled());
    EXPECT_EQ(docker.Calls.mid(1), (QStringList{"stop:c0ffee", "list", "list"}));

    // Start asks nothing; the host's failure is shown with its words.
    docker.ActionResult = Refused(QStringLiteral("Error: No such container: c0ffee"));
    docker.Calls.clear();
    page.start();
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0; }));
    EXPECT_FALSE(bed.Dialogs.IsOpen());
    EXPECT_EQ(actions.StatusTone(), Tone::Danger);
    EXPECT_TRUE(actions.StatusText().contains(QStringLiteral("No such container")));
    EXPECT_EQ(docker.Calls, (QStringList{"start:c0ffee", "list"}));
}

// Leaving while an action runs: the action runs on, its outcome waits in the
// line for the page to show again (never "in progress" for good), nothing
// is polled while hidden, and the buttons are not left locked.
TEST(DockerContainerPageTest, AnOutcomeReachesAHiddenPage)
{
    FakeDocker docker;
    docker.Listing = Listing({Container(QStringLiteral("c0ffee"), DockerContainerState::Exited)});
    DockerBed bed(docker);
    auto& page = *bed.Shown;
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0; }));
    docker.Acts.Closed = true;
    page.start();
    ASSERT_TRUE(Eventually([&] { return docker.Acts.Waiting() == 1; }));
    bed.Navigator->SetWindowShown(false);
    docker.Calls.clear();
    docker.Acts.Open();
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0; }));
    EXPECT_FALSE(page.Actions()->Running());
    EXPECT_EQ(page.Actions()->StatusTone(), Tone::Success);
    EXPECT_EQ(page.Actions()->StatusText(), Text("object.actionSucceeded", {Text("object.start")}));
    Tests::Wait(Settle * 3);
    EXPECT_TRUE(docker.Calls.isEmpty());

    // A failure the same way; showing again polls and sets the buttons.
    docker.ActionResult = Refused(QStringLiteral("Error: No such container: c0ffee"));
    bed.Navigator->SetWindowShown(true);
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && page.Actions()->StartEnabled(); }));
    docker.Acts.Closed = true;
    page.start();
    ASSERT_TRUE(Eventually([&] { return docker.Acts.Waiting() == 1; }));
    bed.Navigator->SetWindowShown(false);
    docker.Acts.Open();
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0; }));
    EXPECT_EQ(page.Actions()->StatusTone(), Tone::Danger);
    EXPECT_TRUE(page.Actions()->StatusText().contains(QStringLiteral("No such container")));
    bed.Navigator->SetWindowShown(true);
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && docker.Calls.contains(QStringLiteral("list")); }));
    EXPECT_TRUE(page.Actions()->StatusText().contains(QStringLiteral("No such container")));
}

// Closing the page while an action runs: the action ends anyway; its
// failure reaches the dashboard's notices with the page's name, a success
// says nothing more.
TEST(DockerContainerPageTest, AFailureAfterThePageClosedIsStillTold)
{
    FakeDocker docker;
    docker.Listing = Listing({Container(QStringLiteral("c0ffee"), DockerContainerState::Exited)});
    App::Framework::Notices notices;
    for (const bool fails : {false, true}) {
        DockerBed bed(docker);
        bed.Navigator->SetNotices(&notices);
        auto* page = bed.Shown;
        ASSERT_TRUE(Eventually([&] { return page->PendingWork() == 0; }));
        docker.ActionResult = fails ? Refused(QStringLiteral("Error: No such container: c0ffee")) : Done();
        docker.Acts.Closed = true;
        page->start();
        ASSERT_TRUE(Eventually([&] { return docker.Acts.Waiting() == 1; }));
        EXPECT_TRUE(Tests::ClosePageMidway(*bed.Navigator, page, [&] { docker.Acts.Open(); }));
    }
    ASSERT_EQ(notices.Count(), 1);
    EXPECT_EQ(notices.Tone(), Tone::Danger);
    const auto failure = App::Framework::Failures::Describe(App::Framework::Failures::FromPoll(
        Refused(QStringLiteral("Error: No such container: c0ffee")), Text("object.start")));
    EXPECT_EQ(notices.Text(), QStringLiteral("web: ") + failure.Text);
    notices.dismiss();
    EXPECT_EQ(notices.Count(), 0);
}

// Logs and inspection load on request, say when there is nothing, show a
// failure with the host's words, and stay plain lines.
TEST(DockerContainerPageTest, LogsAndInspectionLoadOnRequest)
{
    FakeDocker docker;
    docker.Listing = Listing({Container(QStringLiteral("c0ffee"), DockerContainerState::Running)});
    DockerBed bed(docker);
    auto& page = *bed.Shown;
    docker.Output = Done(QStringLiteral("<b>line 1</b>\nline 2\n"));
    Core::Async::WaitFor(page.LoadLogsAsync());
    EXPECT_EQ(page.LogLines()->stringList(), (QStringList{"<b>line 1</b>", "line 2"}));
    docker.Output = Done(QString());
    Core::Async::WaitFor(page.LoadLogsAsync());
    EXPECT_EQ(page.LogLines()->stringList().size(), 1);
    EXPECT_NE(page.Logs(), QString());
    docker.Output = Refused(QStringLiteral("permission denied"));
    Core::Async::WaitFor(page.LoadInspectionAsync());
    EXPECT_TRUE(page.Inspection().contains(QStringLiteral("permission denied")));
    EXPECT_FALSE(page.InspectionLoading());
    EXPECT_TRUE(docker.Calls.contains(QStringLiteral("inspect:c0ffee")));
}

// Closing the page in the middle of every await.
TEST(DockerContainerPageTest, ClosingMidwayTouchesNothing)
{
    const std::function<void(DockerContainerViewModel&, FakeDocker&, App::Framework::DialogService&)> starts[] = {
        [](auto&, FakeDocker& docker, auto&) { docker.Lists.Closed = true; },
        [](DockerContainerViewModel& page, FakeDocker& docker, auto&) {
            docker.Acts.Closed = true;
            page.start();
        },
        [](DockerContainerViewModel& page, FakeDocker& docker, auto&) {
            docker.Loads.Closed = true;
            page.loadLogs();
        },
        [](DockerContainerViewModel& page, FakeDocker&, auto&) { page.restart(); },
    };
    for (const auto& begin : starts) {
        FakeDocker docker;
        docker.Listing = Listing({Container(QStringLiteral("c0ffee"), DockerContainerState::Exited)});
        docker.Lists.Closed = false;
        DockerBed bed(docker);
        auto* page = bed.Shown;
        ASSERT_TRUE(Eventually([&] { return page->PendingWork() == 0; }));
        begin(*page, docker, bed.Dialogs);
        if (docker.Lists.Closed) {
            page->refresh();
        }
        EXPECT_TRUE(Tests::ClosePageMidway(*bed.Navigator, page, [&] {
            docker.Lists.Open();
            docker.Acts.Open();
            docker.Loads.Open();
            if (bed.Dialogs.IsOpen()) {
                bed.Dialogs.answer(true);
            }
        }));
    }
}

namespace {

class FakeIis final : public Core::Iis::IIisSshService {
public:
    EndpointPollResult<QList<Core::Iis::IisSiteSummary>> Listing;
    TextResult ActionResult = Done();
    Gate Acts;
    QStringList Calls;

    QCoro::Task<EndpointPollResult<QList<Core::Iis::IisSiteSummary>>> GetSitesAsync(
        EndpointConfig, Core::Async::CancellationToken) override
    {
        Calls.append(QStringLiteral("list"));
        auto answer = Listing;
        co_return answer;
    }
    QCoro::Task<TextResult> StartSiteAsync(EndpointConfig, QString n, Core::Async::CancellationToken t) override
    {
        return Act(QStringLiteral("startSite:") + n, t);
    }
    QCoro::Task<TextResult> StopSiteAsync(EndpointConfig, QString n, Core::Async::CancellationToken t) override
    {
        return Act(QStringLiteral("stopSite:") + n, t);
    }
    QCoro::Task<TextResult> RestartSiteAsync(EndpointConfig, QString n, Core::Async::CancellationToken t) override
    {
        return Act(QStringLiteral("restartSite:") + n, t);
    }
    QCoro::Task<TextResult> StartAppPoolAsync(EndpointConfig, QString n, Core::Async::CancellationToken t) override
    {
        return Act(QStringLiteral("startPool:") + n, t);
    }
    QCoro::Task<TextResult> StopAppPoolAsync(EndpointConfig, QString n, Core::Async::CancellationToken t) override
    {
        return Act(QStringLiteral("stopPool:") + n, t);
    }
    QCoro::Task<TextResult> RestartAppPoolAsync(EndpointConfig, QString n, Core::Async::CancellationToken t) override
    {
        return Act(QStringLiteral("restartPool:") + n, t);
    }

private:
    // As the services do: once sent, an action runs to its end.
    QCoro::Task<TextResult> Act(QString call, Core::Async::CancellationToken)
    {
        Calls.append(call);
        co_await Acts.PassAsync(Core::Async::CancellationToken::None());
        auto answer = ActionResult;
        co_return answer;
    }
};

Core::Iis::IisSiteSummary Site(QString name, QString state, QString pool, QString poolState)
{
    return {name, state, QStringLiteral("C:\\inetpub\\wwwroot"), QStringLiteral("http/*:80:"), pool, poolState};
}

struct IisBed : PageBed<IisSiteViewModel> {
    explicit IisBed(FakeIis& iis)
        : PageBed([&iis](App::Framework::DialogService& dialogs) {
              return std::make_unique<IisSiteViewModel>(EndpointConfig{}, QStringLiteral("Default Web Site"), iis,
                                                        dialogs, Settle);
          })
    {
    }
};

EndpointPollResult<QList<Core::Iis::IisSiteSummary>> Sites(QList<Core::Iis::IisSiteSummary> sites)
{
    return EndpointPollResult<QList<Core::Iis::IisSiteSummary>>::Success({}, std::move(sites),
                                                                         QDateTime::currentDateTimeUtc());
}

} // namespace

// The site by its exact name; the state word exactly ("started" is not);
// a pool name with a quote reaches the service whole; a site action and a
// pool action run side by side, each disabling only its own buttons.
TEST(IisSitePageTest, SiteAndPoolActOnTheirOwn)
{
    FakeIis iis;
    iis.Listing = Sites({Site(QStringLiteral("default web site"), QStringLiteral("Started"), {}, {}),
                         Site(QStringLiteral("Default Web Site"), QStringLiteral("Started"), QStringLiteral("a'b"),
                              QStringLiteral("started"))});
    IisBed bed(iis);
    auto& page = *bed.Shown;
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && !page.PoolName().isEmpty(); }));
    EXPECT_EQ(page.PoolName(), QStringLiteral("a'b"));
    EXPECT_EQ(page.SiteStateTone(), static_cast<int>(Tone::Success));
    EXPECT_EQ(page.PoolStateTone(), static_cast<int>(Tone::Neutral));
    EXPECT_TRUE(page.PoolActions()->StartEnabled());
    EXPECT_FALSE(page.SiteActions()->StartEnabled());

    iis.Acts.Closed = true;
    page.restartSite();
    bed.Answer(true);
    ASSERT_TRUE(Eventually([&] { return iis.Acts.Waiting() == 1; }));
    page.startPool();
    ASSERT_TRUE(Eventually([&] { return iis.Acts.Waiting() == 2; }));
    EXPECT_TRUE(page.SiteActions()->Running());
    EXPECT_TRUE(page.PoolActions()->Running());
    iis.Acts.Open();
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0; }));
    EXPECT_TRUE(iis.Calls.contains(QStringLiteral("restartSite:Default Web Site")));
    EXPECT_TRUE(iis.Calls.contains(QStringLiteral("startPool:a'b")));
    EXPECT_FALSE(page.SiteActions()->Running() || page.PoolActions()->Running());
}

// A pool action before any poll found the site asks nothing and sends
// nothing; a site that is gone says so and keeps the last pool.
TEST(IisSitePageTest, NoPoolNoPoolAction)
{
    FakeIis iis;
    iis.Listing = Sites({});
    IisBed bed(iis);
    auto& page = *bed.Shown;
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0 && !page.ObjectShown(); }));
    EXPECT_EQ(page.StatusTone(), Tone::Warning);
    page.stopPool();
    ASSERT_TRUE(Eventually([&] { return page.PendingWork() == 0; }));
    EXPECT_FALSE(bed.Dialogs.IsOpen());
    EXPECT_EQ(iis.Calls, QStringList{"list"});
}
