#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace Tollgard;

// The disk page in the real window on a demonstration node: the details and
// partitions once the first poll is in, the SMART rows after a read; no QML
// warning on the way.
TEST(ProxmoxDiskPageQmlTest, DiskDetailsAndSmartRows)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto node = Core::Endpoints::EndpointConfig::Create(Core::Endpoints::EndpointType::ProxmoxVe, QStringLiteral("pve"),
                                                        QStringLiteral("192.0.2.1"), {});
    node.IsDemo = true;

    app.shell->Routes().OpenProxmoxDisk(node, QStringLiteral("/dev/nvme0n1"), QStringLiteral("demo model"));
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* health = app.Item("healthLabel");
        return health && !health->property("text").toString().isEmpty();
    }));
    for (const char* name : {"sizeLabel", "modelLabel", "serialLabel", "partitionsSection", "smartRefreshButton"}) {
        auto* item = app.Item(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(item->isVisible()) << name;
    }
    EXPECT_EQ(app.Item("messageLabel"), nullptr);

    QMetaObject::invokeMethod(app.Item("smartRefreshButton"), "clicked");
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* list = app.Item("smartAttributesList");
        return list && list->childItems().size() > 1;
    }));
    app.Navigator().goBack();
    Tests::Settle();
}
