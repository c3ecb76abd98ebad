#include "app/localization/AppStrings.h"
#include "core/async/WaitFor.h"
#include "core/host/HostSshConfig.h"
#include "tests/app/pages/DetailFakes.h"
#include "app/pages/detail/GuestContainers.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::Detail::EndpointDetailViewModel;
using App::Pages::Detail::HostSectionsViewModel;
using App::Theme::Tone;
using Core::Async::WaitFor;
using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointAuth;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Core::Monitoring::ConnectivityState;
using Core::Monitoring::EndpointPollResult;
using Tests::DetailHarness;
using Tests::Eventually;
using Tests::Settle;

namespace {

EndpointConfig Endpoint(EndpointType type = EndpointType::Ssh, const char* url = "web.lan")
{
    // Off, so that no timer polls in the middle of a test that counts polls.
    auto endpoint = EndpointConfig::Create(type, QStringLiteral("web"), QString::fromLatin1(url),
                                           EndpointAuth{AuthMethod::Identity, QUuid::createUuid()});
    endpoint.AutoRefreshEnabled = false;
    return endpoint;
}

EndpointConfig Demo(EndpointType type)
{
    auto endpoint = Endpoint(type);
    endpoint.IsDemo = true;
    return endpoint;
}

QString Text(const char* key, const QVariantList& args = {}) { return App::Localization::Text(key, args); }

EndpointConfig Stored(DetailHarness& app, const QUuid& id)
{
    for (const auto& endpoint : WaitFor(app.services.Stores.Endpoints->GetAllAsync())) {
        if (endpoint.Id == id) {
            return endpoint;
        }
    }
    return {};
}

} // namespace

// A stored interval the stepper cannot show starts at 10 and is not
// written back; building the page polls nothing and writes nothing.
TEST(EndpointDetailTest, RefreshSettingsFromTheEndpoint)
{
    DetailHarness app;
    const std::pair<int32_t, int> cases[] = {{7, 10}, {0, 10}, {60, 10}, {12, 10}, {15, 15}, {5, 5}, {30, 30}};
    for (const auto& [stored, shown] : cases) {
        auto endpoint = Endpoint();
        endpoint.RefreshIntervalSeconds = stored;
        endpoint.AutoRefreshEnabled = false;
        WaitFor(app.services.Stores.Endpoints->AddAsync(endpoint));
        auto page = app.Make(endpoint);
        EXPECT_EQ(page->RefreshSeconds(), shown) << stored;
        EXPECT_FALSE(page->AutoRefresh());
        Settle();
        EXPECT_EQ(Stored(app, endpoint.Id).RefreshIntervalSeconds, stored);
    }
    EXPECT_EQ(app.stats.Calls, 0);
}

// Switching and stepping write the two settings at once, and only those:
// a credential migrated since the page opened stays migrated.
TEST(EndpointDetailTest, RefreshChangesWriteOnlyTheirTwoSettings)
{
    DetailHarness app;
    auto endpoint = Endpoint();
    endpoint.AutoRefreshEnabled = true;
    endpoint.RefreshIntervalSeconds = 12;
    auto* page = app.Open(endpoint);
    ASSERT_TRUE(Eventually([&] { return !page->Loading(); }));
    EXPECT_TRUE(page->RefreshTimerActive());

    auto migrated = endpoint;
    migrated.Auth.CredentialId = QUuid::createUuid();
    WaitFor(app.services.Stores.Endpoints->UpdateAsync(migrated));

    page->setRefreshSeconds(15);
    Settle();
    auto stored = Stored(app, endpoint.Id);
    EXPECT_EQ(stored.RefreshIntervalSeconds, 15);
    EXPECT_EQ(stored.Auth, migrated.Auth);

    page->setAutoRefresh(false);
    Settle();
    EXPECT_FALSE(page->RefreshTimerActive());
    stored = Stored(app, endpoint.Id);
    EXPECT_FALSE(stored.AutoRefreshEnabled);
    EXPECT_EQ(stored.RefreshIntervalSeconds, 15);

    // Off: the interval still reaches the store, and no timer starts.
    page->setRefreshSeconds(25);
    Settle();
    EXPECT_EQ(Stored(app, endpoint.Id).RefreshIntervalSeconds, 25);
    EXPECT_FALSE(page->RefreshTimerActive());

    // On again: a poll at once and the timer.
    const int before = app.stats.Calls;
    page->setAutoRefresh(true);
    EXPECT_EQ(app.stats.Calls, before + 1);
    EXPECT_TRUE(page->RefreshTimerActive());

    // A deleted endpoint: the write fails quietly, the page keeps its values.
    WaitFor(app.services.Stores.Endpoints->DeleteAsync(endpoint.Id));
    page->setRefreshSeconds(5);
    Settle();
    EXPECT_EQ(page->RefreshSeconds(), 5);
    EXPECT_TRUE(page->StatusText().isEmpty()) << page->StatusText().toStdString();
}

