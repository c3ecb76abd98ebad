// The tabs whose pages are still placeholders.
#include "tests/tools/screenshots/Scenes.h"

namespace Tollgard::Tests::Screenshots {
namespace {

class PlaceholderScene final : public Scene {
public:
    QList<Shot> Shots() override
    {
        return {
            {QStringLiteral("settings"), [](auto& app) { app.Navigator().SetCurrentTab(2); }},
        };
    }
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("placeholder", Tollgard::Tests::Screenshots::PlaceholderScene)
