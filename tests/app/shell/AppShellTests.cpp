#include "app/localization/AppStrings.h"
#include "app/pages/placeholder/PlaceholderViewModel.h"
#include "app/pages/dashboard/DashboardViewModel.h"
#include "app/pages/search/SearchViewModel.h"
#include "app/shell/AppServices.h"
#include "app/shell/AppShell.h"
#include "core/async/WaitFor.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/QuickTestSupport.h"

#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Localization::AppStrings;
using App::Shell::AppShell;

namespace {

struct Composition {
    QTemporaryDir dir;
    App::Shell::AppServices services{std::make_shared<Tests::InMemorySecureStorage>(),
                                     std::make_shared<App::Platform::Preferences>(dir.filePath("prefs.ini"))};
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
    for (int tab = 1; tab < 3; ++tab) {
        auto* page = qobject_cast<App::Pages::PlaceholderViewModel*>(nav.Root(tab));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Tab(), tab);
        EXPECT_EQ(page->Title(), shell.TabTitles().at(tab));
    }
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

    static_cast<App::Pages::PlaceholderViewModel*>(nav.Root(AppShell::ToolsTab))->openSearch();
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
