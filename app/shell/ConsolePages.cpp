#include "app/shell/ConsolePages.h"

#include "app/shell/AppServices.h"
#include "core/ssh/PinnedSshConnector.h"

namespace Tollgard::App::Shell {

using Core::Endpoints::EndpointConfig;

ConsolePages::ConsolePages(AppServices& services, Framework::DialogService& dialogs)
    : m_services(services), m_dialogs(dialogs)
{
}

std::unique_ptr<Pages::SshConsoleViewModel> ConsolePages::SshConsole(EndpointConfig endpoint)
{
    return std::make_unique<Pages::SshConsoleViewModel>(std::move(endpoint), m_services.Connector,
                                                        *m_services.Preferences);
}

std::unique_ptr<Pages::SshConsoleViewModel> ConsolePages::OneOffSshConsole(EndpointConfig endpoint,
                                                                           const QString& hostKeyFingerprint)
{
    auto connector = Core::Ssh::PinnedSshConnector::Create(*m_services.Stores.Credentials, endpoint.Id,
                                                           hostKeyFingerprint, &m_services.DynamicDns);
    return std::make_unique<Pages::SshConsoleViewModel>(std::move(endpoint), std::move(connector),
                                                        *m_services.Preferences);
}

std::unique_ptr<Pages::RdpConsoleViewModel> ConsolePages::RdpConsole(EndpointConfig endpoint,
                                                                     Pages::RdpConsoleRequest options)
{
    return std::make_unique<Pages::RdpConsoleViewModel>(
        std::move(endpoint),
        Pages::RdpConsoleViewModel::Services{*m_services.Stores.Credentials, *m_services.Stores.CertificateTrust,
                                             m_services.RdpProbe, m_services.RdpConnections, m_dialogs,
                                             &m_services.OrientationLock},
        std::move(options));
}

std::unique_ptr<Pages::ProxmoxLxcConsoleViewModel> ConsolePages::ContainerConsole(EndpointConfig node, int32_t vmId,
                                                                                  const QString& title)
{
    return std::make_unique<Pages::ProxmoxLxcConsoleViewModel>(std::move(node), vmId, title, m_services.ProxmoxVe,
                                                               *m_services.Stores.CertificateTrust,
                                                               *m_services.Preferences);
}

std::unique_ptr<Pages::ProxmoxVncConsoleViewModel> ConsolePages::VirtualMachineConsole(EndpointConfig node,
                                                                                       int32_t vmId,
                                                                                       const QString& title)
{
    return std::make_unique<Pages::ProxmoxVncConsoleViewModel>(std::move(node), vmId, title, m_services.ProxmoxVe,
                                                               *m_services.Stores.CertificateTrust);
}

std::unique_ptr<Pages::EsxiConsoleViewModel> ConsolePages::EsxiConsole(EndpointConfig host, int32_t vmId,
                                                                       const QString& vmName)
{
    return std::make_unique<Pages::EsxiConsoleViewModel>(std::move(host), vmId, vmName, m_services.EsxiConsoleTickets,
                                                         *m_services.Stores.CertificateTrust);
}

} // namespace Tollgard::App::Shell
