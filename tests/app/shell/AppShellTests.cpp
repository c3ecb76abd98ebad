#include "app/localization/AppStrings.h"
#include "app/pages/dashboard/DashboardViewModel.h"
#include "app/pages/search/SearchViewModel.h"
#include "app/pages/settings/SettingsViewModel.h"
#include "app/pages/tools/ToolsViewModel.h"
#include "app/shell/AppServices.h"
#include "app/shell/AppShell.h"
#include "core/async/WaitFor.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/QuickTestSupport.h"
#include "tests/support/RecordingRoutes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Localization::AppStrings;
using App::Shell::AppShell;

namespace {

struct Composition {
    QTemporaryDir dir;
    App::Shell::AppServices services{std::make_shared<Tests::InMemorySecureStorage>(),
                                     std::make_shared<App::Platform::Preferences>(dir.filePath("prefs.ini"))};

    // A tab page still loading when its shell went (the settings page reads
    // the secret store and asks whether the device owner can be checked, on
    // the global pool) ends its load, as its closed guard tells it, before
    // the services go.
    ~Composition()
    {
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

} // namespace

// The three tab pages exist with the shell, in tab order, titled in the
// language applied at start; their tab bars switch tabs.
TEST(AppShellTest, BuildsTheTabPagesInOrderInTheAppliedLanguage)
{
    Composition app;
    AppStrings::Apply(QStringLiteral("de"));
    AppShell shell(app.services);
    AppStrings::Apply(AppStrings::DefaultLanguage);

    auto& nav = *shell.GetNavigator();
    ASSERT_EQ(nav.TabCount(), 3);
    EXPECT_EQ(shell.TabTitles(), (QStringList{"Übersicht", "Werkzeuge", "Einstellungen"}));
    auto* dashboard = qobject_cast<App::Pages::DashboardViewModel*>(nav.Root(0));
    ASSERT_NE(dashboard, nullptr);
    EXPECT_EQ(dashboard->Title(), shell.TabTitles().at(0));
    auto* tools = qobject_cast<App::Pages::ToolsViewModel*>(nav.Root(AppShell::ToolsTab));
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->Title(), shell.TabTitles().at(AppShell::ToolsTab));
    auto* settings = qobject_cast<App::Pages::SettingsViewModel*>(nav.Root(AppShell::SettingsTab));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->Title(), shell.TabTitles().at(AppShell::SettingsTab));
    dashboard->openTab(AppShell::SettingsTab);
    EXPECT_EQ(nav.CurrentTab(), AppShell::SettingsTab);
}

// Every search request opens a new search page on the current tab; two
// shells over one composition share its services but not their pages.
TEST(AppShellTest, EachSearchIsANewPageAndShellsShareServicesOnly)
{
    Composition app;
    AppShell shell(app.services);
    AppShell other(app.services);
    auto& nav = *shell.GetNavigator();
    nav.SetCurrentTab(AppShell::ToolsTab);

    static_cast<App::Pages::ToolsViewModel*>(nav.Root(AppShell::ToolsTab))->openSearch();
    QPointer<QObject> first = nav.pages(AppShell::ToolsTab).back();
    ASSERT_NE(qobject_cast<App::Pages::SearchViewModel*>(first.data()), nullptr);
    nav.goBack();
    shell.showSearch();
    auto* second = nav.pages(AppShell::ToolsTab).back();
    EXPECT_NE(second, first.data());
    EXPECT_EQ(nav.Depth(AppShell::ToolsTab), 2);
    EXPECT_EQ(other.GetNavigator()->Depth(AppShell::ToolsTab), 1);
    EXPECT_NE(other.GetNavigator(), shell.GetNavigator());
    EXPECT_NE(other.Dialogs(), shell.Dialogs());
}

