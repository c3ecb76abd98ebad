#include "core/proxmox/ProxmoxGuests.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tollgard;

// The guest page in the real window on a demonstration node: the status,
// gauges and chart once the first poll is in, the configuration on request,
// no power action on a demonstration node (the line says why); the guest SSH
// panel below. No QML warning on the way.
TEST(ProxmoxGuestPageQmlTest, ShowsTheGuestAndActsThroughTheWindow)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    auto node = Core::Endpoints::EndpointConfig::Create(Core::Endpoints::EndpointType::ProxmoxVe,
                                                        QStringLiteral("demo"), QStringLiteral("192.0.2.1"), {});
    node.IsDemo = true;

    app.shell->Routes().OpenProxmoxGuest(node, 100, Core::Proxmox::ProxmoxGuestType::Qemu, QStringLiteral("web"));
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* state = app.Item("statusLabel");
        return state && !state->property("text").toString().isEmpty();
    }));
    for (const char* name : {"uptimeLabel", "ipAddressLabel", "cpuGauge", "cpuLabel", "memoryGauge", "memoryLabel",
                             "usageChart", "startButton", "shutdownButton", "stopButton", "rebootButton",
                             "consoleButton", "refreshConfigButton", "refreshButton"}) {
        EXPECT_NE(app.Item(name), nullptr) << name;
    }
    EXPECT_EQ(app.Item("historyCollectingLabel"), nullptr);
    EXPECT_EQ(app.Item("diskRow"), nullptr);
    EXPECT_EQ(app.Item("usageChart")->property("samples").toList().size(), 9);
    // The demonstration guest's Docker host lists its canned containers.
    EXPECT_TRUE(Tests::Eventually([&] { return app.Item("dockerContainersSection") != nullptr; }));
    EXPECT_EQ(app.Item("dockerSetupSection"), nullptr);

    QMetaObject::invokeMethod(app.Item("refreshConfigButton"), "clicked");
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* config = app.Item("configEditor");
        return config && config->property("count").toInt() > 1;
    }));

    // A demonstration guest offers no action and no console (it has none).
    for (const char* name : {"startButton", "shutdownButton", "stopButton", "rebootButton", "consoleButton"}) {
        EXPECT_FALSE(app.Item(name)->isEnabled()) << name;
    }
    EXPECT_EQ(nav.Depth(0), 2);
    nav.goBack();

    app.shell->Routes().OpenProxmoxGuest(node, 103, Core::Proxmox::ProxmoxGuestType::Lxc, QStringLiteral("test"));
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* state = app.Item("statusLabel");
        return state && !state->property("text").toString().isEmpty();
    }));
    for (const char* name : {"startButton", "shutdownButton", "stopButton", "rebootButton", "consoleButton"}) {
        EXPECT_FALSE(app.Item(name)->isEnabled()) << name;
    }
    EXPECT_NE(app.Item("diskRow"), nullptr);
    nav.goBack();
    Tests::Settle();
}

// By Tab alone in the smallest window: every control the focus reaches is
// brought into sight, down to the guest's containers at the foot.
TEST(ProxmoxGuestPageQmlTest, TabBringsEachControlIntoSight)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    app.window->resize(app.window->minimumSize());
    auto node = Core::Endpoints::EndpointConfig::Create(Core::Endpoints::EndpointType::ProxmoxVe,
                                                        QStringLiteral("demo"), QStringLiteral("192.0.2.1"), {});
    node.IsDemo = true;
    app.shell->Routes().OpenProxmoxGuest(node, 100, Core::Proxmox::ProxmoxGuestType::Qemu, QStringLiteral("web"));
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("dockerContainersSection") != nullptr; }));
    Tests::Settle();

    QStringList reached;
    for (int i = 0; i < 16 && !reached.contains(QStringLiteral("editDockerSettingsButton")); ++i) {
        QTest::keyClick(app.window, Qt::Key_Tab);
        Tests::Settle();
        auto* item = app.window->activeFocusItem();
        ASSERT_NE(item, nullptr);
        reached.append(item->objectName());
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        EXPECT_GE(area.top(), 0) << item->objectName().toStdString();
        EXPECT_LE(area.bottom(), app.window->height()) << item->objectName().toStdString();
    }
    EXPECT_TRUE(reached.contains(QStringLiteral("refreshConfigButton")));
    EXPECT_TRUE(reached.contains(QStringLiteral("editDockerSettingsButton")));
}
