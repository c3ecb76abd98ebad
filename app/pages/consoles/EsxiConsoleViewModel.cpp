#include "app/pages/consoles/EsxiConsoleViewModel.h"

#include "core/common/Errors.h"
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
    const auto guard = BeginAttempt();
    Core::Esxi::EsxiWebMksTicketResult ticket;
    std::optional<QString> pin;
    try {
        Core::Endpoints::EndpointConfig endpoint = m_endpoint;
        const QString vmName = m_vmName;
        ticket = co_await m_tickets.AcquireWebMksTicketAsync(std::move(endpoint), m_vmId, vmName, guard.Token());
        if (guard && ticket.Success && ticket.Ticket) {
            const QUuid id = m_endpoint.Id;
            pin = co_await m_trust.GetFingerprintAsync(id);
        }
    } catch (const std::exception& error) {
        // A failing store or service: the failure state, never "connecting" left standing.
        ticket = Core::Esxi::EsxiWebMksTicketResult::Failed(QString::fromUtf8(error.what()),
                                                            Core::KindOf(std::current_exception()),
                                                            Core::StatementOf(std::current_exception()));
    }
    if (!guard) {
        co_return;
    }
    if (!ticket.Success || !ticket.Ticket) {
        ShowConnectFailure(ticket.ErrorMessage, ticket.CertificateMismatch, ticket.Kind, ticket.Statement);
        co_return;
    }

    auto session = std::make_unique<EsxiWebMksSession>();
    const auto connect = [record = *ticket.Ticket,
                          pin](EsxiWebMksSession& console,
                               Core::Async::CancellationToken token) -> QCoro::Task<ConnectOutcome> {
        const Core::Esxi::EsxiWebMksTicket target = record;
        const std::optional<QString> pinned = pin;
        const Core::Esxi::EsxiWebMksConnectResult result =
            co_await console.ConnectAsync(target, pinned, std::move(token));
        co_return ConnectOutcomeOf(result.Success, result.ErrorMessage, result.CertificateMismatch, result.Kind,
                                   result.Statement);
    };
    if (co_await ConnectSessionAsync(guard, std::move(session), connect)) {
        StartWhenReady(ticket.Ticket->Ticket);
    }
}

} // namespace Tollgard::App::Pages
