#pragma once

#include "app/pages/parts/PageRoutes.h"
#include "app/pages/settings/SettingsViewModel.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

namespace Tollgard::App::Framework {
class DialogService;
}

namespace Tollgard::App::Shell {

class AppServices;

// Makes the settings tab's page and the pages its rows open, with their
// services from the application's composition. A new page on every call.
class SettingsPages {
public:
    // The application object's switch of the lock (see App::SetLockEnabledAsync).
    using AppLockSwitch = std::function<QCoro::Task<bool>(bool enabled, QString password)>;

    SettingsPages(AppServices& services, Framework::DialogService& dialogs, Pages::PageRoutes& routes);

    std::unique_ptr<Pages::SettingsViewModel> SettingsTab();
    // pendingFile: a backup handed to the application from outside.
    std::unique_ptr<Framework::PageViewModel> Backup(std::optional<QByteArray> pendingFile = std::nullopt);
    std::unique_ptr<Framework::PageViewModel> NoIpAccount();
    std::unique_ptr<Framework::PageViewModel> Licences();

    // The application object exists only after the shell (it needs the
    // shell's navigator); until it hands its switch over here, the lock
    // cannot be switched.
    void SetAppLockSwitch(AppLockSwitch lockSwitch) { m_lockSwitch = std::move(lockSwitch); }

private:
    QCoro::Task<bool> SwitchAppLockAsync(bool enabled, QString password);

    AppServices& m_services;
    Framework::DialogService& m_dialogs;
    Pages::PageRoutes& m_routes;
    AppLockSwitch m_lockSwitch;
};

} // namespace Tollgard::App::Shell
