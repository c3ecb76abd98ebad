#include "app/shell/ProxmoxPages.h"

#include "app/shell/AppServices.h"
#include "app/shell/EditorPages.h"

namespace Tollgard::App::Shell {

std::unique_ptr<Pages::ProxmoxGuestViewModel> ProxmoxPages::Guest(Core::Endpoints::EndpointConfig node, int32_t vmId,
                                                                  Core::Proxmox::ProxmoxGuestType type,
                                                                  const QString& name)
{
    auto& stores = m_services.Stores;
    Pages::GuestSshPanelServices panel{*stores.Credentials,
                                       *stores.HostKeys,
                                       m_services.HostKeyVerification,
                                       m_dialogs,
                                       m_routes,
                                       &m_services.Docker,
                                       m_editors.GuestCredentialEditor()};
    return std::make_unique<Pages::ProxmoxGuestViewModel>(std::move(node), vmId, type, name, m_services.ProxmoxVe,
                                                          *stores.GuestDockerConfigs, std::move(panel));
}

} // namespace Tollgard::App::Shell
