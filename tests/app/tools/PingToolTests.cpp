#include "app/localization/AppStrings.h"
#include "app/pages/tools/PingToolViewModel.h"
#include "core/diagnostics/PingService.h"
#include "tests/app/tools/ToolFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/NetworkLab.h"
#include "tests/support/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tollgard;
using namespace std::chrono_literals;
using App::Pages::PingToolViewModel;
using App::Theme::Tone;
using Core::Diagnostics::PingAnswer;
using Core::Diagnostics::PingEcho;
using Core::Diagnostics::PingProbeResult;

namespace {

constexpr PingToolViewModel::Timing Quick{3000, 1ms};

PingProbeResult Reply(const char* address, qint64 ms)
{
    return PingEcho{PingAnswer::Reply, address ? std::optional(QString::fromLatin1(address)) : std::nullopt, ms};
}

PingProbeResult Lost() { return PingEcho{PingAnswer::NoReply}; }

// The network said the host is out of reach, in its own words.
PingProbeResult Unreachable() { return PingEcho{PingAnswer::Unreachable, std::nullopt, 0, "Destination unreachable."}; }

QList<Tone> Tones(const App::Pages::ToolRowModel& rows)
{
    QList<Tone> tones;
    for (const auto& row : rows.Rows()) {
        tones.append(row.Tone);
    }
    return tones;
}

} // namespace

// Replies and losses become numbered lines, newest first, and the
// statistics follow them: two replies of 10 and 30 ms and a loss give a
// third lost, 10/20/30; a reply without an address leaves its field empty;
// an error the network reported says so, with its words.
TEST(PingToolTest, LinesAndStatisticsOfARun)
{
    Tests::FakePing ping;
    ping.Script = {Reply("10.0.0.1", 10), Lost(), Reply(nullptr, 30), Unreachable()};
    ping.Replies.Closed = true;
    PingToolViewModel page(ping, Quick);

    page.startStop(); // blank: nothing
    page.setHost(QStringLiteral("   "));
    page.startStop();
    EXPECT_FALSE(page.Running());
    EXPECT_EQ(ping.Calls, 0);

    page.setHost(QStringLiteral("  host.lan "));
    page.startStop();
    EXPECT_TRUE(page.Running());
    EXPECT_EQ(page.StartStopText(), QStringLiteral("Stop"));
    EXPECT_FALSE(page.StatsVisible());
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Tests::Eventually([&] { return ping.Replies.Waiting() == 1; }));
        ping.Replies.ReleaseOne();
        ASSERT_TRUE(Tests::Eventually([&] { return page.Rows()->rowCount() == i + 1; }));
        EXPECT_TRUE(page.StatsVisible());
        if (i == 2) {
            EXPECT_EQ(page.StatsText(), PingToolViewModel::StatsLine(3, 2, 10, 40, 30));
            EXPECT_EQ(page.StatsText(),
                      QStringLiteral("Sent 3 · received 2 · loss 33.3 % · min/avg/max 10/20.0/30 ms"));
        }
    }
    EXPECT_EQ(ping.Hosts.first(), QStringLiteral("host.lan"));
    EXPECT_EQ(ping.LastTimeout, 3000);
    EXPECT_EQ(page.Rows()->Texts(),
              (QStringList{"#4  The host could not be reached. Details: Destination unreachable.", "#3    30 ms",
                           "#2  The host did not answer in time.", "#1  10.0.0.1  10 ms"}));
    EXPECT_EQ(Tones(*page.Rows()), (QList<Tone>{Tone::Danger, Tone::Success, Tone::Danger, Tone::Success}));

    // Stop keeps the run's lines; a new run starts again at 1.
    page.startStop();
    EXPECT_FALSE(page.Running());
    EXPECT_EQ(page.StartStopText(), QStringLiteral("Start"));
    EXPECT_EQ(page.Rows()->rowCount(), 4);
    ping.Script = {Lost()};
    page.startStop();
    EXPECT_EQ(page.Rows()->rowCount(), 0);
    EXPECT_FALSE(page.StatsVisible());
    ASSERT_TRUE(Tests::Eventually([&] { return ping.Replies.Waiting() >= 1; }));
    ping.Replies.ReleaseLast();
    ASSERT_TRUE(Tests::Eventually([&] { return page.Rows()->rowCount() == 1; }));
    EXPECT_EQ(page.Rows()->Texts().first(), QStringLiteral("#1  The host did not answer in time."));
    EXPECT_EQ(page.StatsText(), QStringLiteral("Sent 1 · received 0 · loss 100.0 % · min/avg/max —/—/— ms"));
    page.startStop();
    ping.Replies.Open();
    Tests::Settle();
}

