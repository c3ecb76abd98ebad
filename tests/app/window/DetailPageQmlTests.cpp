// The endpoint detail page in the real window, for every kind of endpoint.
#include "core/async/WaitFor.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include "app/pages/detail/EndpointDetailViewModel.h"

#include <gtest/gtest.h>

using namespace Tollgard;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

namespace {

const char* const NamedItems[] = {
    "hostOverviewCard",      "processesSection",      "containersSection",  "iisSitesSection",
    "mssqlDatabasesSection", "hyperVVmsSection",      "consoleButton",      "rdpButton",
    "restartHostButton",     "shutdownHostButton",    "consoleHintLabel",   "rdpHintLabel",
    "proxmoxOverviewCard",   "proxmoxStorageSection", "pbsOverviewCard",    "pbsOverviewDatastoreSection",
    "esxiOverviewCard",      "esxiDatastoresBlock",   "esxiNetworkingBlock"};

} // namespace

// Each demonstration endpoint shows the sections and buttons of its kind
// and no others; the address, however it is written, shows as text.
TEST(DetailPageQmlTest, EveryKindShowsItsSections)
{
    struct Case {
        EndpointType kind;
        QStringList shown;
    };
    const Case cases[] = {
        {EndpointType::Ssh,
         {"hostOverviewCard", "processesSection", "containersSection", "consoleButton", "restartHostButton",
          "shutdownHostButton", "consoleHintLabel"}},
        {EndpointType::WindowsSsh,
         {"hostOverviewCard", "processesSection", "containersSection", "iisSitesSection", "mssqlDatabasesSection",
          "hyperVVmsSection", "consoleButton", "rdpButton", "restartHostButton", "shutdownHostButton",
          "consoleHintLabel"}},
        {EndpointType::WindowsRdp, {"rdpButton", "rdpHintLabel"}},
        {EndpointType::ProxmoxVe,
         {"consoleButton", "restartHostButton", "shutdownHostButton", "consoleHintLabel", "proxmoxOverviewCard",
          "proxmoxStorageSection"}},
        {EndpointType::Pbs,
         {"consoleButton", "restartHostButton", "shutdownHostButton", "consoleHintLabel", "pbsOverviewCard",
          "pbsOverviewDatastoreSection"}},
        {EndpointType::Esxi,
         {"consoleButton", "restartHostButton", "shutdownHostButton", "consoleHintLabel", "esxiOverviewCard",
          "esxiDatastoresBlock", "esxiNetworkingBlock"}},
    };
    Tests::WindowHarness app;
    // No lookups leave this machine.
    Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    for (const auto& c : cases) {
        auto endpoint = EndpointConfig::Create(c.kind, QStringLiteral("demo"), QStringLiteral("<b>x</b>:22"), {});
        endpoint.IsDemo = true;
        app.shell->Routes().OpenEndpointDetail(endpoint);
        auto* page = qobject_cast<App::Pages::Detail::EndpointDetailViewModel*>(nav.ShownPage());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(Tests::Eventually([&] { return !page->Loading() && app.Item("endpointUrlLabel"); }));
        Tests::Settle();
        QStringList shown;
        for (const auto* name : NamedItems) {
            if (app.Item(name)) {
                shown.append(QString::fromLatin1(name));
            }
        }
        EXPECT_EQ(shown, c.shown) << static_cast<int>(c.kind);
        auto* url = app.Item("endpointUrlLabel");
        EXPECT_EQ(url->property("text").toString(), QStringLiteral("<b>x</b>:22"));
        EXPECT_EQ(url->property("textFormat").toInt(), Qt::PlainText);
        nav.goBack();
        Tests::Settle();
    }
}

// Each tab of a kind's body shows its own panel and no other.
TEST(DetailPageQmlTest, TabsShowTheirPanels)
{
    struct Case {
        EndpointType kind;
        QStringList tabs;
        QStringList panels;
    };
    const Case cases[] = {
        {EndpointType::ProxmoxVe,
         {"proxmoxOverviewTabButton", "proxmoxGuestsTabButton", "proxmoxDisksTabButton", "proxmoxTasksTabButton",
          "proxmoxBackupsTabButton"},
         {"proxmoxOverviewPanel", "proxmoxGuestsPanel", "proxmoxDisksPanel", "proxmoxTasksPanel",
          "proxmoxBackupsPanel"}},
        {EndpointType::Pbs,
         {"pbsOverviewTabButton", "pbsDatastoresTabButton", "pbsDisksTabButton", "pbsTasksTabButton"},
         {"pbsOverviewPanel", "pbsDatastoresPanel", "pbsDisksPanel", "pbsTasksPanel"}},
        {EndpointType::Esxi,
         {"esxiOverviewTabButton", "esxiGuestsTabButton"},
         {"esxiOverviewPanel", "esxiGuestsPanel"}},
    };
    Tests::WindowHarness app;
    Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    for (const auto& c : cases) {
        auto endpoint = EndpointConfig::Create(c.kind, QStringLiteral("demo"), QStringLiteral("demo.lan"), {});
        endpoint.IsDemo = true;
        app.shell->Routes().OpenEndpointDetail(endpoint);
        auto* page = qobject_cast<App::Pages::Detail::EndpointDetailViewModel*>(nav.ShownPage());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(Tests::Eventually([&] { return !page->Loading(); }));
        Tests::Settle();
        for (qsizetype tab = c.tabs.size() - 1; tab >= 0; --tab) {
            auto* button = app.Item(c.tabs.at(tab).toLatin1().constData());
            ASSERT_NE(button, nullptr) << c.tabs.at(tab).toStdString();
            QMetaObject::invokeMethod(button, "clicked");
            Tests::Settle();
            for (qsizetype panel = 0; panel < c.panels.size(); ++panel) {
                EXPECT_EQ(app.Item(c.panels.at(panel).toLatin1().constData()) != nullptr, panel == tab)
                    << c.panels.at(panel).toStdString() << " on tab " << tab;
            }
        }
        nav.goBack();
        Tests::Settle();
    }
}

// The tab bar the kinds' sections share: the first tab is selected at
// first, a tap selects another, and the selected caption takes the accent
// tone while the others are neutral.
TEST(DetailPageQmlTest, TabBarSelectsByTap)
{
    Tests::ThemedEngine engine;
    engine.Install();
    auto* root = engine.Create(R"(
import QtQuick
import Tollgard
Window {
    width: 400; height: 100
    DetailTabBar {
        objectName: "bar"
        width: 400
        captions: ["Overview", "Guests", "Disks"]
        buttonNames: ["overviewTab", "guestsTab", "disksTab"]
    }
}
)");
    ASSERT_NE(root, nullptr);
    auto* bar = root->findChild<QQuickItem*>(QStringLiteral("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->property("currentIndex").toInt(), 0);
    QQuickItem* guests = nullptr;
    QList<QQuickItem*> items{bar};
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i)->objectName() == QStringLiteral("guestsTab")) {
            guests = items.at(i);
        }
        items.append(items.at(i)->childItems());
    }
    ASSERT_NE(guests, nullptr);
    QMetaObject::invokeMethod(guests, "clicked");
    EXPECT_EQ(bar->property("currentIndex").toInt(), 1);
}
