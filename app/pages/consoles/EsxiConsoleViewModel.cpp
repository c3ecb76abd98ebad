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
        if (guard && ticket) {
            const QUuid id = m_endpoint.Id;
            pin = co_await m_trust.GetFingerprintAsync(id);
        }
    } catch (const std::exception& error) {
        // A failing store or service: the failure state, never "connecting" left standing.
        ticket = Core::Fail(Core::Failure::Of(std::current_exception()));
    }
    if (!guard) {
        co_return;
    }
    if (!ticket) {
        ShowConnectFailure(ticket.error());
        co_return;
    }

    auto session = std::make_unique<EsxiWebMksSession>();
    const auto connect = [record = *ticket, pin](EsxiWebMksSession& console,
                                                 Core::Async::CancellationToken token) -> QCoro::Task<ConnectOutcome> {
        const Core::Esxi::EsxiWebMksTicket target = record;
        const std::optional<QString> pinned = pin;
        // The console's failure as it met it: its kind, stage and reason.
        co_return co_await console.ConnectAsync(target, pinned, std::move(token));
    };
    if (co_await ConnectSessionAsync(guard, std::move(session), connect)) {
        StartWhenReady(ticket->Ticket);
    }
}

} // namespace Tollgard::App::Pages
