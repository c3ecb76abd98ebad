#include "app/controls/SemanticColors.h"
#include "app/localization/AppStrings.h"
#include "app/pages/dashboard/DashboardCards.h"
#include "app/pages/dashboard/DashboardViewModel.h"
#include "core/async/Delay.h"
#include "core/async/WaitFor.h"
#include "tests/app/pages/DashboardFakes.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Tollgard;
using namespace std::chrono_literals;
using App::Pages::DashboardViewModel;
using App::Pages::EndpointRowViewModel;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Core::Monitoring::ConnectivityState;

namespace {

// The dashboard over fakes for the Linux host, containers and RDP probe; the
// loading ring steps every 10 ms, and every change reaches the widget
// snapshot in the next turn.
struct BedFakes {
    Tests::FakeLinuxStats linux;
    Tests::FakeDocker docker;
    Tests::FakeRdpProbe rdp;
};

struct Bed : BedFakes, Tests::DashboardHarness {
    explicit Bed(DashboardViewModel::Options options = Quick()) : Tests::DashboardHarness(linux, docker, &rdp, options)
    {
    }
    static DashboardViewModel::Options Quick()
    {
        DashboardViewModel::Options options;
        options.LoadingStep = 10ms;
        return options;
    }
    QStringList Names() const
    {
        QStringList names;
        for (const auto* row : Rows()) {
            names.append(row->DisplayName());
        }
        return names;
    }
};

EndpointConfig Host(const char* name, bool enabled = true, EndpointType type = EndpointType::Ssh,
                    const char* url = "host.lan")
{
    auto endpoint = EndpointConfig::Create(type, QString::fromLatin1(name), QString::fromLatin1(url), {});
    endpoint.IsEnabled = enabled;
    return endpoint;
}

// Hosts a, b, c and d, with the turns' budget spent at once: a turn for each
// piece of the page's work.
struct FourHostsTurnByTurn : Bed {
    FourHostsTurnByTurn() : Bed(OnePieceATurn())
    {
        for (const char* name : {"a", "b", "c", "d"}) {
            store.Endpoints.append(Host(name));
        }
    }
    static DashboardViewModel::Options OnePieceATurn()
    {
        auto options = Quick();
        options.TurnBudget = 0ms;
        return options;
    }
};

} // namespace

// First start: six demonstration endpoints in a fixed order, once per
// installation, also when two reloads start together; all of them fill their
// cards without a network. Deleting them all later seeds nothing.
TEST(DashboardTest, SeedsDemonstrationEndpointsOnce)
{
    Bed bed;
    bed.store.Reads.Closed = true;
    bed.Show();
    bed.dashboard->refresh();
    // While the store is read, no row is no list: the empty state waits.
    EXPECT_FALSE(bed.dashboard->ListKnown());
    bed.store.Reads.Open();
    ASSERT_TRUE(Tests::Eventually([&] { return bed.Rows().size() == 6 && bed.AllPolled(); }));
    EXPECT_TRUE(bed.dashboard->ListKnown());
    ASSERT_EQ(bed.store.Endpoints.size(), 6);
    const EndpointType order[] = {EndpointType::Ssh, EndpointType::WindowsSsh, EndpointType::ProxmoxVe,
                                  EndpointType::Pbs, EndpointType::Esxi,       EndpointType::WindowsRdp};
    for (int i = 0; i < 6; ++i) {
        const auto& endpoint = bed.store.Endpoints.at(i);
        EXPECT_EQ(endpoint.Type, order[i]);
        EXPECT_TRUE(endpoint.IsDemo && endpoint.IsEnabled);
        EXPECT_FALSE(endpoint.Auth.CredentialId.has_value());
        EXPECT_EQ(bed.Rows().at(i)->Endpoint().Id, endpoint.Id);
        EXPECT_TRUE(bed.Rows().at(i)->IsCardVisible()) << i << " " << bed.Rows().at(i)->FallbackText().toStdString();
    }
    EXPECT_TRUE(bed.rdp.Calls.isEmpty());
    EXPECT_EQ(bed.Rows().at(5)->LatencyText(), "8 ms");
    EXPECT_EQ(bed.Rows().at(2)->LatencyText(), "25 ms");
    EXPECT_EQ(bed.dashboard->TotalCount(), 6);
    EXPECT_EQ(bed.dashboard->OnlineCount(), 6);
    EXPECT_TRUE(Tests::Eventually([&] { return bed.widget.Last.size() == 6; }));
    EXPECT_TRUE(Core::Async::WaitFor(bed.services.Stores.Settings->GetHasSeededDemoEndpointsAsync()));

    bed.store.Endpoints.clear();
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    EXPECT_TRUE(bed.store.Endpoints.isEmpty());
    EXPECT_TRUE(bed.Rows().isEmpty());
    EXPECT_EQ(bed.dashboard->TotalCount(), 0);
    EXPECT_EQ(bed.dashboard->OfflineCount(), 0);
}

