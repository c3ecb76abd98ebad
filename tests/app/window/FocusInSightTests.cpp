#include "app/framework/Navigator.h"
#include "core/async/WaitFor.h"
#include "core/docker/DockerDemoData.h"
#include "core/hyperv/HyperVDemoData.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Tollgard;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

namespace {

EndpointConfig Demo(EndpointType type)
{
    auto endpoint = EndpointConfig::Create(type, QStringLiteral("demo"), QStringLiteral("192.0.2.1"), {});
    endpoint.IsDemo = true;
    return endpoint;
}

} // namespace

// By Tab alone in the smallest window, on the pages whose content scrolls in
// a view of their own: every control the focus reaches is brought into
// sight, also those far below the first screen.
TEST(FocusInSightTest, TabBringsEachControlIntoSightOnScrollingPages)
{
    struct Case {
        const char* page;
        std::function<void(App::Pages::PageRoutes&)> open;
        const char* ready;
    };
    const Case cases[] = {
        {"docker container",
         [](auto& routes) {
             routes.OpenDockerContainer(Demo(EndpointType::Ssh),
                                        QString::fromLatin1(Core::Docker::DockerDemoData::FirstContainerId),
                                        QStringLiteral("docker-host"));
         },
         "statusLabel"},
        {"iis site",
         [](auto& routes) { routes.OpenIisSite(Demo(EndpointType::WindowsSsh), QStringLiteral("Intranet")); },
         "physicalPathLabel"},
        {"hyper-v machine",
         [](auto& routes) {
             routes.OpenHyperVVm(Demo(EndpointType::WindowsSsh),
                                 QUuid(QString::fromLatin1(Core::HyperV::HyperVDemoData::SqlServerVmId)),
                                 QStringLiteral("SQL01"));
         },
         "vmStateLabel"},
        {"esxi machine",
         [](auto& routes) { routes.OpenEsxiVm(Demo(EndpointType::Esxi), 14, QStringLiteral("ubuntu-docker")); },
         "powerStateLabel"},
        {"proxmox disk",
         [](auto& routes) {
             routes.OpenProxmoxDisk(Demo(EndpointType::ProxmoxVe), QStringLiteral("/dev/nvme0n1"),
                                    QStringLiteral("demo model"));
         },
         "detailsSection"},
        {"linux host detail", [](auto& routes) { routes.OpenEndpointDetail(Demo(EndpointType::Ssh)); },
         "hostSectionPanel"},
        {"windows host detail", [](auto& routes) { routes.OpenEndpointDetail(Demo(EndpointType::WindowsSsh)); },
         "hostSectionPanel"},
        {"proxmox ve detail", [](auto& routes) { routes.OpenEndpointDetail(Demo(EndpointType::ProxmoxVe)); },
         "proxmoxOverviewPanel"},
        {"backup server detail", [](auto& routes) { routes.OpenEndpointDetail(Demo(EndpointType::Pbs)); },
         "pbsOverviewPanel"},
        {"esxi detail", [](auto& routes) { routes.OpenEndpointDetail(Demo(EndpointType::Esxi)); }, "esxiOverviewPanel"},
    };
    Tests::WindowHarness app;
    // No lookups leave this machine.
    Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    ASSERT_TRUE(app.Open());
    app.window->resize(app.window->minimumSize());
    auto& nav = app.Navigator();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        c.open(app.shell->Routes());
        ASSERT_TRUE(Tests::Eventually([&] { return app.Item(c.ready) != nullptr; }));
        // Let the first poll fill the page, so that its full height is there.
        Tests::Pump(300);
        Tests::Settle();
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(app.window, Qt::Key_Tab);
            Tests::Settle();
            auto* item = app.window->activeFocusItem();
            ASSERT_NE(item, nullptr);
            const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            EXPECT_GE(area.top(), 0) << item->objectName().toStdString();
            EXPECT_LE(area.bottom(), app.window->height()) << item->objectName().toStdString();
        }
        nav.goBack();
        Tests::Settle();
    }
}
