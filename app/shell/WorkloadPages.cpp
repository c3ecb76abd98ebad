#include "app/shell/WorkloadPages.h"

#include "app/shell/AppServices.h"

namespace Tollgard::App::Shell {

std::unique_ptr<Pages::DockerContainerViewModel> WorkloadPages::DockerContainer(
    Core::Endpoints::EndpointConfig dockerHost, QString containerId, QString title)
{
    return std::make_unique<Pages::DockerContainerViewModel>(std::move(dockerHost), std::move(containerId),
                                                             std::move(title), m_services.Docker, m_dialogs);
}

std::unique_ptr<Pages::IisSiteViewModel> WorkloadPages::IisSite(Core::Endpoints::EndpointConfig host, QString siteName)
{
    return std::make_unique<Pages::IisSiteViewModel>(std::move(host), std::move(siteName), m_services.Iis, m_dialogs);
}

std::unique_ptr<Pages::HyperVVmViewModel> WorkloadPages::HyperVVm(Core::Endpoints::EndpointConfig host, QUuid vmId,
                                                                  QString vmName)
{
    Pages::HyperVGuestServices guest{m_services.WindowsProcesses,
                                     m_services.Iis,
                                     m_services.Mssql,
                                     *m_services.Stores.HyperVGuestSshConfigs,
                                     *m_services.Stores.Credentials,
                                     *m_services.Stores.HostKeys,
                                     m_services.HostKeyVerification,
                                     m_openCredentialEditor};
    return std::make_unique<Pages::HyperVVmViewModel>(std::move(host), vmId, std::move(vmName), m_services.HyperV,
                                                      guest, m_dialogs, m_routes);
}

std::unique_ptr<Pages::EsxiVmViewModel> WorkloadPages::EsxiVm(Core::Endpoints::EndpointConfig host, int32_t vmId,
                                                              QString vmName)
{
    return std::make_unique<Pages::EsxiVmViewModel>(
        std::move(host), vmId, std::move(vmName),
        Pages::EsxiVmViewModel::Services{
            m_services.Esxi, m_services.EsxiConsoleTickets, *m_services.Stores.CertificateTrust, m_dialogs, m_routes,
            *m_services.Stores.EsxiGuestDockerConfigs, *m_services.Stores.Credentials, *m_services.Stores.HostKeys,
            m_services.HostKeyVerification, m_services.Docker, m_openCredentialEditor});
}

} // namespace Tollgard::App::Shell