TEST(EndpointDetailTest, LoadingGaugeEasesToItsCeilingAndGoesWithTheFirstPoll)
{
    double percent = 0;
    QList<double> steps;
    for (int i = 0; i < 7; ++i) {
        percent = EndpointDetailViewModel::NextLoadingPercent(percent);
        steps.append(percent);
    }
    const QList<double> expected{35.2, 58.08, 72.952, 82.6188, 88.90222, 92, 92};
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(steps.at(i), expected.at(i), 1e-4) << i;
    }

    DetailHarness app;
    app.stats.Held.Closed = true;
    auto* page = app.Open(Endpoint());
    ASSERT_TRUE(Eventually([&] { return page->LoadingPercent() >= 92; }));
    EXPECT_TRUE(page->Loading());
    // Leaving and coming back before a poll ended starts the gauge again.
    app.navigator->SetWindowShown(false);
    app.navigator->SetWindowShown(true);
    EXPECT_LT(page->LoadingPercent(), 92);
    app.stats.Held.Open();
    ASSERT_TRUE(Eventually([&] { return !page->Loading(); }));
    app.navigator->SetWindowShown(false);
    app.navigator->SetWindowShown(true);
    EXPECT_FALSE(page->Loading());
}

// Poll A is slow; the page is left and shown again, which starts poll B.
// B ends first, then A: B's figures stay, A is dropped. A tick while a poll
// runs starts none.
TEST(EndpointDetailTest, OnlyTheNewestPollOfAShownPageLands)
{
    DetailHarness app;
    int call = 0;
    app.stats.Answer = [&](const EndpointConfig& endpoint) {
        ++call;
        return Tests::FakeHostStats::Result::Success(endpoint, Tests::FakeHostStats::Stats(2, call == 1 ? 11 : 22),
                                                     QDateTime::currentDateTimeUtc());
    };
    app.stats.Held.Closed = true;
    app.stats.HonoursCancel = false;
    auto endpoint = Endpoint();
    endpoint.AutoRefreshEnabled = true;
    auto* page = app.Open(endpoint);
    ASSERT_EQ(app.stats.Held.Waiting(), 1);

    // Ticks come and go while A waits: no second request.
    Tests::Wait(std::chrono::milliseconds(250));
    EXPECT_EQ(app.stats.Calls, 1);

    app.navigator->SetWindowShown(false);
    app.navigator->SetWindowShown(true);
    ASSERT_EQ(app.stats.Held.Waiting(), 2);
    // B first.
    app.stats.Held.ReleaseLast();
    ASSERT_TRUE(Eventually([&] { return !page->Loading(); }));
    EXPECT_EQ(DetailHarness::Host(page)->Stats()->CpuPercent(), 22);
    app.stats.Held.ReleaseOne();
    Settle();
    EXPECT_EQ(DetailHarness::Host(page)->Stats()->CpuPercent(), 22);
    // A refresh may have started meanwhile and wait at the gate, which it
    // does not leave when cancelled: open it, and the page goes.
    EXPECT_TRUE(Tests::ClosePageMidway(*app.navigator, page, [&] { app.stats.Held.Open(); }));
}

// Closing the page while its poll, its location lookup or its kill waits:
// nothing touches the page afterwards, and the page goes.
TEST(EndpointDetailTest, ClosingMidwayLeavesNothingBehind)
{
    {
        DetailHarness app;
        app.stats.Held.Closed = true;
        app.geolocation.Held.Closed = true;
        auto* page = app.Open(Endpoint());
        ASSERT_EQ(app.stats.Held.Waiting(), 1);
        EXPECT_TRUE(Tests::ClosePageMidway(*app.navigator, page, [&] {
            app.stats.Held.Open();
            app.geolocation.Held.Open();
        }));
    }
    {
        DetailHarness app;
        auto* page = app.Open(Endpoint());
        ASSERT_TRUE(Eventually([&] { return !page->Loading(); }));
        auto* host = DetailHarness::Host(page);
        app.processes.KillHeld.Closed = true;
        host->ProcessList()->openKill(0);
        host->ProcessList()->setKillPid(QStringLiteral("20"));
        host->ProcessList()->confirmKill();
        ASSERT_EQ(app.processes.KillHeld.Waiting(), 1);
        EXPECT_TRUE(Tests::ClosePageMidway(*app.navigator, page, [&] { app.processes.KillHeld.Open(); }));
        EXPECT_FALSE(app.dialogs.IsOpen());
    }
}