// A store that refuses the seeding's writes (a keyring whose creation was
// cancelled) leaves the flag clear again, so that a later start seeds.
TEST(DashboardTest, SeedingThatCouldNotWriteIsTriedAgainLater)
{
    Bed bed;
    bed.store.AddFails = true;
    bed.Show();
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    EXPECT_TRUE(bed.Rows().isEmpty());
    EXPECT_FALSE(Core::Async::WaitFor(bed.services.Stores.Settings->GetHasSeededDemoEndpointsAsync()));

    bed.store.AddFails = false;
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    EXPECT_EQ(bed.store.Endpoints.size(), 6);
    EXPECT_TRUE(Core::Async::WaitFor(bed.services.Stores.Settings->GetHasSeededDemoEndpointsAsync()));
}

// Removed rows go, changed rows update in place, new and re-enabled ones are
// appended; disabled endpoints get no row and are not counted; an id the
// store lists twice gets one row, polled once. A store with only disabled
// endpoints is not empty: nothing is seeded. The same when the pass over the
// list takes a turn per endpoint.
TEST(DashboardTest, ReloadBringsRowsInLine)
{
    for (const auto budget : {Bed::Quick().TurnBudget, 0ms}) {
        SCOPED_TRACE(budget.count());
        auto options = Bed::Quick();
        options.TurnBudget = budget;
        Bed bed(options);
        auto a = Host("a");
        auto b = Host("b");
        auto c = Host("c");
        bed.store.Endpoints = {a, b, c, Host("off", false)};
        bed.Show();
        ASSERT_TRUE(Tests::Eventually([&] { return bed.Rows().size() == 3 && bed.AllPolled(); }));
        auto* rowA = bed.Rows().at(0);
        auto* rowC = bed.Rows().at(2);

        c.DisplayName = QStringLiteral("c-renamed");
        auto e = Host("e");
        auto twice = e;
        twice.DisplayName = QStringLiteral("e-again");
        bed.store.Endpoints = {c, a, e, twice};
        const int calls = bed.linux.Calls;
        Core::Async::WaitFor(bed.dashboard->ReloadAsync());
        EXPECT_EQ(bed.Names(), (QStringList{"a", "c-renamed", "e-again"}));
        EXPECT_EQ(bed.Rows().at(0), rowA);
        EXPECT_EQ(bed.Rows().at(1), rowC);
        EXPECT_TRUE(rowC->IsCardVisible()); // keeps its values until its next result
        EXPECT_EQ(bed.linux.Calls, calls + 3);

        a.IsEnabled = false;
        bed.store.Endpoints = {a, c, e};
        Core::Async::WaitFor(bed.dashboard->ReloadAsync());
        EXPECT_EQ(bed.Names(), (QStringList{"c-renamed", "e"}));
        a.IsEnabled = true;
        bed.store.Endpoints = {a, c, e};
        Core::Async::WaitFor(bed.dashboard->ReloadAsync());
        EXPECT_EQ(bed.Names(), (QStringList{"c-renamed", "e", "a"}));
        EXPECT_EQ(bed.dashboard->TotalCount(), 3);

        bed.store.Endpoints = {Host("off", false)};
        Core::Async::WaitFor(bed.dashboard->ReloadAsync());
        EXPECT_TRUE(bed.Rows().isEmpty());
        EXPECT_EQ(bed.dashboard->TotalCount(), 0);
        EXPECT_EQ(bed.store.Endpoints.size(), 1);
    }
}

