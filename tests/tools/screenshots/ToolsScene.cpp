// The tools tab's hub and the tool pages.
#include "tests/tools/screenshots/Scenes.h"

#include "app/pages/tools/PingToolViewModel.h"
#include "app/pages/tools/ToolsViewModel.h"

namespace Tollgard::Tests::Screenshots {
namespace {

using App::Pages::ToolPage;

// Opens a tool from the hub and returns its page.
template<typename Page>
Page* OpenTool(WindowHarness& app, ToolPage tool)
{
    app.Navigator().SetCurrentTab(1);
    auto* hub = qobject_cast<App::Pages::ToolsViewModel*>(app.Navigator().Root(1));
    const auto& tiles = App::Pages::ToolsViewModel::AllTiles();
    for (int i = 0; hub && i < tiles.size(); ++i) {
        if (tiles.at(i).Tool == tool) {
            hub->openTile(i);
        }
    }
    Settle();
    return qobject_cast<Page*>(app.Navigator().ShownPage());
}

class ToolsScene final : public Scene {
public:
    QList<Shot> Shots() override
    {
        return {
            {QStringLiteral("tools"), [](auto& app) { app.Navigator().SetCurrentTab(1); }},
            {QStringLiteral("tools-ping"),
             [](auto& app) {
                 if (auto* page = OpenTool<App::Pages::PingToolViewModel>(app, ToolPage::Ping)) {
                     page->setHost(QStringLiteral("127.0.0.1"));
                     page->startStop();
                     Wait(3500);
                 }
             }},
        };
    }
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("tools", Tollgard::Tests::Screenshots::ToolsScene)
