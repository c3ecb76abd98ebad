#include "app/pages/tools/DeviceInfoToolViewModel.h"
#include "app/pages/tools/PingToolViewModel.h"
#include "app/pages/tools/ToolsViewModel.h"
#include "app/pages/tools/WhoisToolViewModel.h"
#include "tests/app/window/WindowActions.h"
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
        // The popped page's items go now, as the application's event loop
        // deletes them once the handler that popped them returns; a page
        // still reading (device information) is deleted only after them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    ASSERT_TRUE(Tests::KeyTo(app, "toolTile0", Qt::Key_Return));
    ASSERT_TRUE(Tests::WaitUntil([&] { return nav.Depth(1) == 2; }, "Return on the first tile to open its tool"));
    QPointer<App::Pages::PingToolViewModel> ping = qobject_cast<App::Pages::PingToolViewModel*>(nav.ShownPage());
    ASSERT_TRUE(ping);
    ASSERT_TRUE(Tests::TypeInto(app, "hostEntry", QStringLiteral("<b>x</b>.invalid")));
    ASSERT_TRUE(Tests::KeyTo(app, "hostEntry", Qt::Key_Return));
    // A name that does not resolve can end the run before this line looks,
    // on a loaded machine: started is running or already told its row.
    EXPECT_TRUE(ping->Running() || ping->Rows()->rowCount() > 0);
    ASSERT_TRUE(Tests::Eventually([&] { return ping->Rows()->rowCount() > 0; }));
    QTest::keyClick(app.window, Qt::Key_Escape);
    EXPECT_TRUE(Tests::WaitUntil([&] { return nav.Depth(1) == 1; }, "Escape to leave the ping page"));
}

// The device information page shows this machine's interfaces (or the note
// that it has none) and the public address the loopback provider reports;
// Space on the focused refresh button looks it up again.
TEST(ToolPagesWindowTest, DeviceInformationShowsInterfacesAndPublicAddress)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    OpenTools(app);
    app.shell->Routes().OpenTool(App::Pages::ToolPage::DeviceInfo);
    Tests::Settle();
    QPointer<App::Pages::DeviceInfoToolViewModel> page =
        qobject_cast<App::Pages::DeviceInfoToolViewModel*>(app.Navigator().ShownPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* address = app.Item("publicIpLabel");
        return address && address->property("text").toString() == QStringLiteral("203.0.113.24");
    }));
    ASSERT_NE(app.Item("locationLabel"), nullptr);
    EXPECT_EQ(app.Item("locationLabel")->property("text").toString(),
              QStringLiteral("Graz, Styria, Austria\nExample Fibre"));
    EXPECT_EQ(app.Item("publicIpUnavailableLabel"), nullptr);
    ASSERT_TRUE(Tests::Eventually(
        [&] { return app.Item("interfaceCard") != nullptr || app.Item("noInterfacesLabel") != nullptr; }));

    const auto asked = app.geolocation.Requests().size();
    ASSERT_TRUE(Tests::KeyTo(app, "refreshButton", Qt::Key_Space));
    ASSERT_TRUE(Tests::Eventually([&] { return app.geolocation.Requests().size() > asked; }));
    ASSERT_TRUE(Tests::Eventually([&] { return page->PublicAddressFound(); }));
}

// In the smallest window the whois form sits at the top and a lookup's
// outcome right under it, not spread down the page.
TEST(ToolPagesWindowTest, WhoisOutcomeSitsUnderTheForm)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    app.window->resize(640, 480);
    OpenTools(app);
    app.shell->Routes().OpenTool(App::Pages::ToolPage::Whois);
    Tests::Settle();
    QPointer<App::Pages::WhoisToolViewModel> whois =
        qobject_cast<App::Pages::WhoisToolViewModel*>(app.Navigator().ShownPage());
    ASSERT_TRUE(whois);
    // A query no server is asked about: its outcome shows at once.
    whois->setProperty("query", QStringLiteral("a\u0001b"));
    ASSERT_TRUE(Tests::PressWhenReady(app.window, "lookupButton"));
    QQuickItem* status = nullptr;
    ASSERT_TRUE(Tests::WaitUntil(
        [&] {
            status = Tests::FindVisibleItem(app.window, "statusLabel");
            return status && status->isVisible() && !status->property("text").toString().isEmpty();
        },
        "the lookup's outcome"));
    auto* form = Tests::FindVisibleItem(app.window, "whoisForm");
    ASSERT_NE(form, nullptr);
    const auto areaOf = [](QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    // Laid out with the line shown, which takes a frame.
    ASSERT_TRUE(Tests::WaitUntil([&] { return areaOf(status).top() >= areaOf(form).bottom(); },
                                 "the outcome laid out below the form"));
    const QRectF formArea = areaOf(form);
    const QRectF statusArea = areaOf(status);
    EXPECT_LT(formArea.top(), 0.3 * app.window->height()) << formArea.top();
    EXPECT_LT(statusArea.top() - formArea.bottom(), 40) << "the outcome sits under the form";
}
