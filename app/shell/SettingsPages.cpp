#include "app/shell/SettingsPages.h"

#include "app/pages/settings/BackupViewModel.h"
#include "app/pages/settings/LicencesViewModel.h"
#include "app/pages/settings/NoIpAccountViewModel.h"
#include "app/shell/AppServices.h"
#include "app/shell/AppShell.h"
#include "app/theme/ThemeController.h"

namespace Tollgard::App::Shell {

using Core::Settings::AppColorTheme;

SettingsPages::SettingsPages(AppServices& services, Framework::DialogService& dialogs, Pages::PageRoutes& routes)
    : m_services(services), m_dialogs(dialogs), m_routes(routes)
{
}

std::unique_ptr<Pages::SettingsViewModel> SettingsPages::SettingsTab()
{
    Pages::SettingsServices services{
        *m_services.Stores.Settings,
        *m_services.Authentication,
        m_dialogs,
        [this](bool enabled, QString password) { return SwitchAppLockAsync(enabled, std::move(password)); },
        [](AppColorTheme theme) {
            if (auto* controller = Theme::ThemeController::Current()) {
                controller->setMode(static_cast<Theme::ThemeController::Mode>(theme));
            }
        },
        m_services.Stores.CloudSync.get()};
    return std::make_unique<Pages::SettingsViewModel>(std::move(services), m_routes);
}

QCoro::Task<bool> SettingsPages::SwitchAppLockAsync(bool enabled, QString password)
{
    if (!m_lockSwitch) {
        co_return false;
    }
    // A copy: the switch may be replaced while this one runs.
    const auto lockSwitch = m_lockSwitch;
    co_return co_await lockSwitch(enabled, std::move(password));
}

std::unique_ptr<Framework::PageViewModel> SettingsPages::Backup(std::optional<QByteArray> pendingFile)
{
    return std::make_unique<Pages::BackupViewModel>(*m_services.Stores.Backup, *m_services.Stores.Migration, m_dialogs,
                                                    std::move(pendingFile));
}

std::unique_ptr<Framework::PageViewModel> SettingsPages::NoIpAccount()
{
    return std::make_unique<Pages::NoIpAccountViewModel>(*m_services.Stores.NoIpCredentials, m_services.DynamicDns,
                                                         *m_services.Stores.NoIpState);
}

std::unique_ptr<Framework::PageViewModel> SettingsPages::Licences()
{
    return std::make_unique<Pages::LicencesViewModel>();
}

} // namespace Tollgard::App::Shell
