#pragma once

#include "app/pages/esxi/EsxiVmViewModel.h"
#include "app/pages/hyperv/HyperVVmViewModel.h"
#include "app/pages/workloads/DockerContainerViewModel.h"
#include "app/pages/workloads/IisSiteViewModel.h"

#include <memory>

namespace Tollgard::App::Framework {
class DialogService;
}

namespace Tollgard::App::Shell {

class AppServices;

// Makes the workload pages (a Docker container, an IIS site, a Hyper-V or
// ESXi virtual machine) with their services from the application's composition.
class WorkloadPages {
public:
    // openCredentialEditor: the add-new entries of the Hyper-V guest's
    // credential pickers (the editor router's guest credential form).
    WorkloadPages(AppServices& services, Framework::DialogService& dialogs, Pages::PageRoutes& routes,
                  Pages::OpenGuestCredentialEditor openCredentialEditor = {})
        : m_services(services), m_dialogs(dialogs), m_routes(routes),
          m_openCredentialEditor(std::move(openCredentialEditor))
    {
    }

    std::unique_ptr<Pages::DockerContainerViewModel> DockerContainer(Core::Endpoints::EndpointConfig dockerHost,
                                                                     QString containerId, QString title);
    std::unique_ptr<Pages::IisSiteViewModel> IisSite(Core::Endpoints::EndpointConfig host, QString siteName);
    std::unique_ptr<Pages::HyperVVmViewModel> HyperVVm(Core::Endpoints::EndpointConfig host, QUuid vmId,
                                                       QString vmName);
    std::unique_ptr<Pages::EsxiVmViewModel> EsxiVm(Core::Endpoints::EndpointConfig host, int32_t vmId, QString vmName);

private:
    AppServices& m_services;
    Framework::DialogService& m_dialogs;
    Pages::PageRoutes& m_routes;
    Pages::OpenGuestCredentialEditor m_openCredentialEditor;
};

} // namespace Tollgard::App::Shell
