#pragma once

#include "app/pages/workloads/DockerContainerViewModel.h"
#include "app/pages/workloads/IisSiteViewModel.h"

#include <memory>

namespace Tollgard::App::Framework {
class DialogService;
}

namespace Tollgard::App::Shell {

class AppServices;

// Makes the workload pages (a Docker container, an IIS site) with their
// services from the application's composition.
class WorkloadPages {
public:
    WorkloadPages(AppServices& services, Framework::DialogService& dialogs) : m_services(services), m_dialogs(dialogs)
    {
    }

    std::unique_ptr<Pages::DockerContainerViewModel> DockerContainer(Core::Endpoints::EndpointConfig dockerHost,
                                                                     QString containerId, QString title);
    std::unique_ptr<Pages::IisSiteViewModel> IisSite(Core::Endpoints::EndpointConfig host, QString siteName);

private:
    AppServices& m_services;
    Framework::DialogService& m_dialogs;
};

} // namespace Tollgard::App::Shell
