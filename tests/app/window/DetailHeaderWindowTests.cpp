#include "app/localization/AppStrings.h"
#include "core/async/WaitFor.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QScopeGuard>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Tollgard;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

namespace {

// Turns the wheel at a point of the window, as a mouse does: `notches`
// towards the user (negative) scroll down.
void Wheel(QQuickWindow* window, QPointF at, int notches)
{
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
    Tests::Settle();
}

} // namespace

// In the smallest window a mouse user scrolls the detail page's header away
// with the wheel over the sections, as the focus does for a keyboard user,
// and back again once the list there is at its top.
TEST(DetailHeaderWindowTest, TheWheelOverTheSectionsScrollsTheHeaderAway)
{
    Tests::WindowHarness app;
    // No lookups leave this machine.
    Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    ASSERT_TRUE(app.Open());
    app.window->resize(640, 480);
    auto endpoint = EndpointConfig::Create(EndpointType::Ssh, QStringLiteral("demo"), QStringLiteral("192.0.2.1"), {});
    endpoint.IsDemo = true;
    app.shell->Routes().OpenEndpointDetail(endpoint);
    ASSERT_TRUE(Tests::WaitUntil([&] { return app.Item("hostSectionPanel") != nullptr; }, "the host's sections"));
    // Let the first poll fill the page, so that its full height is there.
    Tests::Pump(300);
    Tests::Settle();
    auto* frame = app.Item("detailFrame");
    auto* header = app.Item("header");
    ASSERT_TRUE(frame && header);
    ASSERT_TRUE(frame->property("headerScrolls").toBool()) << "the header is tall for this window";
    const auto headerBottom = [&] { return header->mapToScene(QPointF(0, header->height())).y(); };
    const QPointF overSections(app.window->width() / 2.0, app.window->height() - 40);
    ASSERT_GT(overSections.y(), headerBottom()) << "the point is over the sections";

    Wheel(app.window, overSections, -1);
    EXPECT_GT(frame->property("contentY").toReal(), 0) << "one notch moves the page, not only the list";
    for (int i = 0; i < 20 && !frame->property("atYEnd").toBool(); ++i) {
        Wheel(app.window, overSections, -1);
    }
    EXPECT_TRUE(frame->property("atYEnd").toBool());
    const qreal frameTop = frame->mapToScene(QPointF(0, 0)).y();
    EXPECT_LE(headerBottom(), frameTop) << "the header is out of sight";

    for (int i = 0; i < 40 && !frame->property("atYBeginning").toBool(); ++i) {
        Wheel(app.window, overSections, 1);
    }
    EXPECT_EQ(frame->property("contentY").toReal(), 0);
    EXPECT_GE(header->mapToScene(QPointF(0, 0)).y(), frameTop) << "the header is back";
}

// In the smallest window, in German, the tab bar of a kind's panels is in
// sight from the start, under the header, and stays so while Tab walks down
// the sections and the header scrolls away; Tab reaches its buttons, and
// Right there shows the next panel.
TEST(DetailHeaderWindowTest, ThePanelsTabBarIsInSightInTheSmallestWindow)
{
    struct Case {
        EndpointType kind;
        const char* bar;
        const char* firstTab;
        const char* secondTab;
        const char* secondPanel;
    };
    const Case cases[] = {
        {EndpointType::ProxmoxVe, "proxmoxTabBar", "proxmoxOverviewTabButton", "proxmoxGuestsTabButton",
         "proxmoxGuestsPanel"},
        {EndpointType::Pbs, "pbsTabBar", "pbsOverviewTabButton", "pbsDatastoresTabButton", "pbsDatastoresPanel"},
        {EndpointType::Esxi, "esxiTabBar", "esxiOverviewTabButton", "esxiGuestsTabButton", "esxiGuestsPanel"},
    };
    App::Localization::AppStrings::Apply(QStringLiteral("de"));
    const auto english =
        qScopeGuard([] { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); });
    Tests::WindowHarness app;
    Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    ASSERT_TRUE(app.Open());
    app.window->resize(640, 480);
    const auto focusedName = [&] {
        auto* focused = app.window->activeFocusItem();
        return focused ? focused->objectName() : QString();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar);
        auto endpoint = EndpointConfig::Create(c.kind, QStringLiteral("demo"), QStringLiteral("192.0.2.1"), {});
        endpoint.IsDemo = true;
        app.shell->Routes().OpenEndpointDetail(endpoint);
        QQuickItem* bar = nullptr;
        ASSERT_TRUE(Tests::WaitUntil([&] { return (bar = app.Item(c.bar)) != nullptr; }, "the panels' tab bar"));
        Tests::Pump(300);
        Tests::Settle();
        auto* frame = app.Item("detailFrame");
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->property("headerScrolls").toBool()) << "the header is tall for this window";
        const QRectF window(0, 0, app.window->width(), app.window->height());
        const auto barInSight = [&] {
            return window.contains(bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())));
        };
        EXPECT_TRUE(barInSight()) << "before anything scrolled";
        EXPECT_EQ(frame->property("contentY").toReal(), 0) << "the header is in sight";

        int outOfSight = 0;
        for (int i = 0; i < 80 && focusedName() != QLatin1String(c.firstTab); ++i) {
            QTest::keyClick(app.window, Qt::Key_Tab);
            Tests::Settle();
            outOfSight += barInSight() ? 0 : 1;
        }
        ASSERT_EQ(focusedName(), QLatin1String(c.firstTab)) << "Tab reaches the tab bar";
        EXPECT_EQ(outOfSight, 0) << "the tab bar left the window while Tab walked the page";
        QTest::keyClick(app.window, Qt::Key_Right);
        Tests::Settle();
        EXPECT_EQ(focusedName(), QLatin1String(c.secondTab));
        EXPECT_TRUE(Tests::WaitUntil([&] { return app.Item(c.secondPanel) != nullptr; }, "the second panel"));
        EXPECT_TRUE(barInSight());
        app.Navigator().goBack();
        Tests::Settle();
    }
}