// One poll per row in flight; a poll that outlives the time-out shows a
// failure, and its late result never overwrites the newer poll's.
TEST(DashboardTest, PollsDoNotOverlapAndLateResultsAreDropped)
{
    auto options = Bed::Quick();
    options.PollTimeout = 300ms;
    Bed bed(options);
    bed.store.Endpoints = {Host("web")};
    bed.linux.Held.Closed = true;
    auto cpu = std::make_shared<double>(10);
    const auto script = bed.linux.Answer;
    bed.linux.Answer = [script, cpu](const EndpointConfig& endpoint) {
        auto result = script(endpoint);
        result.Data.CpuUsagePercent = *cpu;
        return result;
    };
    bed.Show();
    ASSERT_TRUE(Tests::Eventually([&] { return bed.linux.Calls == 1; }));
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    Tests::Settle();
    EXPECT_EQ(bed.linux.Calls, 1);

    auto* row = bed.Rows().at(0);
    ASSERT_TRUE(Tests::Eventually([&] { return row->IsFallbackVisible(); }));
    EXPECT_EQ(row->FallbackText(), QStringLiteral("The host did not answer in time."));
    EXPECT_EQ(row->FallbackTone(), App::Theme::Tone::Danger);
    EXPECT_EQ(bed.dashboard->OnlineCount(), 0);
    EXPECT_EQ(bed.dashboard->OfflineCount(), 1);

    *cpu = 20;
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    ASSERT_TRUE(Tests::Eventually([&] { return bed.linux.Calls == 2; }));
    bed.linux.Held.ReleaseLast();
    ASSERT_TRUE(Tests::Eventually([&] { return row->IsCardVisible(); }));
    EXPECT_EQ(row->CpuPercent(), 20);
    bed.linux.Held.Open();
    Tests::Settle();
    EXPECT_EQ(row->CpuPercent(), 20);
    EXPECT_EQ(bed.dashboard->OnlineCount(), 1);
}

// A host that stops answering behind its card: once its poll runs past the
// overdue mark the card keeps its figures but says they are late (a warning
// dot and line, not the green dot of a fresh answer) until an answer comes.
TEST(DashboardTest, ACardWhosePollIsOverdueSaysSo)
{
    auto options = Bed::Quick();
    options.PollOverdue = 300ms;
    options.PollTimeout = 20s;
    Bed bed(options);
    bed.store.Endpoints = {Host("web")};
    bed.Show();
    ASSERT_TRUE(Tests::Eventually([&] { return !bed.Rows().isEmpty() && bed.Rows().at(0)->IsCardVisible(); }));
    auto* row = bed.Rows().at(0);
    EXPECT_FALSE(row->Overdue());
    EXPECT_EQ(row->DotTone(), App::Theme::Tone::Success);
    const QString latency = row->LatencyText();
    EXPECT_TRUE(latency.endsWith(QStringLiteral(" ms"))) << latency.toStdString();

    bed.linux.Held.Closed = true;
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    ASSERT_TRUE(Tests::Eventually([&] { return row->Overdue(); }));
    EXPECT_TRUE(row->IsCardVisible());
    EXPECT_EQ(row->DotTone(), App::Theme::Tone::Warning);
    EXPECT_EQ(row->SeverityTone(), App::Theme::Tone::Warning);
    EXPECT_EQ(row->LatencyText(), App::Localization::Text("dashboard.overdue"));

    bed.linux.Held.Open();
    ASSERT_TRUE(Tests::Eventually([&] { return !row->Overdue(); }));
    EXPECT_EQ(row->DotTone(), App::Theme::Tone::Success);
    EXPECT_TRUE(row->LatencyText().endsWith(QStringLiteral(" ms")));
}

