// What the shell shows over the pages: the lock page, an in-window dialog
// and the privacy cover.
#include "tests/tools/screenshots/Scenes.h"

#include "app/shell/LockPageViewModel.h"
#include "core/async/WaitFor.h"
#include "tests/support/QuickTestSupport.h"

namespace Tollgard::Tests::Screenshots {
namespace {

void Lock(WindowHarness& app)
{
    Core::Async::WaitFor(app.services->Stores.Settings->SetAppLockEnabledAsync(true));
    app.application->OnStopped();
    app.application->OnActivated();
}

class ShellScene final : public Scene {
public:
    QList<Shot> Shots() override
    {
        return {
            {QStringLiteral("lock"), [](auto& app) { Lock(app); }},
            {QStringLiteral("lock-failed"),
             [](auto& app) {
                 Lock(app);
                 Settle();
                 const auto modal = app.Navigator().pages(App::Framework::Navigator::ModalStack);
                 if (auto* lock =
                         modal.isEmpty() ? nullptr : qobject_cast<App::Shell::LockPageViewModel*>(modal.back())) {
                     Core::Async::WaitFor(lock->TryUnlockAsync(QStringLiteral("wrong")));
                 }
             }},
            {QStringLiteral("dialog"),
             [](auto& app) {
                 // Left unanswered on purpose: the window closes with it open.
                 auto question = app.shell->Dialogs()->ConfirmAsync(
                     QStringLiteral("Delete endpoint?"),
                     QStringLiteral("\"nas\" and its pinned host key will be removed."), QStringLiteral("Delete"),
                     QStringLiteral("Keep"), false, Core::Async::CancellationToken::None());
                 Q_UNUSED(question);
             }},
            {QStringLiteral("privacy-cover"),
             [](auto& app) { app.lifecycle.OnApplicationStateChanged(Qt::ApplicationInactive); }},
        };
    }
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("shell", Tollgard::Tests::Screenshots::ShellScene)
