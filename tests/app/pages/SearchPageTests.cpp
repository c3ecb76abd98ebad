#include "app/framework/Navigator.h"
#include "app/pages/search/SearchViewModel.h"
#include "core/async/WaitFor.h"
#include "core/storage/StorageKeys.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingRoutes.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::EndpointListModel;
using App::Pages::SearchViewModel;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

namespace {

EndpointConfig Endpoint(const char* name, const char* url = "host.lan", bool enabled = true)
{
    auto endpoint = EndpointConfig::Create(EndpointType::Ssh, QString::fromUtf8(name), QString::fromLatin1(url), {});
    endpoint.IsEnabled = enabled;
    return endpoint;
}

QStringList Names(const EndpointListModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        names.append(model.data(model.index(row), EndpointListModel::NameRole).toString());
    }
    return names;
}

} // namespace

// Names only, any letter case, trimmed, sorted with equal names in store
// order.
TEST(SearchPageTest, FiltersByDisplayName)
{
    auto second = Endpoint("web-01", "b.lan");
    const QList<EndpointConfig> endpoints{
        Endpoint("Web-02"), Endpoint("web-01", "a.lan"), Endpoint("db", "web-03.lan"), second, Endpoint("ÉMILE"),
        Endpoint("a  b")};
    struct Case {
        const char* query;
        QStringList expected;
    };
    const Case cases[] = {
        {"  WEB ", {"web-01", "web-01", "Web-02"}},
        {"web-03", {}},
        {"émile", {"ÉMILE"}},
        {"a  b", {"a  b"}},
        {"a b", {}},
        {"   ", {"a  b", "db", "web-01", "web-01", "Web-02", "ÉMILE"}},
    };
    for (const auto& c : cases) {
        QStringList names;
        const auto rows = SearchViewModel::Filter(endpoints, QString::fromUtf8(c.query));
        for (const auto& row : rows) {
            names.append(row.DisplayName);
        }
        EXPECT_EQ(names, c.expected) << c.query;
    }
    const auto equal = SearchViewModel::Filter(endpoints, QStringLiteral("web-01"));
    ASSERT_EQ(equal.size(), 2);
    EXPECT_EQ(equal.at(0).Endpoint.Url, "a.lan");
    EXPECT_EQ(equal.at(1).Endpoint.Id, second.Id);
}

// An enabled endpoint opens its detail page, a disabled one the editor, whose
// save reloads the list; disabled endpoints carry the badge.
TEST(SearchPageTest, OpensDetailOrEditor)
{
    Tests::GatedEndpointStore store;
    store.Endpoints = {Endpoint("on"), Endpoint("off", "x", false)};
    Tests::RecordingRoutes routes;
    App::Platform::StoreChanges changes;
    std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
    roots.push_back(std::make_unique<SearchViewModel>(store, changes, routes));
    App::Framework::Navigator navigator(std::move(roots));
    auto& page = static_cast<SearchViewModel&>(*navigator.Root(0));
    navigator.SetWindowShown(true);
    ASSERT_TRUE(Tests::Eventually([&] { return page.Results()->rowCount() == 2; }));
    ASSERT_EQ(Names(*page.Results()), (QStringList{"off", "on"}));
    EXPECT_TRUE(page.Results()->data(page.Results()->index(0), EndpointListModel::DisabledRole).toBool());
    EXPECT_FALSE(page.Results()->data(page.Results()->index(1), EndpointListModel::DisabledRole).toBool());

    page.openRow(1);
    page.openRow(0);
    EXPECT_EQ(routes.Taken, (QStringList{"detail:on", "editor:off"}));

    // A write anywhere reaches the shown page through the store notifier.
    store.Endpoints.append(Endpoint("off-2", "y", false));
    const int reads = store.ReadCount;
    changes.Notify(Core::Storage::StorageKeys::Endpoints);
    ASSERT_TRUE(Tests::Eventually([&] { return page.Results()->rowCount() == 3; }));
    EXPECT_EQ(store.ReadCount, reads + 1);
}

// The empty state shows for no match and for typing before the first load;
// the load then shows the matches of the query in force. A failed load keeps
// the list; a page closed while the store answers is left alone.
TEST(SearchPageTest, EmptyStateStaleAndFailedLoads)
{
    Tests::GatedEndpointStore store;
    store.Endpoints = {Endpoint("alpha"), Endpoint("beta")};
    store.Reads.Closed = true;
    Tests::RecordingRoutes routes;
    App::Platform::StoreChanges changes;
    SearchViewModel page(store, changes, routes);
    EXPECT_FALSE(page.EmptyStateVisible());
    auto first = page.ReloadAsync();
    page.setQuery(QStringLiteral("alp"));
    EXPECT_TRUE(page.EmptyStateVisible());
    store.Reads.Open();
    Core::Async::WaitFor(std::move(first));
    EXPECT_EQ(Names(*page.Results()), (QStringList{"alpha"}));
    EXPECT_FALSE(page.EmptyStateVisible());

    page.setQuery(QStringLiteral("zzz"));
    EXPECT_TRUE(page.EmptyStateVisible());
    EXPECT_EQ(page.Results()->rowCount(), 0);

    page.setQuery(QString());
    store.Fails = true;
    Core::Async::WaitFor(page.ReloadAsync());
    EXPECT_EQ(Names(*page.Results()), (QStringList{"alpha", "beta"}));

    store.Fails = false;
    std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
    roots.push_back(std::make_unique<SearchViewModel>(store, changes, routes));
    App::Framework::Navigator navigator(std::move(roots));
    auto* pushed =
        static_cast<SearchViewModel*>(navigator.Push(std::make_unique<SearchViewModel>(store, changes, routes)));
    store.Reads.Closed = true;
    navigator.SetWindowShown(true); // appearing starts a load
    ASSERT_EQ(store.Reads.Waiting(), 1);
    QSignalSpy empty(pushed, &SearchViewModel::EmptyStateVisibleChanged);
    EXPECT_TRUE(Tests::ClosePageMidway(navigator, pushed, [&] { store.Reads.Open(); }));
    EXPECT_EQ(empty.size(), 0);
}
