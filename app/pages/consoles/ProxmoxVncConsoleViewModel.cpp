#include "app/pages/consoles/ProxmoxVncConsoleViewModel.h"

#include "app/pages/consoles/ProxmoxConsoleStart.h"
#include "core/proxmox/ProxmoxConsoleSession.h"

namespace Tollgard::App::Pages {

using Core::Proxmox::InteractiveVncSession;

ProxmoxVncConsoleViewModel::ProxmoxVncConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, int32_t vmId,
                                                       const QString& title, Core::Proxmox::IProxmoxVeService& proxmox,
                                                       Core::Tls::ICertificateTrustStore& trust)
    : m_endpoint(std::move(endpoint)), m_vmId(vmId), m_proxmox(proxmox), m_trust(trust)
{
    SetTitle(title);
}

QCoro::Task<> ProxmoxVncConsoleViewModel::ConnectAsync()
{
    const auto guard = BeginAttempt();
    const ProxmoxTicketRequest<Core::Proxmox::ProxmoxVncTicket> request =
        &Core::Proxmox::IProxmoxVeService::GetVncTicketAsync;
    Core::Endpoints::EndpointConfig endpoint = m_endpoint;
    const auto start =
        co_await FetchProxmoxConsoleStartAsync(*this, guard, m_proxmox, m_trust, std::move(endpoint), m_vmId, request);
    if (!start) {
        co_return;
    }
    auto session = std::make_unique<InteractiveVncSession>();
    const auto connect =
        ProxmoxConsoleConnect<InteractiveVncSession>(m_endpoint.Url, start->TicketResult.Data, start->Pin);
    if (co_await ConnectSessionAsync(guard, std::move(session), connect)) {
        StartWhenReady(start->TicketResult.Data.Ticket);
    }
}

} // namespace Tollgard::App::Pages
