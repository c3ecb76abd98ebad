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

} // namespace Tollgard::App::Shell
