#include "app/shell/ProxmoxPages.h"

#include "app/shell/AppServices.h"

namespace Tollgard::App::Shell {

std::unique_ptr<Pages::ProxmoxGuestViewModel> ProxmoxPages::Guest(Core::Endpoints::EndpointConfig node, int32_t vmId,
                                                                  Core::Proxmox::ProxmoxGuestType type,
                                                                  const QString& name)
{
    return std::make_unique<Pages::ProxmoxGuestViewModel>(std::move(node), vmId, type, name, m_services.ProxmoxVe,
                                                          m_dialogs, m_routes);
}

std::unique_ptr<Pages::ProxmoxDiskViewModel> ProxmoxPages::Disk(Core::Endpoints::EndpointConfig node,
                                                                QString devicePath)
{
    return std::make_unique<Pages::ProxmoxDiskViewModel>(std::move(node), std::move(devicePath), m_services.ProxmoxVe,
                                                         m_services.Pbs);
}

} // namespace Tollgard::App::Shell