// Statistics decide the page: their failure hides every section whatever
// the rest brought; a container failure hides the containers alone; an empty
// container list still shows its section.
TEST(EndpointDetailTest, LinuxPollFillsOrHidesTheSections)
{
    DetailHarness app;
    auto* page = app.Open(Endpoint());
    ASSERT_TRUE(Eventually([&] { return !page->Loading(); }));
    auto* host = DetailHarness::Host(page);
    EXPECT_TRUE(host->Stats()->Visible());
    EXPECT_TRUE(host->ProcessList()->Visible());
    EXPECT_TRUE(host->ContainersVisible());
    EXPECT_EQ(host->Containers()->Count(), 0);
    EXPECT_FALSE(host->IisSitesVisible());
    EXPECT_TRUE(page->StatusText().isEmpty());
    EXPECT_EQ(host->Stats()->Cores()->Count(), 4);

    // A changed key adds where the new one is taken: the endpoint's Test.
    struct Case {
        const char* name;
        ConnectivityState state;
        Tone tone;
        const char* format;
        QString advice;
    };
    const Case cases[] = {{"refused", ConnectivityState::Unreachable, Tone::Danger, "failure.unreachable", {}},
                          {"key changed", ConnectivityState::TrustMismatch, Tone::Warning, "failure.identityChanged",
                           QStringLiteral(" To look at the new fingerprint and accept it, edit the endpoint and "
                                          "choose Test.")}};
    for (const auto& c : cases) {
        app.stats.Answer = [&](const EndpointConfig& endpoint) {
            return Tests::FakeHostStats::Result::Failed(
                endpoint, {},
                Core::Failure((c.state == ConnectivityState::TrustMismatch ? Core::FailureKind::IdentityChanged
                                                                           : Core::FailureKind::Unreachable),
                              QString::fromLatin1(c.name)));
        };
        WaitFor(page->PollAsync());
        EXPECT_FALSE(host->Stats()->Visible()) << c.name;
        EXPECT_FALSE(host->ProcessList()->Visible()) << c.name;
        EXPECT_FALSE(host->ContainersVisible()) << c.name;
        EXPECT_EQ(page->StatusText(), Text("failure.sentence", {Text("detail.pollAction", {QStringLiteral("web")}),
                                                                Text("failure.withDetail",
                                                                     {Text(c.format), QString::fromLatin1(c.name)})}) +
                                          c.advice);
        EXPECT_EQ(page->StatusTone(), c.tone);
    }

    app.stats.Answer = [](const EndpointConfig& endpoint) {
        return Tests::FakeHostStats::Result::Success(endpoint, Tests::FakeHostStats::Stats(2, 5), {});
    };
    app.docker.Answer.reset();
    WaitFor(page->PollAsync());
    EXPECT_TRUE(host->Stats()->Visible());
    EXPECT_TRUE(host->ProcessList()->Visible());
    EXPECT_FALSE(host->ContainersVisible());
    EXPECT_TRUE(page->StatusText().isEmpty());
    // The load history went on across the failures: one sample per success.
    EXPECT_EQ(host->Stats()->LoadSamples().size(), 2);
    EXPECT_FALSE(host->Stats()->LoadHintVisible());
}

// Demonstration hosts fill every section of their kind from canned data;
// the load history of a demonstration host starts with eight samples.
TEST(EndpointDetailTest, DemonstrationHostsShowEverySection)
{
    DetailHarness app;
    Core::Docker::DockerContainerSummary container;
    container.Id = QStringLiteral("c1");
    container.Name = QStringLiteral("web");
    app.docker.Answer = QList<Core::Docker::DockerContainerSummary>{container};
    auto* windows = app.Open(Demo(EndpointType::WindowsSsh));
    ASSERT_TRUE(Eventually([&] { return !windows->Loading(); }));
    auto* host = DetailHarness::Host(windows);
    EXPECT_TRUE(host->Stats()->Visible());
    EXPECT_TRUE(host->IisSitesVisible());
    EXPECT_TRUE(host->DatabasesVisible());
    EXPECT_TRUE(host->HyperVVisible());
    EXPECT_GT(host->IisSites()->Count(), 0);
    EXPECT_EQ(host->Stats()->LoadSamples().size(), 9);
    // Taps open the object pages on this host; the edit item its editor.
    host->openIisSite(0);
    host->openHyperVVm(0);
    host->openContainer(0);
    host->openIisSite(99);
    windows->edit();
    ASSERT_EQ(app.routes.Taken.size(), 4);
    EXPECT_TRUE(app.routes.Taken.at(0).startsWith(QStringLiteral("iis/")));
    // A machine opens by its id: its name may be another machine's too.
    EXPECT_EQ(app.routes.Taken.at(1).toStdString(), "hyperv/3f1d8a52-6c0e-4b7a-9d21-5e8f0c4a7b13/DC01:web");
    EXPECT_EQ(app.routes.Taken.at(2), QStringLiteral("docker/c1:web"));
    EXPECT_EQ(app.routes.Taken.at(3), QStringLiteral("editor:web"));
    EXPECT_EQ(app.routes.Endpoints.at(2).Id, windows->Endpoint().Id);

    auto* rdp = app.Open(Demo(EndpointType::WindowsRdp));
    ASSERT_TRUE(Eventually([&] { return !rdp->Loading(); }));
    EXPECT_EQ(rdp->StatusText(), Text("detail.reachable", {8}));
    EXPECT_EQ(rdp->StatusTone(), Tone::Success);
    EXPECT_FALSE(DetailHarness::Host(rdp)->Stats()->Visible());
    EXPECT_TRUE(app.rdp.Calls.isEmpty());
}

