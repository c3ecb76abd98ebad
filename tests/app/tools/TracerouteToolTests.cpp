#include "app/pages/tools/TracerouteToolViewModel.h"
#include "core/diagnostics/TracerouteService.h"
#include "tests/app/tools/ToolFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/NetworkLab.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::TracerouteToolViewModel;
using App::Theme::Tone;
using Core::Diagnostics::TracerouteHop;
using Core::Diagnostics::TracerouteHopResult;

namespace {

// Answers each time-to-live from a script (a timed-out hop past its end),
// held at the gate while it is closed.
class ScriptedTrace final : public Core::Diagnostics::ITracerouteService {
public:
    Tests::Gate Replies;
    QList<TracerouteHopResult> Script;
    QStringList Hosts;
    int Calls = 0;
    bool IgnoresCancel = false;

    QCoro::Task<TracerouteHopResult> ProbeHopAsync(QString host, int ttl, int,
                                                   Core::Async::CancellationToken ct) override
    {
        ++Calls;
        Hosts.append(host);
        TracerouteHopResult hop = TracerouteHop{ttl, std::nullopt, 0, false, true, std::nullopt};
        if (ttl <= Script.size()) {
            hop = Script.at(ttl - 1);
            if (hop) {
                hop->Ttl = ttl;
            }
        }
        const Core::Async::CancellationToken gateToken = IgnoresCancel ? Core::Async::CancellationToken::None() : ct;
        co_await Replies.PassAsync(gateToken);
        co_return hop;
    }
};

TracerouteHopResult Router(const char* address, qint64 ms)
{
    return TracerouteHop{0, QString::fromLatin1(address), ms, false, false, std::nullopt};
}

} // namespace

TEST(TracerouteToolTest, HopLines)
{
    struct Case {
        TracerouteHopResult Hop;
        const char* Text;
        Tone Tone;
    };
    const Case cases[] = {
        {TracerouteHop{1, QStringLiteral("10.0.0.1"), 3, false, false, std::nullopt}, " 1  10.0.0.1  3 ms",
         Tone::Accent},
        {TracerouteHop{12, QStringLiteral("<b>x</b>"), 40, true, false, std::nullopt},
         "12  <b>x</b>  40 ms  destination", Tone::Success},
        {TracerouteHop{7, std::nullopt, 0, false, true, QStringLiteral("No route")}, " 7  no answer", Tone::Neutral},
        {Core::Fail(Core::Failure(Core::FailureKind::HostNotFound, QStringLiteral("Host not found"), std::nullopt,
                                  Core::FailureStage::Connect)),
         "The route trace failed. The name h.lab could not be resolved. Check the name and this device's name "
         "resolution (DNS).",
         Tone::Danger},
    };
    for (const auto& c : cases) {
        const auto row = TracerouteToolViewModel::HopRow(c.Hop, QStringLiteral("h.lab"));
        EXPECT_EQ(row.Text, QString::fromLatin1(c.Text));
        EXPECT_EQ(row.Tone, c.Tone);
    }
}

