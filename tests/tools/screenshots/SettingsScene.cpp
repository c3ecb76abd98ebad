// The settings tab.
#include "tests/tools/screenshots/Scenes.h"

#include "app/pages/settings/SettingsViewModel.h"

namespace Tollgard::Tests::Screenshots {
namespace {

App::Pages::SettingsViewModel* OpenSettings(WindowHarness& app)
{
    app.Navigator().SetCurrentTab(2);
    Settle();
    return qobject_cast<App::Pages::SettingsViewModel*>(app.Navigator().Root(2));
}

class SettingsScene final : public Scene {
public:
    QList<Shot> Shots() override
    {
        return {
            {QStringLiteral("settings"), [](auto& app) { OpenSettings(app); }},
            // Turning the lock on: the password field under the switch, after
            // a wrong password.
            {QStringLiteral("settings-app-lock"),
             [](auto& app) {
                 if (auto* page = OpenSettings(app)) {
                     page->setAppLock(true);
                     Settle();
                     page->confirmAppLock(QStringLiteral("wrong"));
                     Wait(300);
                 }
             }},
            {QStringLiteral("settings-language-changed"),
             [](auto& app) {
                 if (auto* page = OpenSettings(app)) {
                     page->chooseLanguage(1);
                     Wait(300);
                 }
             }},
        };
    }
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("settings", Tollgard::Tests::Screenshots::SettingsScene)