// An RDP-only host answers through its certificate probe, on 3389 unless
// the address names a port; a failed probe is a failure, never a mismatch.
TEST(EndpointDetailTest, RdpOnlyHostIsProbed)
{
    DetailHarness app;
    auto* plain = app.Open(Endpoint(EndpointType::WindowsRdp, "desk.lan"));
    ASSERT_TRUE(Eventually([&] { return !plain->Loading(); }));
    EXPECT_EQ(plain->StatusTone(), Tone::Success);
    app.rdp.Answer = Core::Fail(
        Core::Failure(Core::FailureKind::Failed, QStringLiteral("refused"), std::nullopt, Core::FailureStage::Connect));
    auto* ported = app.Open(Endpoint(EndpointType::WindowsRdp, "rdp://desk.lan:3390/"));
    ASSERT_TRUE(Eventually([&] { return !ported->Loading(); }));
    EXPECT_EQ(app.rdp.Targets(), (QList<QPair<QString, int32_t>>{{"desk.lan", 3389}, {"desk.lan", 3390}}));
    EXPECT_EQ(
        ported->StatusText(),
        Text("failure.sentence", {Text("detail.pollAction", {QStringLiteral("web")}),
                                  Text("failure.withDetail", {Text("failure.failed"), QStringLiteral("refused")})}));
    EXPECT_EQ(ported->StatusTone(), Tone::Danger);

    // A reason the probe stated stands in place of OpenSSL's words.
    app.rdp.Answer = Core::Fail(Core::Failure(Core::FailureKind::ProtocolError,
                                              QStringLiteral("SSL handshake failed: wrong version number"),
                                              Core::UserText::Reason("tls.notTls"), Core::FailureStage::Connect));
    auto* plainText = app.Open(Endpoint(EndpointType::WindowsRdp, "rdp://desk.lan:3391/"));
    ASSERT_TRUE(Eventually([&] { return !plainText->Loading(); }));
    EXPECT_EQ(
        plainText->StatusText(),
        Text("failure.sentence", {Text("detail.pollAction", {QStringLiteral("web")}),
                                  Text("failure.withDetail", {Text("failure.protocolError"), Text("tls.notTls")})}));
}

TEST(EndpointDetailTest, UnknownKindSaysSoAndStopsLoading)
{
    DetailHarness app;
    auto endpoint = Endpoint(static_cast<EndpointType>(9));
    WaitFor(app.services.Stores.Endpoints->AddAsync(endpoint));
    auto* shown = app.navigator->Push(std::make_unique<EndpointDetailViewModel>(
        endpoint,
        App::Pages::Detail::DetailServices{
            *app.services.Stores.Endpoints, *app.services.Stores.Settings, app.geolocation, app.dialogs,
            App::Pages::Detail::HostActionServices{app.services.ProxmoxVe, app.services.PbsHostControl, app.stats,
                                                   app.services.WindowsHostStats, app.services.Esxi,
                                                   *app.services.Stores.HostSshConfigs}},
        app.routes, App::Pages::Detail::DetailBodyFactory{}, app.FastOptions()));
    auto* detail = static_cast<EndpointDetailViewModel*>(shown);
    ASSERT_TRUE(Eventually([&] { return !detail->Loading(); }));
    EXPECT_EQ(detail->StatusText(), Text("detail.unsupportedKind"));
    EXPECT_EQ(detail->StatusTone(), Tone::Neutral);
    EXPECT_EQ(detail->Body(), nullptr);
}

// Stable sort, ascending by the key and reversed for descending, so ties
// keep the host's order ascending and the reverse descending.
TEST(EndpointDetailTest, ProcessSortTiesAndDirection)
{
    using Core::Host::ProcessInfo;
    using App::Pages::ProcessSortColumn;
    const QList<ProcessInfo> polled{{3, QStringLiteral("b"), QString(), 5, 300},
                                    {1, QStringLiteral("A"), QString(), 9, 100},
                                    {2, QStringLiteral("c"), QString(), 5, 200}};
    auto pids = [](const QList<ProcessInfo>& list) {
        QList<int32_t> ids;
        for (const auto& p : list) {
            ids.append(p.Pid);
        }
        return ids;
    };
    const struct {
        ProcessSortColumn column;
        bool descending;
        QList<int32_t> expected;
    } cases[] = {
        {ProcessSortColumn::Cpu, true, {1, 2, 3}},  {ProcessSortColumn::Cpu, false, {3, 2, 1}},
        {ProcessSortColumn::Pid, false, {1, 2, 3}}, {ProcessSortColumn::Name, false, {1, 3, 2}},
        {ProcessSortColumn::Mem, true, {3, 2, 1}},  {ProcessSortColumn::User, false, {3, 1, 2}},
        {ProcessSortColumn::User, true, {2, 1, 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pids(App::Pages::ProcessListViewModel::SortProcesses(polled, c.column, c.descending)), c.expected)
            << static_cast<int>(c.column) << c.descending;
    }

    // Taps: CPU first (descending, marked); the same header turns it round;
    // another header starts ascending, except memory.
    DetailHarness app;
    auto* page = app.Open(Endpoint());
    ASSERT_TRUE(Eventually([&] { return !page->Loading(); }));
    auto* host = DetailHarness::Host(page);
    EXPECT_EQ(host->ProcessList()->Headers().at(3), Text("detail.processes.cpu") + QStringLiteral(" \u25bc"));
    EXPECT_EQ(host->ProcessList()->Headers().at(0), Text("detail.processes.pid"));
    EXPECT_EQ(host->ProcessList()->SortedProcesses().first().Pid, 20);
    const struct {
        int tap;
        ProcessSortColumn column;
        bool descending;
    } taps[] = {{3, ProcessSortColumn::Cpu, false},
                {3, ProcessSortColumn::Cpu, true},
                {1, ProcessSortColumn::Name, false},
                {4, ProcessSortColumn::Mem, true},
                {0, ProcessSortColumn::Pid, false}};
    for (const auto& t : taps) {
        host->ProcessList()->sortBy(t.tap);
        EXPECT_EQ(host->ProcessList()->SortColumn(), t.column) << t.tap;
        EXPECT_EQ(host->ProcessList()->SortDescending(), t.descending) << t.tap;
    }
    // A new poll keeps the sort.
    WaitFor(page->PollAsync());
    EXPECT_EQ(host->ProcessList()->SortColumn(), ProcessSortColumn::Pid);
    EXPECT_EQ(host->ProcessList()->SortedProcesses().first().Pid, 10);
}

TEST(EndpointDetailTest, OnlyWholeProcessIdsFromOneUp)
{
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {" 1234 ", 1234},           {"1", 1},
        {"2147483647", 2147483647}, {"2147483648", std::nullopt},
        {"12a", std::nullopt},      {"-1", std::nullopt},
        {"0", std::nullopt},        {"+5", std::nullopt},
        {"", std::nullopt},         {"1 2", std::nullopt},
        {"\u0661", std::nullopt}};
    for (const auto& [text, pid] : cases) {
        EXPECT_EQ(App::Pages::ProcessListViewModel::ParsePid(QString::fromUtf8(text)), pid) << text;
    }
}

