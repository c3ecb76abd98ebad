#include "app/shell/AppShell.h"

#include "app/localization/AppStrings.h"
#include "app/pages/dashboard/DashboardViewModel.h"
#include "app/pages/search/SearchViewModel.h"
#include "app/pages/tools/ToolsViewModel.h"
#include "app/shell/AppServices.h"

namespace Tollgard::App::Shell {
namespace {

// Title keys shared with the bottom tab bar's segments.
const char* const TabKeys[] = {"tab.dashboard", "tab.tools", "tab.settings"};

} // namespace

AppShell::AppShell(AppServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_dialogs(new Framework::DialogService(this)), m_navigator(nullptr)
{
    for (const auto* key : TabKeys) {
        m_tabTitles.append(Localization::AppStrings::Get(QString::fromLatin1(key)));
    }
    // The tab pages, in tab order, each taking its services from m_services.
    auto& stores = m_services.Stores;
    m_settings = std::make_unique<SettingsPages>(m_services, *m_dialogs, m_routes);
    auto* notices = new Framework::Notices(this);
    std::vector<std::unique_ptr<Framework::PageViewModel>> roots;
    roots.push_back(std::make_unique<Pages::DashboardViewModel>(
        Pages::DashboardServices{*stores.Endpoints, *stores.Settings, m_services.ProxmoxVe, m_services.Pbs,
                                 m_services.Docker, m_services.LinuxHostStats, m_services.WindowsHostStats,
                                 m_services.Esxi, m_services.RdpProbe, *stores.CertificateTrust,
                                 m_services.HomeScreenWidget, *stores.Changes, notices},
        m_routes));
    roots.push_back(std::make_unique<Pages::ToolsViewModel>(m_routes));
    roots.push_back(m_settings->SettingsTab());
    m_navigator = new Framework::Navigator(std::move(roots), this);
    m_navigator->SetNotices(notices);
    m_editors = std::make_unique<EditorPages>(m_services, *m_navigator, *m_dialogs);
    m_consoles = std::make_unique<ConsolePages>(m_services, *m_dialogs);
    m_details = std::make_unique<DetailPages>(m_services, *m_dialogs, m_routes);
    m_workloads = std::make_unique<WorkloadPages>(m_services, *m_dialogs, m_routes, m_editors->GuestCredentialEditor());
    m_proxmox = std::make_unique<ProxmoxPages>(m_services, *m_editors, *m_dialogs, m_routes);
    m_tools = std::make_unique<ToolPages>(m_services, *m_dialogs, m_routes);
}

void AppShell::showEndpointEditor() { m_routes.OpenEndpointEditor(std::nullopt); }

void AppShell::showCredentials() { m_routes.OpenCredentialManager(); }

void AppShell::showSearch()
{
    m_navigator->Push(
        std::make_unique<Pages::SearchViewModel>(*m_services.Stores.Endpoints, *m_services.Stores.Changes, m_routes));
}

} // namespace Tollgard::App::Shell