// Overdue also between polls: figures older than the refresh interval and the
// overdue mark say so while no poll runs (the page hidden, no timer polling),
// stay so on showing again until the new answer comes, and a failure that
// comes replaces them at once. One timer serves every row.
TEST(DashboardTest, FiguresOlderThanTheRhythmAreOverdueWithoutAPoll)
{
    auto options = Bed::Quick();
    options.MinimumRefresh = 1s;
    options.PollOverdue = 400ms;
    Bed bed(options);
    Core::Async::WaitFor(bed.services.Stores.Settings->SetDashboardRefreshSecondsAsync(1));
    bed.store.Endpoints = {Host("web"), Host("db")};
    bed.Show();
    ASSERT_TRUE(Tests::Eventually([&] { return bed.Rows().size() == 2 && bed.AllPolled(); }));
    ASSERT_TRUE(Tests::Eventually([&] { return bed.dashboard->RefreshInterval() == 1s; }));
    auto* web = bed.Rows().at(0);
    auto* db = bed.Rows().at(1);

    // Hidden: nothing polls, and the figures age past 1.4 s.
    bed.navigator->Push(std::make_unique<Tests::BlankPage>());
    const int calls = bed.linux.Calls;
    ASSERT_TRUE(Tests::Eventually([&] { return web->Overdue() && db->Overdue(); }));
    EXPECT_EQ(bed.linux.Calls, calls);
    EXPECT_FALSE(web->PollInFlight);
    EXPECT_TRUE(web->IsCardVisible());
    EXPECT_EQ(web->DotTone(), App::Theme::Tone::Warning);
    EXPECT_EQ(web->LatencyText(), App::Localization::Text("dashboard.overdue"));

    // Shown again with the host holding its answer: still overdue, not green.
    bed.linux.Held.Closed = true;
    bed.navigator->Pop();
    ASSERT_TRUE(Tests::Eventually([&] { return bed.linux.Calls >= calls + 2; }));
    EXPECT_TRUE(web->Overdue());
    EXPECT_EQ(web->DotTone(), App::Theme::Tone::Warning);

    // One host answers, the other fails: fresh figures, and the failure at once.
    bed.linux.Answer = [previous = bed.linux.Answer, db = db->Endpoint().Id](const EndpointConfig& endpoint) {
        if (endpoint.Id == db) {
            return Tests::FakeLinuxStats::Result::Failed(
                endpoint, QDateTime::currentDateTimeUtc(),
                Core::Failure(Core::FailureKind::Unreachable, QStringLiteral("Connection refused")));
        }
        return previous(endpoint);
    };
    bed.linux.Held.Open();
    ASSERT_TRUE(Tests::Eventually([&] { return !web->Overdue() && db->IsFallbackVisible(); }));
    EXPECT_EQ(web->DotTone(), App::Theme::Tone::Success);
    EXPECT_FALSE(db->Overdue());
    EXPECT_TRUE(db->FallbackText().contains(QStringLiteral("Connection refused"))) << db->FallbackText().toStdString();
}