// The kill panel: an invalid id alerts and sends nothing (the panel stays
// with the text); a valid one closes the panel, kills that id through the
// kind's service, says how it went and polls again. Left meanwhile: no
// alert and no poll.
TEST(EndpointDetailTest, KillFlow)
{
    DetailHarness app;
    auto* page = app.Open(Endpoint());
    ASSERT_TRUE(Eventually([&] { return !page->Loading(); }));
    auto* host = DetailHarness::Host(page);

    host->ProcessList()->openKill(1);
    EXPECT_TRUE(host->ProcessList()->KillPanelVisible());
    EXPECT_EQ(host->ProcessList()->KillPrompt(), Text("detail.kill.prompt", {QStringLiteral("nginx")}));
    EXPECT_FALSE(host->ProcessList()->KillConfirmEnabled());
    host->ProcessList()->setKillPid(QStringLiteral("   "));
    EXPECT_FALSE(host->ProcessList()->KillConfirmEnabled());
    for (const char* invalid : {"12a", "-1", "0"}) {
        host->ProcessList()->setKillPid(QString::fromLatin1(invalid));
        host->ProcessList()->confirmKill();
        ASSERT_TRUE(app.Answer(true)) << invalid;
        EXPECT_TRUE(host->ProcessList()->KillPanelVisible());
        EXPECT_EQ(host->ProcessList()->KillPid(), QString::fromLatin1(invalid));
    }
    EXPECT_TRUE(app.processes.Kills.isEmpty());

    const int polls = app.stats.Calls;
    host->ProcessList()->setKillPid(QStringLiteral(" 4321 "));
    host->ProcessList()->confirmKill();
    EXPECT_FALSE(host->ProcessList()->KillPanelVisible());
    EXPECT_TRUE(host->ProcessList()->KillPid().isEmpty());
    ASSERT_TRUE(Eventually([&] { return app.dialogs.IsOpen(); }));
    EXPECT_EQ(app.dialogs.Message(),
              Text("detail.actionSucceeded", {Text("detail.kill.action", {QStringLiteral("4321")})}));
    EXPECT_EQ(app.stats.Calls, polls);
    ASSERT_TRUE(app.Answer(true));
    EXPECT_EQ(app.processes.Kills, QList<int32_t>{4321});
    ASSERT_TRUE(Eventually([&] { return app.stats.Calls == polls + 1; }));

    app.processes.KillAnswer = EndpointPollResult<QString>::Failed(
        {}, {}, Core::Failure(Core::FailureKind::Unreachable, QStringLiteral("No such process")));
    host->ProcessList()->openKill(0);
    host->ProcessList()->setKillPid(QStringLiteral("99"));
    host->ProcessList()->confirmKill();
    ASSERT_TRUE(Eventually([&] { return app.dialogs.IsOpen(); }));
    EXPECT_EQ(app.dialogs.Message(),
              Text("failure.sentence",
                   {Text("detail.kill.action", {QStringLiteral("99")}),
                    Text("failure.withDetail", {Text("failure.unreachable"), QStringLiteral("No such process")})}));
    ASSERT_TRUE(app.Answer(true));

    app.processes.KillHeld.Closed = true;
    host->ProcessList()->openKill(0);
    host->ProcessList()->setKillPid(QStringLiteral("7"));
    host->ProcessList()->confirmKill();
    const int before = app.stats.Calls;
    app.navigator->SetWindowShown(false);
    app.processes.KillHeld.Open();
    Settle();
    EXPECT_FALSE(app.dialogs.IsOpen());
    app.navigator->SetWindowShown(true);
    Settle();
    // Only the appearance's own poll.
    EXPECT_EQ(app.stats.Calls, before + 1);
}

