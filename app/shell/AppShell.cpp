#include "app/shell/AppShell.h"

#include "app/localization/AppStrings.h"
#include "app/pages/dashboard/DashboardViewModel.h"
#include "app/pages/placeholder/PlaceholderViewModel.h"
#include "app/pages/search/SearchViewModel.h"
#include "app/shell/AppServices.h"

#include <QPointer>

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
    roots.push_back(std::make_unique<Pages::PlaceholderViewModel>(
        SettingsTab, QStringLiteral("tab.settings"), QStringLiteral("placeholder.settings"), actions,
        Pages::PlaceholderViewModel::PrimaryAction{QStringLiteral("placeholder.openCredentials"),
                                                   [this] { showCredentials(); }}));
    m_navigator = new Framework::Navigator(std::move(roots), this);
    m_editors = std::make_unique<EditorPages>(m_services, *m_navigator, *m_dialogs);
    m_consoles = std::make_unique<ConsolePages>(m_services, *m_dialogs);
}

void AppShell::showEndpointEditor()
{
    OpenEndpointEditor(std::nullopt, {});
}

void AppShell::showCredentials()
{
    m_navigator->Push(m_editors->CredentialManager());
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
    // The editor closes itself after a save or a delete; the opener reloads
    // and the tab returns to its root (an edited or deleted endpoint's detail
    // page would show what is no longer stored).
    auto page = m_editors->EndpointEditor(endpoint);
    QPointer<Framework::Navigator> navigator(m_navigator);
    QObject::connect(page.get(), &Pages::Editors::EndpointEditorViewModel::EndpointAdded, m_navigator,
                     [changed, navigator] {
                         if (changed) {
                             changed();
                         }
                         QMetaObject::invokeMethod(
                             navigator, [navigator] { navigator->PopToRoot(); }, Qt::QueuedConnection);
                     });
    m_navigator->Push(std::move(page));
}

void AppShell::OpenEndpointDetail(const Core::Endpoints::EndpointConfig& endpoint)
{
    // Until the endpoint detail page pushes itself here, a host reached by
    // SSH or RDP opens its console. Demonstration endpoints are never
    // contacted, so they open nothing.
    using Core::Endpoints::EndpointType;
    if (endpoint.IsDemo) {
        return;
    }
    switch (endpoint.Type) {
    case EndpointType::Ssh:
    case EndpointType::WindowsSsh:
        m_navigator->Push(m_consoles->SshConsole(endpoint));
        break;
    case EndpointType::WindowsRdp:
        m_navigator->Push(m_consoles->RdpConsole(endpoint));
        break;
    default:
        break;
    }
}

} // namespace Tollgard::App::Shell