// A failing service shows the row's failure state with its message (its own
// colour for a changed host key), and the tiles are recounted.
TEST(DashboardTest, FailuresShowOnTheCard)
{
    Bed bed;
    bed.store.Endpoints = {Host("web")};
    bed.linux.Answer = [](const EndpointConfig& endpoint) {
        return Tests::FakeLinuxStats::Result::Failed(
            endpoint, {}, Core::Failure(Core::FailureKind::IdentityChanged, QStringLiteral("host key differs")));
    };
    bed.Show();
    ASSERT_TRUE(Tests::Eventually([&] { return bed.AllPolled() && bed.Rows().size() == 1; }));
    auto* row = bed.Rows().at(0);
    EXPECT_TRUE(row->IsFallbackVisible());
    EXPECT_TRUE(row->FallbackText().contains("host key differs"));
    EXPECT_EQ(row->FallbackTone(), App::Theme::Tone::Warning);
    EXPECT_EQ(bed.dashboard->OfflineCount(), 1);

    bed.linux.Throws = true;
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    ASSERT_TRUE(Tests::Eventually([&] { return row->FallbackText().contains("session dropped"); }));
    EXPECT_EQ(row->FallbackTone(), App::Theme::Tone::Danger);

    bed.linux.Throws = false;
    bed.linux.Answer = Tests::FakeLinuxStats().Answer;
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    ASSERT_TRUE(Tests::Eventually([&] { return row->IsCardVisible(); }));
    EXPECT_EQ(row->ContainersText(), "Docker unavailable");
    EXPECT_EQ(bed.dashboard->OnlineCount(), 1);
    EXPECT_TRUE(Tests::Eventually([&] { return bed.widget.Last.size() == 1 && bed.widget.Last.at(0).Online; }));
}

// A row whose first answer has not come is neither online nor offline, on the
// tiles and in the widget snapshot; the counts follow each row as it answers,
// times out (each poll at its own deadline) and goes.
TEST(DashboardTest, TilesFollowEachRow)
{
    auto options = Bed::Quick();
    options.PollTimeout = 400ms;
    Bed bed(options);
    const auto script = bed.linux.Answer;
    bed.linux.Answer = [script](const EndpointConfig& endpoint) {
        if (endpoint.DisplayName == QStringLiteral("down")) {
            return Tests::FakeLinuxStats::Result::Failed(
                endpoint, {}, Core::Failure(Core::FailureKind::Unreachable, QStringLiteral("connection refused")));
        }
        return script(endpoint);
    };
    auto up = Host("up");
    auto down = Host("down");
    auto slow = Host("slow");
    bed.store.Endpoints = {up, down, slow};
    bed.linux.Held.Closed = true;
    // Total, online, offline; and the snapshot, one mark per row: + online,
    // - offline, . loading.
    const auto tiles = [&] {
        return QList<int>{bed.dashboard->TotalCount(), bed.dashboard->OnlineCount(), bed.dashboard->OfflineCount()};
    };
    const auto snapshot = [&] {
        QString marks;
        for (const auto& host : bed.widget.Last) {
            marks += host.Loading ? (host.Online ? QChar('?') : QChar('.')) : (host.Online ? QChar('+') : QChar('-'));
        }
        return marks;
    };
    bed.Show();
    ASSERT_TRUE(Tests::Eventually([&] { return bed.linux.Calls == 3; }));
    EXPECT_EQ(tiles(), (QList<int>{3, 0, 0}));
    ASSERT_TRUE(Tests::Eventually([&] { return snapshot() == "..."; }));

    bed.linux.Held.ReleaseOne();
    bed.linux.Held.ReleaseOne();
    ASSERT_TRUE(Tests::Eventually([&] { return snapshot() == "+-."; }));
    EXPECT_EQ(tiles(), (QList<int>{3, 1, 1}));

    // A new endpoint right after a save is loading, not offline. Its poll and
    // the new polls of the others end at a later deadline than the first
    // poll of the slow row.
    Core::Async::WaitFor(Core::Async::Delay(150ms, Core::Async::CancellationToken::None()));
    bed.store.Endpoints = {up, down, slow, Host("new")};
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    EXPECT_EQ(tiles(), (QList<int>{4, 1, 1}));
    ASSERT_TRUE(Tests::Eventually([&] { return snapshot() == "+-.."; }));
    ASSERT_TRUE(Tests::Eventually([&] { return bed.Rows().at(2)->IsFallbackVisible(); }));
    EXPECT_TRUE(bed.Rows().at(3)->IsLoading());
    EXPECT_EQ(tiles(), (QList<int>{4, 1, 2}));
    ASSERT_TRUE(Tests::Eventually([&] { return snapshot() == "----"; }));
    EXPECT_EQ(tiles(), (QList<int>{4, 0, 4}));

    // Late answers of timed-out polls change nothing; a removed row leaves
    // the count it was in.
    bed.store.Endpoints = {up, slow, Host("off", false)};
    bed.linux.Held.Open();
    Tests::Settle();
    EXPECT_EQ(tiles(), (QList<int>{4, 0, 4}));
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    ASSERT_TRUE(Tests::Eventually([&] { return snapshot() == "++"; }));
    EXPECT_EQ(tiles(), (QList<int>{2, 2, 0}));
}

