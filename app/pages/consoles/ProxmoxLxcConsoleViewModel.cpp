#include "app/pages/consoles/ProxmoxLxcConsoleViewModel.h"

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
    Core::Monitoring::EndpointPollResult<Core::Proxmox::ProxmoxTermProxyTicket> ticket;
    std::optional<QString> pin;
    try {
        Core::Endpoints::EndpointConfig endpoint = m_endpoint;
        ticket = co_await m_proxmox.GetTermProxyTicketAsync(std::move(endpoint), m_vmId);
        if (guard && ticket.State == Core::Monitoring::ConnectivityState::Reachable) {
            const QUuid id = m_endpoint.Id;
            pin = co_await m_trust.GetFingerprintAsync(id);
        }
    } catch (const std::exception& error) {
        // A failing store or service: the failure state, never "connecting" left standing.
        ticket.State = Core::Monitoring::ConnectivityState::Unreachable;
        ticket.ErrorMessage = QString::fromUtf8(error.what());
    }
    if (!guard) {
        co_return;
    }
    if (ticket.State != Core::Monitoring::ConnectivityState::Reachable) {
        ShowFailure(ticket.ErrorMessage, ticket.State == Core::Monitoring::ConnectivityState::TrustMismatch);
        co_return;
    }

    auto session = std::make_unique<InteractiveTermProxySession>();
    const quint64 serial = Watch(*session);
    ConnectOutcome outcome;
    try {
        const QString url = m_endpoint.Url;
        const Core::Proxmox::VncConnectResult result = co_await session->ConnectAsync(url, ticket.Data, pin);
        outcome = {result.Success, result.ErrorMessage, result.CertificateMismatch};
    } catch (const std::exception& error) {
        outcome = {false, QString::fromUtf8(error.what()), false};
    }
    if (!guard) {
        // The page went away, or a newer attempt started: this session is
        // nobody's. Nothing of the page is touched; it may be gone.
        session->Dispose();
        co_return;
    }
    Finish(std::move(session), serial, outcome);
}

} // namespace Tollgard::App::Pages
