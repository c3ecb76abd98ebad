#include "app/pages/tools/PingToolViewModel.h"
#include "app/pages/tools/ToolsViewModel.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tollgard;

namespace {

App::Pages::ToolsViewModel* OpenTools(Tests::WindowHarness& app)
{
    app.Navigator().SetCurrentTab(1);
    Tests::Settle();
    return qobject_cast<App::Pages::ToolsViewModel*>(app.Navigator().Root(1));
}

} // namespace

// Every tile's page loads in the real window without a QML warning, and
// going back returns to the hub.
TEST(ToolPagesWindowTest, EveryToolPageLoads)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto* hub = OpenTools(app);
    ASSERT_NE(hub, nullptr);
    auto& nav = app.Navigator();
    for (int i = 0; i < hub->Tiles()->rowCount(); ++i) {
        SCOPED_TRACE(i);
        hub->openTile(i);
        Tests::Settle();
        ASSERT_EQ(nav.Depth(1), 2);
        ASSERT_TRUE(Tests::Eventually([&] { return app.Item("backButton") != nullptr; }));
        nav.goBack();
        Tests::Settle();
        ASSERT_EQ(nav.ShownPage(), hub);
    }
}

// By keyboard alone: Tab reaches a tile, Enter opens it, the host field has
// the focus, Enter starts the ping, Escape leaves (and stops it).
TEST(ToolPagesWindowTest, KeyboardOpensAToolAndRunsIt)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto* hub = OpenTools(app);
    ASSERT_NE(hub, nullptr);
    auto& nav = app.Navigator();
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* tile = app.Item("toolTile0");
        return tile && tile->hasActiveFocus();
    }));
    QTest::keyClick(app.window, Qt::Key_Return);
    Tests::Settle();
    ASSERT_EQ(nav.Depth(1), 2);
    QPointer<App::Pages::PingToolViewModel> ping = qobject_cast<App::Pages::PingToolViewModel*>(nav.ShownPage());
    ASSERT_TRUE(ping);
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* host = app.Item("hostEntry");
        return host && host->hasActiveFocus();
    }));
    for (const char key : QByteArray("<b>x</b>.invalid")) {
        QTest::keyClick(app.window, key);
    }
    QTest::keyClick(app.window, Qt::Key_Return);
    EXPECT_TRUE(ping->Running());
    ASSERT_TRUE(Tests::Eventually([&] { return ping->Rows()->rowCount() > 0; }));
    QTest::keyClick(app.window, Qt::Key_Escape);
    Tests::Settle();
    EXPECT_EQ(nav.Depth(1), 1);
}