// A run probes 1, 2, 3 ... until the destination answers, or 30 hops; a
// blank host starts nothing.
TEST(TracerouteToolTest, RunsUntilTheDestinationOrThirtyHops)
{
    ScriptedTrace trace;
    TracerouteToolViewModel page(trace);
    page.setHost(QStringLiteral("  "));
    page.startStop();
    EXPECT_EQ(trace.Calls, 0);

    trace.Script = {Router("10.0.0.1", 1), TracerouteHop{0, std::nullopt, 0, false, true, std::nullopt},
                    TracerouteHop{0, QStringLiteral("10.0.0.9"), 9, true, false, std::nullopt}};
    page.setHost(QStringLiteral(" far.lan "));
    page.startStop();
    ASSERT_TRUE(Tests::Eventually([&] { return !page.Running(); }));
    EXPECT_EQ(page.Rows()->Texts(),
              (QStringList{" 1  10.0.0.1  1 ms", " 2  no answer", " 3  10.0.0.9  9 ms  destination"}));
    EXPECT_EQ(trace.Hosts.first(), QStringLiteral("far.lan"));

    trace.Script = {};
    page.startStop();
    ASSERT_TRUE(Tests::Eventually([&] { return !page.Running(); }));
    EXPECT_EQ(page.Rows()->rowCount(), 30);
    EXPECT_EQ(page.Rows()->Texts().last(), QStringLiteral("30  no answer"));
    EXPECT_EQ(trace.Calls, 33);

    // Nothing could be sent (no right to send ICMP here): the cause once, as
    // the one row, and no further hop.
    trace.Script = {
        Core::Fail(Core::Failure(Core::FailureKind::Failed, QStringLiteral("Sending ICMP is not permitted.")))};
    page.startStop();
    ASSERT_TRUE(Tests::Eventually([&] { return !page.Running(); }));
    ASSERT_EQ(page.Rows()->rowCount(), 1);
    EXPECT_TRUE(page.Rows()->Texts().first().startsWith(QStringLiteral("The route trace failed.")))
        << page.Rows()->Texts().first().toStdString();
    EXPECT_EQ(trace.Calls, 34);
}

// Stopping keeps the rows; a stopped run's late reply neither adds a row
// nor ends the newer run; leaving the page stops it; closing it mid-probe
// leaves nothing behind.
TEST(TracerouteToolTest, StopsCleanly)
{
    ScriptedTrace trace;
    trace.Script = {Router("10.0.0.1", 1)};
    trace.IgnoresCancel = true;
    Tests::ToolNavigator nav(std::make_unique<TracerouteToolViewModel>(trace));
    auto* page = nav.Push(std::make_unique<TracerouteToolViewModel>(trace));
    page->setHost(QStringLiteral("h"));
    trace.Replies.Closed = true;
    page->startStop();
    trace.Replies.ReleaseOne();
    ASSERT_TRUE(Tests::Eventually([&] { return page->Rows()->rowCount() == 1; }));
    page->startStop(); // stop while hop 2 is out
    EXPECT_FALSE(page->Running());
    page->startStop(); // a new run
    EXPECT_TRUE(page->Running());
    EXPECT_EQ(page->Rows()->rowCount(), 0);
    trace.Replies.ReleaseOne(); // the old run's hop 2, late
    Tests::Settle();
    EXPECT_TRUE(page->Running());
    EXPECT_EQ(page->Rows()->rowCount(), 0);

    nav.Push(std::make_unique<TracerouteToolViewModel>(trace));
    EXPECT_FALSE(page->Running());
    trace.Replies.Open();
    Tests::Settle();
    EXPECT_EQ(page->Rows()->rowCount(), 0);

    trace.IgnoresCancel = false;
    trace.Replies.Closed = true;
    nav.Navigator->goBack();
    page->startStop();
    EXPECT_TRUE(Tests::ClosePageMidway(*nav.Navigator, page, [&] { trace.Replies.Open(); }));
}

// Through the lab's router to its target: the router's hop, then the
// destination.
TEST(TracerouteToolTest, TracesARealRoute)
{
    std::unique_ptr<Tests::NetworkLab> lab;
    TOLLGARD_REQUIRE_NETWORK_LAB(lab);
    Tests::NetworkLab::Entered inside(*lab, lab->Client());
    Core::Diagnostics::TracerouteService trace;
    TracerouteToolViewModel page(trace, 1000);
    page.setHost(QString::fromLatin1(Tests::NetworkLab::TargetV4));
    page.startStop();
    ASSERT_TRUE(Tests::Eventually([&] { return !page.Running(); }));
    const auto texts = page.Rows()->Texts();
    ASSERT_EQ(texts.size(), 2) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.at(0).startsWith(QStringLiteral(" 1  10.77.1.1  ")));
    EXPECT_TRUE(texts.at(1).startsWith(QStringLiteral(" 2  10.77.2.2  ")));
    EXPECT_EQ(page.Rows()->Rows().at(1).Tone, Tone::Success);
}
