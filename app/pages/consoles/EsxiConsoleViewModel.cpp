#include "app/pages/consoles/EsxiConsoleViewModel.h"

#include "core/esxi/EsxiWebMksSession.h"

namespace Tollgard::App::Pages {

using Core::Esxi::EsxiWebMksSession;

EsxiConsoleViewModel::EsxiConsoleViewModel(Core::Endpoints::EndpointConfig endpoint, int32_t vmId,
                                           const QString& vmName, Core::Esxi::IEsxiConsoleTicketService& tickets,
                                           Core::Tls::ICertificateTrustStore& trust)
    : m_endpoint(std::move(endpoint)), m_vmId(vmId), m_vmName(vmName), m_tickets(tickets), m_trust(trust)
{
    SetTitle(vmName);
}

QCoro::Task<> EsxiConsoleViewModel::ConnectAsync()
{
    auto guard = m_connects.Next();
    ShowConnecting();

    Core::Esxi::EsxiWebMksTicketResult ticket;
    std::optional<QString> pin;
    try {
        Core::Endpoints::EndpointConfig endpoint = m_endpoint;
        const QString vmName = m_vmName;
        ticket = co_await m_tickets.AcquireWebMksTicketAsync(std::move(endpoint), m_vmId, vmName);
        if (!guard) {
            co_return;
        }
        if (!ticket.Success || !ticket.Ticket) {
            ShowFailure(ticket.ErrorMessage, ticket.CertificateMismatch);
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

    auto session = std::make_unique<EsxiWebMksSession>();
    const quint64 serial = Watch(*session);
    Core::Esxi::EsxiWebMksConnectResult result;
    std::optional<QString> raised;
    try {
        const Core::Esxi::EsxiWebMksTicket record = *ticket.Ticket;
        result = co_await session->ConnectAsync(record, pin);
    } catch (const std::exception& error) {
        raised = QString::fromUtf8(error.what());
    }
    if (!guard) {
        session->Dispose();
        co_return;
    }
    if (result.Success && !raised) {
        Adopt(std::move(session), serial, ticket.Ticket->Ticket);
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
