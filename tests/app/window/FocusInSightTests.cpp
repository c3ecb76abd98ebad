#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/shell/AppShell.h"
#include "core/async/WaitFor.h"
#include "core/docker/DockerDemoData.h"
#include "core/hyperv/HyperVDemoData.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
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

// Back on a form's first control (Backtab, or Tab round from the page's
// end), the view shows the page from its top again, the title and the first
// section's header with it: in the smallest window, in German, on the
// settings page, whose title puts that control beyond the start's margin.
TEST(FocusInSightTest, BackOnTheFirstControlThePageShowsFromItsTop)
{
    App::Localization::AppStrings::Apply(QStringLiteral("de"));
    const auto english =
        qScopeGuard([] { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); });
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    app.window->resize(640, 480);
    app.Navigator().SetCurrentTab(App::Shell::AppShell::SettingsTab);
    ASSERT_TRUE(Tests::Eventually([&] { return app.window->activeFocusItem() != nullptr; }));
    Tests::Pump(200);
    Tests::Settle();
    // The settings page's title scrolls with its form (the dashboard's does
    // not).
    QQuickItem* view = nullptr;
    for (auto* item : app.Items()) {
        if (item->objectName() == QLatin1String("pageTitle") && item->isVisible()) {
            for (auto* at = item->parentItem(); at && !view; at = at->parentItem()) {
                view = at->inherits("QQuickFlickable") ? at : nullptr;
            }
        }
    }
    ASSERT_NE(view, nullptr);
    const auto key = [&](Qt::Key k) {
        QTest::keyClick(app.window, k);
        Tests::Settle();
    };
    // The first control, where the page starts.
    QQuickItem* first = app.window->activeFocusItem();
    ASSERT_EQ(view->property("contentY").toReal(), 0);
    // Round the whole page by Tab, along the tab bar and back in at the top.
    qreal lowest = 0;
    for (int i = 0; i < 80 && (i == 0 || app.window->activeFocusItem() != first); ++i) {
        key(Qt::Key_Tab);
        lowest = std::max(lowest, view->property("contentY").toReal());
    }
    ASSERT_EQ(app.window->activeFocusItem(), first) << "Tab comes round to the first control";
    ASSERT_GT(lowest, 0) << "Tab moved the page down";
    EXPECT_EQ(view->property("contentY").toReal(), 0) << "the title and the first section's header in sight";
    // And by Backtab from the control after it.
    key(Qt::Key_Tab);
    key(Qt::Key_Backtab);
    ASSERT_EQ(app.window->activeFocusItem(), first);
    EXPECT_EQ(view->property("contentY").toReal(), 0);
}
