#include "app/pages/consoles/ProxmoxLxcConsoleViewModel.h"

#include "app/pages/consoles/ProxmoxConsoleStart.h"
#include "core/proxmox/ProxmoxConsoleSession.h"

namespace Tollgard::App::Pages {

using Core::Proxmox::InteractiveTermProxySession;

ProxmoxLxcConsoleViewModel::ProxmoxLxcConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, int32_t vmId,
                                                       const QString& title,
                                                       Core::Proxmox::IProxmoxVeService& proxmox,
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
        co_await FetchProxmoxConsoleStartAsync(m_proxmox, m_trust, std::move(endpoint), m_vmId, request);
    if (!guard) {
        co_return;
    }
    const auto& ticket = start.TicketResult;
    if (ticket.State != Core::Monitoring::ConnectivityState::Reachable) {
        ShowFailure(ticket.ErrorMessage, ticket.State == Core::Monitoring::ConnectivityState::TrustMismatch);
        co_return;
    }

    auto session = std::make_unique<InteractiveTermProxySession>();
    const quint64 serial = Watch(*session);
    const QString url = m_endpoint.Url;
    const ConnectOutcome outcome = co_await ConnectProxmoxConsoleAsync(*session, url, ticket.Data, start.Pin);
    if (!guard) {
        // The page went away, or a newer attempt started: this session is
        // nobody's. Nothing of the page is touched; it may be gone.
        session->Dispose();
        co_return;
    }
    FinishTerminal(std::move(session), serial, outcome);
}

} // namespace Tollgard::App::Pages
