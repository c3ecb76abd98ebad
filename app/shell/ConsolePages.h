#pragma once

#include "app/pages/consoles/EsxiConsoleViewModel.h"
#include "app/pages/consoles/ProxmoxLxcConsoleViewModel.h"
#include "app/pages/consoles/ProxmoxVncConsoleViewModel.h"
#include "app/pages/consoles/RdpConsoleViewModel.h"
#include "app/pages/consoles/SshConsoleViewModel.h"

#include <memory>

namespace Tollgard::App::Framework {
class DialogService;
}

namespace Tollgard::App::Shell {

class AppServices;

// Makes each console page with its services from the application's
// composition; the pages that lead to a console push what they get here.
class ConsolePages {
public:
    ConsolePages(AppServices& services, Framework::DialogService& dialogs);

    std::unique_ptr<Pages::SshConsoleViewModel> SshConsole(Core::Endpoints::EndpointConfig endpoint);
    // A terminal that trusts the given host key only, pinned for the page's
    // life and never stored.
    std::unique_ptr<Pages::SshConsoleViewModel> OneOffSshConsole(Core::Endpoints::EndpointConfig endpoint,
                                                                 const QString& hostKeyFingerprint);
    std::unique_ptr<Pages::RdpConsoleViewModel> RdpConsole(Core::Endpoints::EndpointConfig endpoint,
                                                           Pages::RdpConsoleRequest options = {});
    std::unique_ptr<Pages::ProxmoxLxcConsoleViewModel> ContainerConsole(Core::Endpoints::EndpointConfig node,
                                                                        int32_t vmId, const QString& title);
    std::unique_ptr<Pages::ProxmoxVncConsoleViewModel> VirtualMachineConsole(Core::Endpoints::EndpointConfig node,
                                                                             int32_t vmId, const QString& title);
    std::unique_ptr<Pages::EsxiConsoleViewModel> EsxiConsole(Core::Endpoints::EndpointConfig host, int32_t vmId,
                                                             const QString& vmName);

private:
    AppServices& m_services;
    Framework::DialogService& m_dialogs;
};

} // namespace Tollgard::App::Shell