// Which buttons the card shows and enables, by kind, demonstration flag,
// authentication and stored host SSH access.
TEST(EndpointDetailTest, ActionsCardByKind)
{
    struct Case {
        const char* name;
        EndpointType kind;
        bool demo;
        AuthMethod auth;
        bool hostSsh;
        bool consoleVisible, consoleEnabled;
        const char* consoleHint;
        bool rdpVisible, rdpEnabled;
        const char* rdpHint;
        bool powerVisible, powerEnabled;
        const char* powerHint;
    };
    const Case cases[] = {
        {"linux", EndpointType::Ssh, false, AuthMethod::SshKey, false, true, true, nullptr, false, false, nullptr, true,
         true, nullptr},
        {"windows identity", EndpointType::WindowsSsh, false, AuthMethod::Identity, false, true, true, nullptr, true,
         true, nullptr, true, true, nullptr},
        {"windows key", EndpointType::WindowsSsh, false, AuthMethod::SshKey, false, true, true, nullptr, true, false,
         "detail.actions.rdpNeedsIdentity", true, true, nullptr},
        {"esxi", EndpointType::Esxi, false, AuthMethod::Identity, false, true, true, nullptr, false, false, nullptr,
         true, true, nullptr},
        {"rdp only", EndpointType::WindowsRdp, false, AuthMethod::Identity, false, false, true, nullptr, true, true,
         nullptr, false, true, nullptr},
        {"rdp only demo", EndpointType::WindowsRdp, true, AuthMethod::Identity, false, false, true, nullptr, true,
         false, "detail.actions.demoHint", false, true, nullptr},
        {"pve without ssh", EndpointType::ProxmoxVe, false, AuthMethod::ApiKey, false, true, false,
         "detail.actions.consoleNeedsSsh", false, false, nullptr, true, true, nullptr},
        {"pve with ssh", EndpointType::ProxmoxVe, false, AuthMethod::ApiKey, true, true, true, nullptr, false, false,
         nullptr, true, true, nullptr},
        {"pbs without ssh", EndpointType::Pbs, false, AuthMethod::ApiKey, false, true, false,
         "detail.actions.consoleNeedsSsh", false, false, nullptr, true, false, "detail.actions.pbsPowerNeedsSsh"},
        {"pbs with ssh", EndpointType::Pbs, false, AuthMethod::ApiKey, true, true, true, nullptr, false, false, nullptr,
         true, true, nullptr},
        // A demonstration host has no power action (it would only pretend);
        // the one note under the buttons says so for all of them.
        {"pbs demo", EndpointType::Pbs, true, AuthMethod::ApiKey, true, true, false, "detail.actions.demoHint", false,
         false, nullptr, true, false, nullptr},
        {"linux demo", EndpointType::Ssh, true, AuthMethod::Identity, false, true, false, "detail.actions.demoHint",
         false, false, nullptr, true, false, nullptr},
        {"windows demo", EndpointType::WindowsSsh, true, AuthMethod::Identity, false, true, false,
         "detail.actions.demoHint", true, false, nullptr, true, false, nullptr},
        {"unknown kind", static_cast<EndpointType>(9), false, AuthMethod::Identity, false, true, true, nullptr, false,
         false, nullptr, false, true, nullptr},
    };
    for (const auto& c : cases) {
        DetailHarness app;
        auto endpoint = Endpoint(c.kind);
        endpoint.IsDemo = c.demo;
        endpoint.Auth.Method = c.auth;
        if (c.hostSsh) {
            WaitFor(app.services.Stores.HostSshConfigs->SaveAsync(
                Core::Host::HostSshConfig{endpoint.Id, 2222, AuthMethod::Identity, QUuid::createUuid(), std::nullopt}));
        }
        auto page = app.Make(endpoint);
        Settle();
        auto* actions = page->Actions();
        EXPECT_EQ(actions->ConsoleVisible(), c.consoleVisible) << c.name;
        EXPECT_EQ(actions->ConsoleEnabled(), c.consoleEnabled) << c.name;
        EXPECT_EQ(actions->ConsoleHint(), c.consoleHint ? Text(c.consoleHint) : QString()) << c.name;
        EXPECT_EQ(actions->RdpVisible(), c.rdpVisible) << c.name;
        EXPECT_EQ(actions->RdpEnabled(), c.rdpEnabled) << c.name;
        EXPECT_EQ(actions->RdpHint(), c.rdpHint ? Text(c.rdpHint) : QString()) << c.name;
        EXPECT_EQ(actions->PowerVisible(), c.powerVisible) << c.name;
        EXPECT_EQ(actions->PowerEnabled(), c.powerEnabled) << c.name;
        EXPECT_EQ(actions->PowerHint(), c.powerHint ? Text(c.powerHint) : QString()) << c.name;
    }
}

