#include "app/shell/AppShell.h"

#include "app/localization/AppStrings.h"
#include "app/pages/placeholder/PlaceholderViewModel.h"
#include "app/pages/search/SearchViewModel.h"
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
    // The tab pages, in tab order. Each real page replaces its placeholder
    // here and takes its services from m_services.
    const Pages::PlaceholderViewModel::Actions actions{[this](int tab) { m_navigator->SetCurrentTab(tab); },
                                                       [this] { showSearch(); }};
    std::vector<std::unique_ptr<Framework::PageViewModel>> roots;
    roots.push_back(std::make_unique<Pages::PlaceholderViewModel>(
        DashboardTab, QStringLiteral("tab.dashboard"), QStringLiteral("placeholder.dashboard"), actions,
        Pages::PlaceholderViewModel::PrimaryAction{QStringLiteral("placeholder.addEndpoint"),
                                                   [this] { showEndpointEditor(); }}));
    roots.push_back(std::make_unique<Pages::PlaceholderViewModel>(ToolsTab, QStringLiteral("tab.tools"),
                                                                   QStringLiteral("placeholder.tools"), actions));
    roots.push_back(std::make_unique<Pages::PlaceholderViewModel>(
        SettingsTab, QStringLiteral("tab.settings"), QStringLiteral("placeholder.settings"), actions,
        Pages::PlaceholderViewModel::PrimaryAction{QStringLiteral("placeholder.openCredentials"),
                                                   [this] { showCredentials(); }}));
    m_navigator = new Framework::Navigator(std::move(roots), this);
    m_editors = std::make_unique<EditorPages>(m_services, *m_navigator, *m_dialogs);
}

void AppShell::showEndpointEditor()
{
    m_navigator->Push(m_editors->EndpointEditor());
}

void AppShell::showCredentials()
{
    m_navigator->Push(m_editors->CredentialManager());
}

void AppShell::showSearch()
{
    m_navigator->Push(std::make_unique<Pages::SearchViewModel>(*m_services.Stores.Endpoints));
}

} // namespace Tollgard::App::Shell
