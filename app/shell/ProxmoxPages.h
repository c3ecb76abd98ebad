#pragma once

#include "app/pages/parts/PageRoutes.h"
#include "app/pages/proxmox/ProxmoxGuestViewModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/proxmox/ProxmoxGuests.h"

#include <memory>

namespace Tollgard::App::Framework {
class DialogService;
}

namespace Tollgard::App::Shell {

class AppServices;
class EditorPages;

// Makes the pages of one Proxmox object (a guest of a Proxmox VE endpoint)
// with their services from the application's composition.
class ProxmoxPages {
public:
    ProxmoxPages(AppServices& services, EditorPages& editors, Framework::DialogService& dialogs,
                 Pages::PageRoutes& routes)
        : m_services(services), m_editors(editors), m_dialogs(dialogs), m_routes(routes)
    {
    }

    std::unique_ptr<Pages::ProxmoxGuestViewModel> Guest(Core::Endpoints::EndpointConfig node, int32_t vmId,
                                                        Core::Proxmox::ProxmoxGuestType type, const QString& name);

private:
    AppServices& m_services;
    EditorPages& m_editors;
    Framework::DialogService& m_dialogs;
    Pages::PageRoutes& m_routes;
};

} // namespace Tollgard::App::Shell
