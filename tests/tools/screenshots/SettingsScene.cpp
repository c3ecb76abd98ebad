// The settings tab.
#include "tests/tools/screenshots/Scenes.h"

#include "app/pages/settings/BackupViewModel.h"
#include "app/pages/settings/LicencesViewModel.h"
#include "app/pages/settings/NoIpAccountViewModel.h"
#include "app/pages/settings/SettingsViewModel.h"
#include "core/async/WaitFor.h"

#include <QDir>
#include <QUrl>

namespace Tollgard::Tests::Screenshots {
namespace {

App::Pages::SettingsViewModel* OpenSettings(WindowHarness& app)
{
    app.Navigator().SetCurrentTab(2);
    Settle();
    return qobject_cast<App::Pages::SettingsViewModel*>(app.Navigator().Root(2));
}

template<typename Page>
Page* OpenPage(WindowHarness& app, const std::function<void(App::Pages::SettingsViewModel&)>& open)
{
    auto* settings = OpenSettings(app);
    if (!settings) {
        return nullptr;
    }
    Wait(200);
    open(*settings);
    Settle();
    return qobject_cast<Page*>(app.Navigator().ShownPage());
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
            // Cloud synchronisation turned on without a passphrase: the
            // recorded failure and its reason.
            {QStringLiteral("settings-cloud-sync"),
             [](auto& app) {
                 if (auto* page = OpenSettings(app)) {
                     Wait(200);
                     page->CloudSync()->chooseCloudFolder(
                         QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("tollgard-shared"))));
                     Wait(200);
                     page->CloudSync()->setCloudSync(true);
                     Wait(300);
                     // The form scrolls the focused field into sight.
                     if (auto* entry = app.Item("passphraseEntry")) {
                         entry->forceActiveFocus();
                         Wait(300);
                     }
                 }
             }},
            {QStringLiteral("settings-language-changed"),
             [](auto& app) {
                 if (auto* page = OpenSettings(app)) {
                     page->chooseLanguage(1);
                     Wait(300);
                 }
             }},
            {QStringLiteral("settings-backup"),
             [](auto& app) {
                 if (auto* page = OpenPage<App::Pages::BackupViewModel>(app, [](auto& s) { s.openBackup(); })) {
                     page->SetPassword(QStringLiteral("short"));
                     page->exportBackup();
                     Wait(300);
                 }
             }},
            {QStringLiteral("settings-no-ip"),
             [](auto& app) {
                 Core::Async::WaitFor(
                     app.services->Stores.NoIpState->SaveLastKnownIpAsync(QStringLiteral("203.0.113.7")));
                 Core::Async::WaitFor(app.services->Stores.NoIpCredentials->SaveAsync(
                     {QStringLiteral("lab@example.org"), QStringLiteral("secret"), QStringLiteral("lab.ddns.net"),
                      true}));
                 OpenPage<App::Pages::NoIpAccountViewModel>(app, [](auto& s) { s.openNoIpAccount(); });
                 Wait(300);
             }},
            {QStringLiteral("settings-licences"),
             [](auto& app) {
                 OpenPage<App::Pages::LicencesViewModel>(app, [](auto& s) { s.openLicences(); });
                 Wait(300);
             }},
        };
    }
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("settings", Tollgard::Tests::Screenshots::SettingsScene)