// An RDP-only host is probed on the port of its address, 3389 without one; a
// failed probe is a failure in the danger colour.
TEST(DashboardTest, RdpRowsProbeTheirPort)
{
    Bed bed;
    bed.store.Endpoints = {Host("desk", true, EndpointType::WindowsRdp, "rdp://desk.lan:3390/"),
                           Host("plain", true, EndpointType::WindowsRdp, "plain.lan")};
    bed.Show();
    ASSERT_TRUE(Tests::Eventually([&] { return bed.AllPolled() && bed.Rows().size() == 2; }));
    EXPECT_EQ(bed.rdp.Targets(), (QList<QPair<QString, int32_t>>{{"desk.lan", 3390}, {"plain.lan", 3389}}));
    EXPECT_EQ(bed.Rows().at(0)->MinimalTitle(), "RDP on port 3390");
    EXPECT_TRUE(bed.Rows().at(0)->ShowMinimalSummary());
    EXPECT_TRUE(bed.Rows().at(0)->LatencyText().endsWith(" ms"));

    // A certificate other than the pinned one is a trust mismatch.
    Core::Async::WaitFor(bed.services.Stores.CertificateTrust->SaveFingerprintAsync(bed.Rows().at(1)->Endpoint().Id,
                                                                                    QStringLiteral("SHA256:old")));
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    ASSERT_TRUE(Tests::Eventually([&] { return bed.Rows().at(1)->IsFallbackVisible(); }));
    EXPECT_EQ(bed.Rows().at(1)->FallbackTone(), App::Theme::Tone::Warning);
    EXPECT_TRUE(bed.Rows().at(0)->IsCardVisible());
    EXPECT_EQ(bed.dashboard->OnlineCount(), 1);

    // A refused probe says it was refused, not merely that the host could
    // not be reached.
    bed.rdp.Answer = Core::Fail(Core::Failure(Core::FailureKind::Refused, QStringLiteral("connection refused"),
                                              std::nullopt, Core::FailureStage::Connect));
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    ASSERT_TRUE(Tests::Eventually([&] { return bed.Rows().at(0)->IsFallbackVisible(); }));
    EXPECT_EQ(bed.Rows().at(0)->FallbackText(),
              QStringLiteral("The connection was refused: nothing accepts connections on that port, or a firewall "
                             "blocks it."));
    EXPECT_EQ(bed.Rows().at(0)->FallbackTone(), App::Theme::Tone::Danger);
}

// The loading ring climbs 35.2, 58.08, ... and stays at 92 until a result.
TEST(DashboardTest, LoadingRingSteps)
{
    Bed bed;
    bed.store.Endpoints = {Host("web")};
    // The first poll is held, so the row stays loading; the ring steps from
    // the moment the row is made, so the row is watched as it is inserted,
    // before the first step can come.
    bed.linux.Held.Closed = true;
    QList<double> steps;
    EndpointRowViewModel* row = nullptr;
    QObject::connect(bed.dashboard->Rows(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int) {
        row = bed.Rows().at(first);
        steps.append(row->LoadingPercent());
        QObject::connect(row, &EndpointRowViewModel::LoadingPercentChanged,
                         [&] { steps.append(row->LoadingPercent()); });
    });
    bed.Show();
    ASSERT_TRUE(Tests::Eventually([&] { return row && row->LoadingPercent() == 92; }));
    Tests::Settle();
    // From nothing, every step in turn, none skipped or repeated, and none
    // past the last while the poll is out.
    const QList<double> expected = {0, 35.2, 58.08, 72.952, 82.6188, 88.90222, 92};
    ASSERT_EQ(steps.size(), expected.size()) << ::testing::PrintToString(steps);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        EXPECT_NEAR(steps.at(i), expected.at(i), 1e-9) << i;
    }
    EXPECT_TRUE(row->IsLoading());
    bed.linux.Held.Open();
    ASSERT_TRUE(Tests::Eventually([&] { return !row->IsLoading(); }));
}