// A probe that could not be sent (a name that does not resolve) ends the run
// with its cause, once; nothing counts as sent, so no statistics show.
TEST(PingToolTest, NothingSentSaysWhyOnceAndCountsNothing)
{
    Tests::FakePing ping;
    ping.Script = {
        Core::Fail(Core::Failure(Core::FailureKind::HostNotFound, QStringLiteral("Name or service not known"),
                                 std::nullopt, Core::FailureStage::Connect))};
    PingToolViewModel page(ping, Quick);
    page.setHost(QStringLiteral("nowhere.invalid"));
    page.startStop();
    ASSERT_TRUE(Tests::Eventually([&] { return !page.Running(); }));
    EXPECT_EQ(ping.Calls, 1);
    EXPECT_EQ(page.Rows()->Texts(),
              QStringList{App::Localization::Text(
                  "failure.sentence", {App::Localization::Text("ping.action"),
                                       App::Localization::Text("failure.hostNotFound.host", {"nowhere.invalid"})})});
    EXPECT_EQ(Tones(*page.Rows()), QList<Tone>{Tone::Danger});
    EXPECT_FALSE(page.StatsVisible());
}

// A reply that arrives after its run was stopped is dropped, also when a new
// run has started meanwhile: it never lands in the new run's lines.
TEST(PingToolTest, AStoppedRunsLateReplyNeverLandsInTheNextRun)
{
    Tests::FakePing ping;
    PingToolViewModel page(ping, Quick);
    page.setHost(QStringLiteral("a.lan"));
    ping.Replies.Closed = true;
    ping.IgnoresCancel = true;
    ping.Script = {Reply("10.0.0.1", 5)};
    page.startStop();
    ASSERT_EQ(ping.Replies.Waiting(), 1);
    page.startStop();
    page.startStop(); // the second run's probe waits behind the first
    ASSERT_EQ(ping.Replies.Waiting(), 2);
    ping.Replies.ReleaseOne(); // the first run's reply, late
    Tests::Settle();
    EXPECT_EQ(page.Rows()->rowCount(), 0);
    EXPECT_FALSE(page.StatsVisible());
    EXPECT_TRUE(page.Running());
    page.startStop();
    ping.Replies.Open();
    Tests::Settle();
}

// Leaving the page (another page on top) stops the run and shows Start;
// closing it while a probe is out leaves nothing behind.
TEST(PingToolTest, StopsWhenHiddenAndClosesMidProbe)
{
    Tests::FakePing ping;
    ping.Replies.Closed = true;
    Tests::ToolNavigator nav(std::make_unique<PingToolViewModel>(ping, Quick));
    auto* page = nav.Push(std::make_unique<PingToolViewModel>(ping, Quick));
    page->setHost(QStringLiteral("a.lan"));
    page->startStop();
    ASSERT_EQ(ping.Replies.Waiting(), 1);
    auto* above = nav.Push(std::make_unique<PingToolViewModel>(ping, Quick));
    EXPECT_FALSE(page->Running());
    nav.Navigator->Remove(above);
    Tests::Settle();
    EXPECT_FALSE(page->Running());
    EXPECT_EQ(page->Rows()->rowCount(), 0);

    page->startStop();
    ASSERT_TRUE(Tests::Eventually([&] { return ping.Replies.Waiting() >= 1; }));
    EXPECT_TRUE(Tests::ClosePageMidway(*nav.Navigator, page, [&] { ping.Replies.Open(); }));
}

// Against real echo replies: the lab's target answers, an address nobody
// holds does not.
TEST(PingToolTest, PingsARealHost)
{
    std::unique_ptr<Tests::NetworkLab> lab;
    TOLLGARD_REQUIRE_NETWORK_LAB(lab);
    Tests::NetworkLab::Entered inside(*lab, lab->Client());
    Core::Diagnostics::PingService ping;
    PingToolViewModel page(ping, {300, 1ms});
    page.setHost(QString::fromLatin1(Tests::NetworkLab::TargetV4));
    page.startStop();
    ASSERT_TRUE(Tests::Eventually([&] { return page.Rows()->rowCount() >= 2; }));
    page.startStop();
    EXPECT_TRUE(page.Rows()->Texts().last().startsWith(QStringLiteral("#1  10.77.2.2  ")));
    EXPECT_EQ(page.Rows()->Rows().last().Tone, Tone::Success);

    page.setHost(QStringLiteral("10.77.2.99"));
    page.startStop();
    ASSERT_TRUE(Tests::Eventually([&] { return page.Rows()->rowCount() >= 1; }));
    page.startStop();
    EXPECT_EQ(page.Rows()->Rows().first().Tone, Tone::Danger);
    Tests::Settle();
}