// Choosing an endpoint of any kind in the search opens its detail page,
// demonstration endpoints and kinds this version does not know included.
TEST(AppShellTest, ChoosingAnEndpointOpensItsDetailPage)
{
    using Core::Endpoints::EndpointConfig;
    using Core::Endpoints::EndpointType;
    Composition app;
    Core::Async::WaitFor(app.services.Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    auto demo = EndpointConfig::Create(EndpointType::Ssh, QStringLiteral("c-demo"), QStringLiteral("127.0.0.1:1"), {});
    demo.IsDemo = true;
    for (const auto& endpoint :
         {EndpointConfig::Create(EndpointType::WindowsRdp, QStringLiteral("a-desk"), QStringLiteral("127.0.0.1:1"), {}),
          EndpointConfig::Create(EndpointType::Ssh, QStringLiteral("b-nas"), QStringLiteral("127.0.0.1:1"), {}), demo,
          EndpointConfig::Create(EndpointType::ProxmoxVe, QStringLiteral("d-pve"), QStringLiteral("127.0.0.1:1"), {}),
          EndpointConfig::Create(static_cast<EndpointType>(9), QStringLiteral("e-new"), QStringLiteral("h"), {})}) {
        Core::Async::WaitFor(app.services.Stores.Endpoints->AddAsync(endpoint));
    }
    AppShell shell(app.services);
    auto& nav = *shell.GetNavigator();
    shell.showSearch();
    auto* search = qobject_cast<App::Pages::SearchViewModel*>(nav.pages(nav.CurrentTab()).back());
    ASSERT_NE(search, nullptr);
    Core::Async::WaitFor(search->ReloadAsync());
    ASSERT_EQ(search->Results()->Rows().size(), 5);

    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        const int depth = nav.Depth(nav.CurrentTab());
        search->openRow(row);
        ASSERT_EQ(nav.Depth(nav.CurrentTab()), depth + 1);
        EXPECT_STREQ(nav.pages(nav.CurrentTab()).back()->metaObject()->className(),
                     "Tollgard::App::Pages::Detail::EndpointDetailViewModel");
        EXPECT_EQ(qobject_cast<App::Framework::PageViewModel*>(nav.pages(nav.CurrentTab()).back())->Title(),
                  search->Results()->Rows().at(row).DisplayName);
        nav.goBack();
        // The page's polls (nothing listens there) end before the stores go.
        Tests::Pump(300);
    }
}

// Every tool has exactly one tile, and a tile opens its own tool; the bar
// switches tabs and opens the search.
TEST(ToolsHubTest, EachToolHasOneTileThatOpensIt)
{
    Tests::RecordingRoutes routes;
    App::Pages::ToolsViewModel hub(routes);
    const auto& tiles = App::Pages::ToolsViewModel::AllTiles();
    ASSERT_EQ(hub.Tiles()->rowCount(), 13);
    QSet<int> tools;
    for (int i = 0; i < tiles.size(); ++i) {
        tools.insert(static_cast<int>(tiles.at(i).Tool));
        hub.openTile(i);
        EXPECT_EQ(routes.Taken.back(), QStringLiteral("tool:%1").arg(static_cast<int>(tiles.at(i).Tool)));
        const auto index = hub.Tiles()->index(i);
        for (int role : {App::Pages::ToolTileModel::IconRole, App::Pages::ToolTileModel::TitleRole,
                         App::Pages::ToolTileModel::DescriptionRole}) {
            EXPECT_FALSE(hub.Tiles()->data(index, role).toString().isEmpty()) << role;
        }
    }
    EXPECT_EQ(tools.size(), 13);
    hub.openTile(13);
    hub.openTile(-1);
    EXPECT_EQ(routes.Taken.size(), 13);
    hub.openTab(AppShell::DashboardTab);
    hub.openSearch();
    EXPECT_EQ(routes.Taken.mid(13), (QStringList{"tab:0", "search"}));
}

// In the shell each tap pushes a new page of its tool on the tools tab's
// stack; two quick taps on one tile push two pages, and going back shows the
// first. The hub under them stays as it was.
TEST(ToolsHubTest, EveryTapPushesAFreshPageOnTheToolsStack)
{
    Composition app;
    AppShell shell(app.services);
    auto& nav = *shell.GetNavigator();
    nav.SetCurrentTab(AppShell::ToolsTab);
    auto* hub = qobject_cast<App::Pages::ToolsViewModel*>(nav.Root(AppShell::ToolsTab));
    ASSERT_NE(hub, nullptr);

    for (int i = 0; i < hub->Tiles()->rowCount(); ++i) {
        SCOPED_TRACE(i);
        hub->openTile(i);
        ASSERT_EQ(nav.Depth(AppShell::ToolsTab), 2);
        auto* page = qobject_cast<App::Framework::PageViewModel*>(nav.pages(AppShell::ToolsTab).back());
        ASSERT_NE(page, nullptr);
        EXPECT_NE(page, hub);
        EXPECT_FALSE(page->Title().isEmpty());
        nav.goBack();
        ASSERT_EQ(nav.Depth(AppShell::ToolsTab), 1);
    }

    hub->openTile(0);
    hub->openTile(0);
    ASSERT_EQ(nav.Depth(AppShell::ToolsTab), 3);
    QPointer<QObject> first = nav.pages(AppShell::ToolsTab).at(1);
    QPointer<QObject> second = nav.pages(AppShell::ToolsTab).at(2);
    EXPECT_NE(first.data(), second.data());
    nav.goBack();
    EXPECT_EQ(nav.pages(AppShell::ToolsTab).back(), first.data());
    nav.goBack();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
}
