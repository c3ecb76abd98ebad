#include "app/pages/consoles/ProxmoxVncConsoleViewModel.h"

#include "core/proxmox/ProxmoxConsoleSession.h"

namespace Tollgard::App::Pages {

using Core::Proxmox::InteractiveVncSession;

ProxmoxVncConsoleViewModel::ProxmoxVncConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, int32_t vmId,
                                                       const QString& title,
                                                       Core::Proxmox::IProxmoxVeService& proxmox,
                                                       Core::Tls::ICertificateTrustStore& trust)
    : m_endpoint(std::move(endpoint)), m_vmId(vmId), m_proxmox(proxmox), m_trust(trust)
{
    SetTitle(title);
}

QCoro::Task<> ProxmoxVncConsoleViewModel::ConnectAsync()
{
    auto guard = m_connects.Next();
    ShowConnecting();

    Core::Monitoring::EndpointPollResult<Core::Proxmox::ProxmoxVncTicket> ticket;
    std::optional<QString> pin;
    try {
        Core::Endpoints::EndpointConfig endpoint = m_endpoint;
        ticket = co_await m_proxmox.GetVncTicketAsync(std::move(endpoint), m_vmId);
        if (!guard) {
            co_return;
        }
        if (ticket.State != Core::Monitoring::ConnectivityState::Reachable) {
            ShowFailure(ticket.ErrorMessage, ticket.State == Core::Monitoring::ConnectivityState::TrustMismatch);
            co_return;
        }
        const QUuid id = m_endpoint.Id;
        pin = co_await m_trust.GetFingerprintAsync(id);
    } catch (const std::exception& error) {
        // A failing store or service: the failure state, never "connecting" left standing.
        if (guard) {
            ShowFailure(QString::fromUtf8(error.what()), false);
        }
        co_return;
    }
    if (!guard) {
        co_return;
    }

    auto session = std::make_unique<InteractiveVncSession>();
    const quint64 serial = Watch(*session);
    Core::Proxmox::VncConnectResult result;
    std::optional<QString> raised;
    try {
        const QString url = m_endpoint.Url;
        result = co_await session->ConnectAsync(url, ticket.Data, pin);
    } catch (const std::exception& error) {
        raised = QString::fromUtf8(error.what());
    }
    if (!guard) {
        session->Dispose();
        co_return;
    }
    if (result.Success && !raised) {
        Adopt(std::move(session), serial, ticket.Data.Ticket);
        co_return;
    }
    session->Dispose();
    if (raised) {
        ShowFailure(raised, false);
    } else {
        ShowFailure(result.ErrorMessage, result.CertificateMismatch);
    }
}

} // namespace Tollgard::App::Pages