// Poll starts spread over event-loop turns (here one per turn) still reach
// every row once, in store order, before the reload ends.
TEST(DashboardTest, PollsStartedOverSeveralTurnsReachEveryRow)
{
    auto options = Bed::Quick();
    options.TurnBudget = 0ms;
    Bed bed(options);
    QStringList polled;
    const auto script = bed.linux.Answer;
    bed.linux.Answer = [&polled, script](const EndpointConfig& endpoint) {
        polled.append(endpoint.DisplayName);
        return script(endpoint);
    };
    bed.store.Endpoints = {Host("a"), Host("b"), Host("c")};
    bed.Show();
    ASSERT_TRUE(Tests::Eventually([&] { return bed.AllPolled() && bed.Rows().size() == 3; }));
    polled.clear();
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    EXPECT_EQ(polled, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(bed.dashboard->OnlineCount(), 3);
}

// A turn does a budget of the page's work: with the budget spent at once, a
// first appearing makes a row a turn and starts a poll a turn, in the
// store's order, and answers that arrive together show a turn each, the
// tiles following each step.
TEST(DashboardTest, AReloadTakesATurnPerPieceOfWork)
{
    FourHostsTurnByTurn bed;
    const auto shown = [&] {
        const auto rows = bed.Rows();
        return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](auto* row) { return !row->IsLoading(); }));
    };
    // One turn of the event loop at a time, until `done`; the most each
    // count grew in one turn.
    const auto turns = [&](const std::function<bool()>& done) {
        QList<qsizetype> most{0, 0, 0};
        QElapsedTimer limit;
        limit.start();
        while (!done() && limit.elapsed() < 5000) {
            const QList<qsizetype> before{bed.Rows().size(), bed.linux.Calls, shown()};
            QCoreApplication::processEvents();
            const QList<qsizetype> after{bed.Rows().size(), bed.linux.Calls, shown()};
            for (int i = 0; i < 3; ++i) {
                most[i] = std::max(most.at(i), after.at(i) - before.at(i));
            }
            EXPECT_EQ(bed.dashboard->TotalCount(), bed.Rows().size());
            EXPECT_EQ(bed.dashboard->OnlineCount(), shown());
        }
        return most;
    };
    bed.linux.Held.Closed = true;
    bed.Show();
    EXPECT_EQ(turns([&] { return bed.linux.Calls == 4; }), (QList<qsizetype>{1, 1, 0}));
    EXPECT_EQ(bed.Names(), (QStringList{"a", "b", "c", "d"}));
    bed.linux.Held.Open();
    EXPECT_EQ(turns([&] { return shown() == 4; }), (QList<qsizetype>{0, 0, 1}));
    EXPECT_EQ(shown(), 4);
}

// Hiding the page midway through a reload's poll starts starts no more; the
// polls started go, and the next appearing polls every row.
TEST(DashboardTest, HidingStopsTheRemainingPollStarts)
{
    FourHostsTurnByTurn bed;
    bed.linux.Held.Closed = true;
    bed.Show();
    QElapsedTimer limit;
    limit.start();
    while (bed.linux.Calls < 2 && limit.elapsed() < 5000) {
        QCoreApplication::processEvents();
    }
    bed.navigator->SetWindowShown(false);
    const int started = bed.linux.Calls;
    EXPECT_EQ(started, 2);
    Tests::Settle();
    EXPECT_EQ(bed.linux.Calls, started);
    EXPECT_EQ(bed.dashboard->OnlineCount(), 0);

    bed.linux.Held.Open();
    bed.Show();
    ASSERT_TRUE(Tests::Eventually([&] { return bed.AllPolled(); }));
    EXPECT_EQ(bed.linux.Calls, started + 4);
    EXPECT_EQ(bed.dashboard->OnlineCount(), 4);
}

