#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tollgard;

// The ESXi machine page in the real window on demonstration data: the state,
// hardware and device rows show once the first poll and load are in; the
// console of a demonstration host is off, and refused in the window's dialog, which
// Escape closes without leaving the page; no QML warning on the way.
TEST(EsxiVmPageQmlTest, ShowsTheMachineAndRefusesADemoConsole)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    auto host = Core::Endpoints::EndpointConfig::Create(Core::Endpoints::EndpointType::Esxi, QStringLiteral("esx"),
                                                        QStringLiteral("192.0.2.1"), {});
    host.IsDemo = true;

    app.shell->Routes().OpenEsxiVm(host, 14, QStringLiteral("ubuntu-docker"));
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* state = app.Item("powerStateLabel");
        auto* guestOs = app.Item("guestOsLabel");
        return state && guestOs && !state->property("text").toString().isEmpty() &&
               !guestOs->property("text").toString().isEmpty();
    }));
    for (const char* name : {"cpuUsageLabel", "memoryLabel", "uptimeLabel", "toolsLabel", "vcpuLabel", "usageChart",
                             "usageCollectingLabel", "disksStack", "startButton", "shutdownButton", "stopButton",
                             "rebootButton", "vncButton", "refreshButton", "dockerSection"}) {
        EXPECT_NE(app.Item(name), nullptr) << name;
    }
    // A demonstration machine offers no action and no console.
    EXPECT_FALSE(app.Item("startButton")->isEnabled());
    EXPECT_FALSE(app.Item("stopButton")->isEnabled());
    EXPECT_FALSE(app.Item("vncButton")->isEnabled());
    EXPECT_NE(app.Item("vmPathRow"), nullptr);

    // Asked anyway, the console is refused.
    QMetaObject::invokeMethod(app.Item("vncButton"), "clicked");
    ASSERT_TRUE(Tests::WaitForDialogKeys(app));
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("dialogCancelButton") == nullptr; }));
    EXPECT_EQ(nav.Depth(0), 2);
    nav.goBack();
    Tests::Settle();
}
