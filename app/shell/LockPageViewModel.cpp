#include "app/shell/LockPageViewModel.h"

#include "app/localization/AppStrings.h"

namespace Tollgard::App::Shell {

using Localization::AppStrings;

LockPageViewModel::LockPageViewModel(Core::Security::IBiometricAuthService& authentication)
    : m_authentication(authentication)
{
    SetTitle(AppStrings::Get(QStringLiteral("lock.title")));
}

void LockPageViewModel::unlock(const QString& password) { Run(TryUnlockAsync(password)); }

QCoro::Task<> LockPageViewModel::TryUnlockAsync(QString password)
{
    if (m_busy) {
        co_return;
    }
    SetBusy(true);
    ClearStatus();
    auto guard = Alive();
    bool accepted = false;
    try {
        const auto reason = AppStrings::Get(QStringLiteral("lock.reason"));
        accepted = co_await m_authentication.AuthenticateAsync(reason, std::move(password), guard.Token());
    } catch (const std::exception&) {
        // An authenticator that fails has not authenticated anybody.
        accepted = false;
    }
    if (!guard) {
        co_return;
    }
    SetBusy(false);
    if (accepted) {
        Q_EMIT Unlocked();
    } else {
        ShowStatus(AppStrings::Get(QStringLiteral("lock.failed")), Theme::Tone::Danger);
    }
}

void LockPageViewModel::SetBusy(bool busy)
{
    if (busy != m_busy) {
        m_busy = busy;
        Q_EMIT BusyChanged();
    }
}

} // namespace Tollgard::App::Shell
