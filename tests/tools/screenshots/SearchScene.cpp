// The search page: empty, with matches, and with none.
#include "tests/tools/screenshots/Scenes.h"

#include "app/pages/search/SearchViewModel.h"
#include "tests/support/QuickTestSupport.h"

namespace Tollgard::Tests::Screenshots {
namespace {

// Opens the search page and types a query.
void SearchFor(WindowHarness& app, const QString& query)
{
    app.shell->showSearch();
    Settle();
    const auto pages = app.Navigator().pages(0);
    if (auto* search = pages.isEmpty() ? nullptr : qobject_cast<App::Pages::SearchViewModel*>(pages.back())) {
        search->setQuery(query);
    }
}

class SearchScene final : public Scene {
public:
    QList<Shot> Shots() override
    {
        return {
            {QStringLiteral("search"), [](auto& app) { app.shell->showSearch(); }},
            {QStringLiteral("search-query"), [](auto& app) { SearchFor(app, QStringLiteral("e")); }},
            {QStringLiteral("search-empty"), [](auto& app) { SearchFor(app, QStringLiteral("nothing like it")); }},
        };
    }
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("search", Tollgard::Tests::Screenshots::SearchScene)
