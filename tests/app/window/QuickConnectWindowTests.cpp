#include "app/framework/Navigator.h"
#include "app/pages/tools/QuickRdpViewModel.h"
#include "app/pages/tools/QuickSshViewModel.h"
#include "app/pages/tools/ToolsViewModel.h"
#include "core/async/WaitFor.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::ToolPage;

namespace {

// Opens a tool from the hub's tiles, as a tap does.
App::Framework::PageViewModel* OpenTool(Tests::WindowHarness& app, ToolPage tool)
{
    app.Navigator().SetCurrentTab(1);
    Tests::Settle();
    auto* hub = qobject_cast<App::Pages::ToolsViewModel*>(app.Navigator().Root(1));
    const auto& tiles = App::Pages::ToolsViewModel::AllTiles();
    for (int i = 0; hub && i < tiles.size(); ++i) {
        if (tiles.at(i).Tool == tool) {
            hub->openTile(i);
        }
    }
    Tests::Settle();
    return app.Navigator().ShownPage();
}

} // namespace

// Keyboard only: the host has the focus, hostile text stays text, Enter
// connects and a bad input is named on the status line; the method picker
// swaps the credential sections.
TEST(QuickConnectWindowTest, QuickSshByKeyboard)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    QPointer<App::Pages::QuickSshViewModel> page =
        qobject_cast<App::Pages::QuickSshViewModel*>(OpenTool(app, ToolPage::QuickSsh));
    ASSERT_TRUE(page);
    ASSERT_TRUE(Tests::KeyTo(app, "hostEntry", Qt::Key_Return));
    EXPECT_TRUE(Tests::Eventually([&] { return page->StatusText() == App::Localization::Text("quick.hostRequired"); }));
    ASSERT_TRUE(Tests::TypeInto(app, "hostEntry", QStringLiteral("<b>nas</b>")));
    ASSERT_TRUE(Tests::KeyTo(app, "hostEntry", Qt::Key_Return));
    EXPECT_TRUE(
        Tests::Eventually([&] { return page->StatusText() == App::Localization::Text("quick.credentialRequired"); }));
    EXPECT_EQ(page->Host(), QStringLiteral("<b>nas</b>"));
    EXPECT_NE(app.Item("sshKeySection"), nullptr);
    EXPECT_EQ(app.Item("identitySection"), nullptr);
    page->setAuthMethod(App::Pages::QuickSshViewModel::IdentityMethod);
    EXPECT_TRUE(Tests::Eventually([&] { return app.Item("identitySection") != nullptr; }));
    EXPECT_EQ(app.Item("sshKeySection"), nullptr);
    ASSERT_TRUE(Tests::KeyTo(app, "hostEntry", Qt::Key_Escape));
    EXPECT_TRUE(Tests::WaitUntil([&] { return app.Navigator().Depth(1) == 1; }, "Escape to leave the page"));
}

// The RDP page: focus on the host, Enter connects, the port after the host
// is checked, and the three sizes are offered.
TEST(QuickConnectWindowTest, QuickRdpByKeyboard)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    QPointer<App::Pages::QuickRdpViewModel> page =
        qobject_cast<App::Pages::QuickRdpViewModel*>(OpenTool(app, ToolPage::QuickRdp));
    ASSERT_TRUE(page);
    ASSERT_TRUE(Tests::TypeInto(app, "hostEntry", QStringLiteral("win-01:99999")));
    ASSERT_TRUE(Tests::KeyTo(app, "hostEntry", Qt::Key_Return));
    EXPECT_TRUE(Tests::Eventually([&] { return page->StatusText() == App::Localization::Text("quick.badPort"); }));
    EXPECT_TRUE(Tests::Eventually([&] { return app.Item("noIdentitiesLabel") != nullptr; }));
    ASSERT_NE(app.Item("resolutionPicker"), nullptr);
    EXPECT_EQ(app.Item("resolutionPicker")->property("count").toInt(), 3);
    ASSERT_TRUE(Tests::KeyTo(app, "hostEntry", Qt::Key_Escape));
    EXPECT_TRUE(Tests::WaitUntil([&] { return app.Navigator().Depth(1) == 1; }, "Escape to leave the page"));
}
