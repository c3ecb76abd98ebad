#include "app/framework/Navigator.h"
#include "app/pages/search/SearchViewModel.h"
#include "core/async/WaitFor.h"
#include "tests/app/shell/ShellFakes.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::EndpointListModel;
using App::Pages::SearchViewModel;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

namespace {

EndpointConfig Endpoint(const char* name, const char* url)
{
    return EndpointConfig::Create(EndpointType::Ssh, QString::fromLatin1(name), QString::fromLatin1(url), {});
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

// Name or address, either case; the page loads when it appears.
TEST(SearchPageTest, FindsByNameOrAddress)
{
    Tests::GatedEndpointStore store;
    store.Endpoints = {Endpoint("pve-lab", "https://10.0.0.5:8006"), Endpoint("NAS", "nas.home"),
                       Endpoint("backup", "10.0.0.9")};
    SearchViewModel page(store);
    Core::Async::WaitFor(page.RefreshAsync());
    EXPECT_EQ(Names(*page.Results()), (QStringList{"pve-lab", "NAS", "backup"}));

    struct Case {
        const char* query;
        QStringList expected;
    };
    const Case cases[] = {
        {"nas", {"NAS"}},
        {"10.0.0", {"pve-lab", "backup"}},
        {"  LAB ", {"pve-lab"}},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        page.setQuery(QString::fromLatin1(c.query));
        ASSERT_TRUE(Tests::Eventually([&] { return !page.IsBusy(); }));
        EXPECT_EQ(Names(*page.Results()), c.expected) << c.query;
    }
    EXPECT_EQ(page.Status(), "No endpoint matches.");
}

// A slow answer to an older query never overwrites the newer one's, and a
// page closed while the store answers is left alone.
TEST(SearchPageTest, DropsStaleAndOrphanedReplies)
{
    Tests::GatedEndpointStore store;
    store.Endpoints = {Endpoint("alpha", "a"), Endpoint("beta", "b")};
    store.Reads.Closed = true;
    SearchViewModel page(store);

    page.setQuery(QStringLiteral("alpha"));
    store.Endpoints.append(Endpoint("alpha-2", "c"));
    page.setQuery(QStringLiteral("alp"));
    ASSERT_EQ(store.Reads.Waiting(), 2);
    // The newer read answers first; then the older one arrives late.
    store.ReleaseLast();
    ASSERT_TRUE(Tests::Eventually([&] { return !page.IsBusy(); }));
    EXPECT_EQ(Names(*page.Results()), (QStringList{"alpha", "alpha-2"}));
    store.Reads.Open();
    Tests::Settle();
    EXPECT_EQ(Names(*page.Results()), (QStringList{"alpha", "alpha-2"}));

    std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
    roots.push_back(std::make_unique<SearchViewModel>(store));
    App::Framework::Navigator navigator(std::move(roots));
    auto* pushed = static_cast<SearchViewModel*>(navigator.Push(std::make_unique<SearchViewModel>(store)));
    store.Reads.Closed = true;
    navigator.SetWindowShown(true); // appearing starts a load
    ASSERT_EQ(store.Reads.Waiting(), 1);
    QSignalSpy status(pushed, &SearchViewModel::StatusChanged);
    navigator.Pop();
    store.Reads.Open();
    Tests::Settle();
    EXPECT_EQ(status.size(), 0);
}

// Refreshes change rows in place: a row that stays keeps its delegate, only
// what came or went is inserted or removed. A failed read says so.
TEST(SearchPageTest, RefreshKeepsRowsAndReportsFailures)
{
    Tests::GatedEndpointStore store;
    auto a = Endpoint("a", "1");
    auto b = Endpoint("b", "2");
    auto c = Endpoint("c", "3");
    store.Endpoints = {a, b, c};
    SearchViewModel page(store);
    Core::Async::WaitFor(page.RefreshAsync());

    QSignalSpy inserted(page.Results(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(page.Results(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(page.Results(), &QAbstractItemModel::dataChanged);
    auto renamed = b;
    renamed.DisplayName = QStringLiteral("b2");
    auto d = Endpoint("d", "4");
    store.Endpoints = {renamed, c, d};
    Core::Async::WaitFor(page.RefreshAsync());
    EXPECT_EQ(Names(*page.Results()), (QStringList{"b2", "c", "d"}));
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(changed.size(), 1);

    store.Fails = true;
    Core::Async::WaitFor(page.RefreshAsync());
    EXPECT_EQ(page.Status(), "Endpoints could not be read: secure store locked");
    EXPECT_EQ(Names(*page.Results()), (QStringList{"b2", "c", "d"}));
}
