#include "app/shell/ToolPages.h"

#include "app/framework/DialogService.h"
#include "app/pages/placeholder/PlaceholderViewModel.h"
#include "app/pages/tools/PingToolViewModel.h"
#include "app/pages/tools/PortCheckToolViewModel.h"
#include "app/pages/tools/ToolsViewModel.h"
#include "app/shell/AppServices.h"
#include "app/shell/AppShell.h"

namespace Tollgard::App::Shell {

using Pages::ToolPage;

ToolPages::ToolPages(AppServices& services, Framework::DialogService& dialogs, Pages::PageRoutes& routes)
    : m_services(services), m_dialogs(dialogs), m_routes(routes)
{
}

std::unique_ptr<Framework::PageViewModel> ToolPages::Make(ToolPage tool)
{
    switch (tool) {
    case ToolPage::Ping:
        return std::make_unique<Pages::PingToolViewModel>(m_services.Ping);
    case ToolPage::PortCheck:
        return std::make_unique<Pages::PortCheckToolViewModel>(m_services.PortProbe);
    default:
        break;
    }
    // A tool whose page has not landed yet shows its name and a line saying so.
    return std::make_unique<Pages::PlaceholderViewModel>(AppShell::ToolsTab, Pages::ToolsViewModel::TitleKey(tool),
                                                         QStringLiteral("placeholder.tool"), m_routes);
}

} // namespace Tollgard::App::Shell
