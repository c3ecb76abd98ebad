#include "app/pages/consoles/ProxmoxLxcConsoleViewModel.h"

#include "app/pages/consoles/ProxmoxConsoleStart.h"
#include "core/proxmox/ProxmoxConsoleSession.h"

namespace Tollgard::App::Pages {

using Core::Proxmox::InteractiveTermProxySession;

ProxmoxLxcConsoleViewModel::ProxmoxLxcConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, int32_t vmId,
                                                       const QString& title, Core::Proxmox::IProxmoxVeService& proxmox,
                                                       Core::Tls::ICertificateTrustStore& trust,
                                                       Platform::Preferences& preferences)
    : TerminalConsoleViewModel(preferences), m_endpoint(std::move(endpoint)), m_vmId(vmId), m_proxmox(proxmox),
      m_trust(trust)
{
    SetTitle(title);
}

QCoro::Task<> ProxmoxLxcConsoleViewModel::ConnectAsync()
{
    const auto guard = BeginAttempt();
    const ProxmoxTicketRequest<Core::Proxmox::ProxmoxTermProxyTicket> request =
        &Core::Proxmox::IProxmoxVeService::GetTermProxyTicketAsync;
    Core::Endpoints::EndpointConfig endpoint = m_endpoint;
    const auto start =
        co_await FetchProxmoxConsoleStartAsync(*this, guard, m_proxmox, m_trust, std::move(endpoint), m_vmId, request);
    if (!start) {
        co_return;
    }
    auto session = std::make_unique<InteractiveTermProxySession>();
    session->EnableFlowControl(HighWatermark, LowWatermark);
    const auto connect =
        ProxmoxConsoleConnect<InteractiveTermProxySession>(m_endpoint.Url, start->TicketResult.Data, start->Pin);
    co_await ConnectSessionAsync(guard, std::move(session), connect);
}

} // namespace Tollgard::App::Pages
