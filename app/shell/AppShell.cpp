#include "app/shell/AppShell.h"

#include "app/localization/AppStrings.h"
#include "app/pages/dashboard/DashboardViewModel.h"
#include "app/pages/placeholder/PlaceholderViewModel.h"
#include "app/pages/search/SearchViewModel.h"
#include "app/shell/AppServices.h"

namespace Tollgard::App::Shell {
namespace {

// Title keys shared with the bottom tab bar's segments.
const char* const TabKeys[] = {"tab.dashboard", "tab.tools", "tab.settings"};

} // namespace

AppShell::AppShell(AppServices& services, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_dialogs(new Framework::DialogService(this)),
      m_navigator(nullptr)
{
    for (const auto* key : TabKeys) {
        m_tabTitles.append(Localization::AppStrings::Get(QString::fromLatin1(key)));
    }
    // The tab pages, in tab order. Each real page replaces its placeholder
    // here and takes its services from m_services.
    const Pages::PlaceholderViewModel::Actions actions{[this](int tab) { m_navigator->SetCurrentTab(tab); },
                                                       [this] { showSearch(); }};
    std::vector<std::unique_ptr<Framework::PageViewModel>> roots;
    roots.push_back(std::make_unique<Pages::DashboardViewModel>(
        Pages::DashboardServices{*m_services.Stores.Endpoints, *m_services.Stores.Settings, m_services.ProxmoxVe,
                                 m_services.Pbs, m_services.Docker, m_services.LinuxHostStats,
                                 m_services.WindowsHostStats, m_services.Esxi, m_services.RdpProbe, *m_services.Stores.CertificateTrust,
                                 m_services.HomeScreenWidget},
        Pages::DashboardActions{[this](int tab) { m_navigator->SetCurrentTab(tab); }, [this] { showSearch(); },
                                [this](auto endpoint, auto changed) { OpenEndpointEditor(endpoint, changed); },
                                [this](auto endpoint) { OpenEndpointDetail(endpoint); }}));
    roots.push_back(std::make_unique<Pages::PlaceholderViewModel>(ToolsTab, QStringLiteral("tab.tools"),
                                                                   QStringLiteral("placeholder.tools"), actions));
    roots.push_back(std::make_unique<Pages::PlaceholderViewModel>(SettingsTab, QStringLiteral("tab.settings"),
                                                                   QStringLiteral("placeholder.settings"), actions));
    m_navigator = new Framework::Navigator(std::move(roots), this);
}

void AppShell::showSearch()
{
    m_navigator->Push(std::make_unique<Pages::SearchViewModel>(
        *m_services.Stores.Endpoints,
        Pages::SearchViewModel::Actions{
            [this](auto endpoint) { OpenEndpointDetail(endpoint); },
            [this](auto endpoint, auto changed) { OpenEndpointEditor(endpoint, changed); }}));
}

void AppShell::OpenEndpointEditor(const std::optional<Core::Endpoints::EndpointConfig>& endpoint,
                                  const std::function<void()>& changed)
{
    // Hook for the endpoint editor: it pushes its page here, calls changed()
    // after a save or delete and then returns to the root page.
    Q_UNUSED(endpoint);
    Q_UNUSED(changed);
}

void AppShell::OpenEndpointDetail(const Core::Endpoints::EndpointConfig& endpoint)
{
    // Hook for the endpoint detail page, which pushes its page here.
    Q_UNUSED(endpoint);
}

} // namespace Tollgard::App::Shell
