#include "app/shell/SettingsPages.h"

#include "app/pages/placeholder/PlaceholderViewModel.h"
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
        *m_services.Stores.Settings, *m_services.Authentication, m_dialogs,
        [this](bool enabled, QString password) { return SwitchAppLockAsync(enabled, std::move(password)); },
        [](AppColorTheme theme) {
            if (auto* controller = Theme::ThemeController::Current()) {
                controller->setMode(static_cast<Theme::ThemeController::Mode>(theme));
            }
        }};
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

std::unique_ptr<Framework::PageViewModel> SettingsPages::Backup()
{
    return NotYetAvailable(QStringLiteral("backup.title"));
}

std::unique_ptr<Framework::PageViewModel> SettingsPages::NoIpAccount()
{
    return NotYetAvailable(QStringLiteral("noIp.title"));
}

std::unique_ptr<Framework::PageViewModel> SettingsPages::Licences()
{
    return NotYetAvailable(QStringLiteral("licences.title"));
}

std::unique_ptr<Framework::PageViewModel> SettingsPages::NotYetAvailable(const QString& titleKey)
{
    // Until its page lands, a row opens its title and a line saying so.
    return std::make_unique<Pages::PlaceholderViewModel>(AppShell::SettingsTab, titleKey,
                                                         QStringLiteral("placeholder.page"), m_routes);
}

} // namespace Tollgard::App::Shell