// Cancelled: nothing. Confirmed: the kind's service, the outcome on the
// card and the buttons back; a service that throws shows its text and gives
// the buttons back too.
TEST(EndpointDetailTest, HostPowerActions)
{
    DetailHarness app;
    auto* page = app.Open(Endpoint());
    auto* actions = page->Actions();

    actions->restartHost();
    ASSERT_TRUE(Eventually([&] { return app.dialogs.IsOpen(); }));
    EXPECT_TRUE(app.dialogs.IsDestructive());
    EXPECT_EQ(app.dialogs.Title(), Text("detail.actions.restartQuestion", {QStringLiteral("web")}));
    ASSERT_TRUE(app.Answer(false));
    EXPECT_TRUE(app.stats.PowerCalls.isEmpty());
    EXPECT_TRUE(actions->ActionStatusText().isEmpty());

    actions->shutdownHost();
    ASSERT_TRUE(app.Answer(true));
    ASSERT_TRUE(Eventually([&] { return !actions->ActionStatusText().isEmpty() && actions->PowerEnabled(); }));
    EXPECT_EQ(app.stats.PowerCalls, QList<Core::Host::HostPowerAction>{Core::Host::HostPowerAction::Shutdown});
    EXPECT_EQ(actions->ActionStatusText(), Text("detail.actions.succeeded", {Text("detail.actions.shutdown")}));
    EXPECT_EQ(actions->ActionStatusTone(), Tone::Success);

    app.stats.PowerThrows = true;
    actions->restartHost();
    ASSERT_TRUE(app.Answer(true));
    ASSERT_TRUE(Eventually([&] { return actions->ActionStatusTone() == Tone::Danger; }));
    EXPECT_EQ(actions->ActionStatusText(),
              Text("failure.sentence",
                   {Text("detail.actions.restart"),
                    Text("failure.withDetail", {Text("failure.failed"), QStringLiteral("channel closed")})}));
    EXPECT_TRUE(actions->PowerEnabled());

    app.stats.PowerThrows = false;
    app.stats.PowerAnswer = EndpointPollResult<QString>::Failed(
        {}, {}, Core::Failure(Core::FailureKind::IdentityChanged, QStringLiteral("host key changed")));
    actions->restartHost();
    ASSERT_TRUE(app.Answer(true));
    ASSERT_TRUE(Eventually([&] { return actions->ActionStatusText().contains(QStringLiteral("host key")); }));
    EXPECT_EQ(actions->ActionStatusTone(), Tone::Warning);

    // A demonstration host offers no power action: asked anyway, it asks
    // nothing and reports nothing (never a success).
    for (const auto kind : {EndpointType::Pbs, EndpointType::ProxmoxVe, EndpointType::WindowsSsh}) {
        auto* demo = app.Open(Demo(kind));
        EXPECT_FALSE(demo->Actions()->PowerEnabled());
        demo->Actions()->restartHost();
        demo->Actions()->shutdownHost();
        Settle();
        EXPECT_FALSE(app.dialogs.IsOpen());
        EXPECT_TRUE(demo->Actions()->ActionStatusText().isEmpty());
    }
}

// The console opens on the endpoint itself, or for the Proxmox kinds on the
// node through its stored SSH access (an alert without it); RDP passes the
// chosen desktop size.
TEST(EndpointDetailTest, ConsoleAndRdpLaunch)
{
    DetailHarness app;
    auto linux = app.Make(Endpoint());
    WaitFor(linux->Actions()->OpenConsoleAsync());
    EXPECT_EQ(app.routes.Taken, QStringList{QStringLiteral("ssh:web")});

    auto node = Endpoint(EndpointType::ProxmoxVe, "https://pve.lan:8006/");
    WaitFor(app.services.Stores.HostSshConfigs->SaveAsync(
        Core::Host::HostSshConfig{node.Id, 2222, AuthMethod::Identity, QUuid::createUuid(), std::nullopt}));
    auto pve = app.Make(node);
    Settle();
    WaitFor(pve->Actions()->OpenConsoleAsync());
    ASSERT_EQ(app.routes.Endpoints.size(), 2);
    EXPECT_EQ(app.routes.Endpoints.last().Url, QStringLiteral("pve.lan:2222"));
    EXPECT_EQ(app.routes.Endpoints.last().Id, node.Id);
    EXPECT_EQ(app.routes.Endpoints.last().Type, EndpointType::Ssh);

    auto pbs = app.Make(Endpoint(EndpointType::Pbs, "https://pbs.lan:8007"));
    Settle();
    pbs->Actions()->openConsole();
    ASSERT_TRUE(Eventually([&] { return app.dialogs.IsOpen(); }));
    EXPECT_EQ(app.dialogs.Message(), Text("detail.actions.consoleNeedsSsh"));
    ASSERT_TRUE(app.Answer(true));
    EXPECT_EQ(app.routes.Taken.size(), 2);

    using App::Pages::Detail::HostActionsViewModel;
    using App::Pages::Detail::RdpDesktopPreset;
    EXPECT_EQ(HostActionsViewModel::DesktopSize(RdpDesktopPreset::Automatic), std::nullopt);
    EXPECT_EQ(HostActionsViewModel::DesktopSize(RdpDesktopPreset::FullHd), QSize(1920, 1080));
    EXPECT_EQ(HostActionsViewModel::DesktopSize(RdpDesktopPreset::UltraHd), QSize(3840, 2160));
    auto windows = app.Make(Endpoint(EndpointType::WindowsSsh));
    windows->Actions()->openRdp(1);
    EXPECT_EQ(app.routes.Taken.last(), QStringLiteral("rdp:web"));
}