// The widget snapshot goes out with every reload, also one that changes
// nothing it shows, and follows the rows as their polls end.
TEST(DashboardTest, WidgetSnapshotFollowsEveryReloadAndTheRows)
{
    Bed bed;
    for (int i = 0; i < 10; ++i) {
        bed.store.Endpoints.append(Host(qPrintable(QStringLiteral("host-%1").arg(i))));
    }
    const auto online = [&] {
        return std::count_if(bed.widget.Last.begin(), bed.widget.Last.end(),
                             [](const auto& host) { return host.Online; });
    };
    bed.linux.Held.Closed = true;
    bed.Show();
    ASSERT_TRUE(Tests::Eventually([&] { return bed.widget.Updates >= 1; }));
    EXPECT_EQ(bed.widget.Last.size(), 10);
    EXPECT_EQ(online(), 0);

    bed.linux.Held.Open();
    ASSERT_TRUE(Tests::Eventually([&] { return online() == 10; }));

    const int before = bed.widget.Updates;
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    ASSERT_TRUE(Tests::Eventually([&] { return bed.widget.Updates > before; }));
    EXPECT_EQ(bed.widget.Last.size(), 10);
    EXPECT_EQ(online(), 10);

    bed.store.Endpoints.removeLast();
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    ASSERT_TRUE(Tests::Eventually([&] { return bed.widget.Last.size() == 9; }));
}

// A stored 0 or negative interval would reload without pause.
TEST(DashboardTest, RefreshIntervalIsClamped)
{
    const DashboardViewModel::Options options;
    struct Case {
        int32_t stored;
        std::chrono::seconds expected;
    };
    for (const Case c : {Case{0, 20s}, Case{-5, 20s}, Case{1, 5s}, Case{5, 5s}, Case{30, 30s}}) {
        EXPECT_EQ(DashboardViewModel::ClampRefresh(c.stored, options), c.expected) << c.stored;
    }
    Bed bed;
    Core::Async::WaitFor(bed.services.Stores.Settings->SetDashboardRefreshSecondsAsync(0));
    bed.Show();
    ASSERT_TRUE(Tests::Eventually([&] { return bed.dashboard->RefreshInterval() == 20s; }));
    bed.navigator->SetWindowShown(false);
    EXPECT_EQ(bed.dashboard->RefreshInterval(), 0ms);
}

// Polls that end after their row or the page is gone touch nothing.
TEST(DashboardTest, PollsOutliveTheirRowAndThePage)
{
    Bed bed;
    auto web = Host("web");
    bed.store.Endpoints = {web, Host("db")};
    bed.linux.Held.Closed = true;
    bed.Show();
    ASSERT_TRUE(Tests::Eventually([&] { return bed.linux.Calls == 2; }));
    web.IsEnabled = false;
    bed.store.Endpoints = {web, Host("db")};
    bed.store.Endpoints[1].Id = bed.Rows().at(1)->Endpoint().Id;
    Core::Async::WaitFor(bed.dashboard->ReloadAsync());
    ASSERT_EQ(bed.Rows().size(), 1);
    bed.linux.Held.ReleaseOne(); // the removed row's poll
    Tests::Settle();
    EXPECT_EQ(bed.dashboard->OnlineCount(), 0);
    EXPECT_EQ(bed.dashboard->OfflineCount(), 0);
    EXPECT_TRUE(bed.Rows().at(0)->IsLoading());

    bed.navigator.reset();
    bed.linux.Held.Open();
    Tests::Settle();
}