// Once per page, only with the setting on, the host of the address alone;
// missing parts keep their separators; an answer after leaving is dropped
// and not asked again.
TEST(EndpointDetailTest, ServerLocation)
{
    DetailHarness app;
    app.geolocation.Answer = Core::Network::IpGeolocationInfo{
        QStringLiteral("1.2.3.4"),     QStringLiteral("Zurich"), {},
        QStringLiteral("Switzerland"), QStringLiteral("CH"),     QStringLiteral("<b>Init7</b>")};
    auto* page = app.Open(Endpoint(EndpointType::ProxmoxVe, "https://pve.example:8006/"));
    ASSERT_TRUE(Eventually([&] { return !page->LocationText().isEmpty(); }));
    EXPECT_EQ(app.geolocation.Asked, QStringList{QStringLiteral("pve.example")});
    EXPECT_EQ(page->LocationText(), QStringLiteral("Zurich, , Switzerland \u00b7 <b>Init7</b>"));
    app.navigator->SetWindowShown(false);
    app.navigator->SetWindowShown(true);
    Settle();
    EXPECT_EQ(app.geolocation.Asked.size(), 1);

    app.geolocation.Held.Closed = true;
    auto* left = app.Open(Endpoint());
    app.navigator->SetWindowShown(false);
    app.geolocation.Held.Open();
    app.navigator->SetWindowShown(true);
    Settle();
    EXPECT_TRUE(left->LocationText().isEmpty());
    EXPECT_EQ(app.geolocation.Asked.size(), 2);

    WaitFor(app.services.Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    app.Open(Demo(EndpointType::Ssh));
    Settle();
    EXPECT_EQ(app.geolocation.Asked.size(), 2);
}

// The containers of a node's guests: only this node's guests, each asked,
// a failing guest adds nothing, each card names its guest (by the node's
// list, or by id) and the endpoint it was listed from.
TEST(EndpointDetailTest, GuestContainersOfANode)
{
    using App::Pages::Detail::GuestContainers::GuestLookup;
    using App::Pages::Detail::GuestContainers::PollAsync;
    using Core::Docker::DockerContainerSummary;
    using Core::Docker::GuestDockerConfig;
    using Core::Proxmox::ProxmoxGuestDetail;
    using Core::Proxmox::ProxmoxGuestType;
    DetailHarness app;
    auto& store = *app.services.Stores.GuestDockerConfigs;
    const QUuid node = QUuid::createUuid();
    auto save = [&](QUuid host, int32_t vmId, const char* address) {
        WaitFor(store.SaveAsync(GuestDockerConfig{QUuid::createUuid(), host, vmId, QString::fromLatin1(address),
                                                  AuthMethod::Identity, QUuid::createUuid(), std::nullopt}));
    };
    EXPECT_EQ(WaitFor(PollAsync(store, app.docker, node, std::nullopt, Core::Async::CancellationToken::None())),
              std::nullopt);

    save(node, 101, "10.0.0.1");
    save(node, 200, "10.0.0.2");
    save(node, 300, "10.0.0.3");
    save(QUuid::createUuid(), 200, "10.0.0.9");
    DockerContainerSummary web;
    web.Id = QStringLiteral("c1");
    web.Name = QStringLiteral("web");
    app.docker.AnswerFor = [&](const EndpointConfig& endpoint) -> std::optional<QList<DockerContainerSummary>> {
        if (endpoint.Url == QStringLiteral("10.0.0.1")) {
            return std::nullopt;
        }
        return QList<DockerContainerSummary>{web};
    };
    const GuestLookup guests{
        {200, ProxmoxGuestDetail{200, QStringLiteral("docker-host"), true, ProxmoxGuestType::Lxc}}};
    const auto cards = WaitFor(PollAsync(store, app.docker, node, guests, Core::Async::CancellationToken::None()));
    ASSERT_TRUE(cards);
    EXPECT_EQ(app.docker.Asked, (QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
    ASSERT_EQ(cards->size(), 2);
    EXPECT_EQ(cards->at(0).GuestLabel, QStringLiteral("CT 200 \u00b7 docker-host"));
    EXPECT_EQ(cards->at(0).SourceEndpoint->Url, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(cards->at(1).GuestLabel, QStringLiteral("ID 300"));

    // Every guest reachable but empty: the section shows, with no cards.
    app.docker.AnswerFor = {};
    app.docker.Answer = QList<DockerContainerSummary>{};
    const auto none = WaitFor(PollAsync(store, app.docker, node, std::nullopt, Core::Async::CancellationToken::None()));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
}
