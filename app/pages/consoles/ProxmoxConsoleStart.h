#pragma once

#include "app/framework/Lifetime.h"
#include "app/pages/consoles/ConsoleViewModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "core/tls/ICertificateTrustStore.h"

#include <exception>
#include <optional>

namespace Tollgard::App::Pages {

// What both Proxmox consoles (container terminal, VM display) need before a
// session: the console ticket and the certificate pinned for the endpoint.
template<typename Ticket>
struct ProxmoxConsoleStart {
    Core::Monitoring::EndpointPollResult<Ticket> TicketResult;
    std::optional<QString> Pin;
};

template<typename Ticket>
using ProxmoxTicketRequest = Core::Monitoring::PollTask<Ticket> (Core::Proxmox::IProxmoxVeService::*)(
    Core::Endpoints::EndpointConfig, int32_t, Core::Async::CancellationToken);

// Asks for the ticket and, when it came, reads the pin. Nothing when the
// attempt is no longer current (the page is not touched then) or the ticket
// did not come: that failure, or what the store or service raised, is on the
// page's status line, so it never keeps "connecting".
template<typename Ticket>
QCoro::Task<std::optional<ProxmoxConsoleStart<Ticket>>> FetchProxmoxConsoleStartAsync(
    ConsoleViewModel& page, Framework::Guard guard, Core::Proxmox::IProxmoxVeService& proxmox,
    Core::Tls::ICertificateTrustStore& trust, Core::Endpoints::EndpointConfig endpoint, int32_t vmId,
    ProxmoxTicketRequest<Ticket> request)
{
    ProxmoxConsoleStart<Ticket> start;
    try {
        const QUuid id = endpoint.Id;
        start.TicketResult = co_await (proxmox.*request)(std::move(endpoint), vmId, guard.Token());
        if (start.TicketResult.Outcome) {
            start.Pin = co_await trust.GetFingerprintAsync(id);
        }
    } catch (const std::exception&) {
        start.TicketResult = Core::Monitoring::EndpointPollResult<Ticket>::Failed(
            std::move(start.TicketResult.Endpoint), QDateTime::currentDateTimeUtc(),
            Core::Failure::Of(std::current_exception()));
    }
    if (!guard) {
        co_return std::nullopt;
    }
    const auto& ticket = start.TicketResult;
    if (!ticket.Outcome) {
        page.ShowConnectFailure(ticket.Outcome.error());
        co_return std::nullopt;
    }
    co_return start;
}

// The connect step of a Proxmox console session: the node's address, the
// ticket and the pin, for ConsoleViewModel::ConnectSessionAsync.
template<typename Session, typename Ticket>
auto ProxmoxConsoleConnect(QString baseUrl, Ticket ticket, std::optional<QString> pin)
{
    return [baseUrl = std::move(baseUrl), ticket = std::move(ticket), pin = std::move(pin)](
               Session& session, Core::Async::CancellationToken token) -> QCoro::Task<ConsoleConnectOutcome> {
        QString url = baseUrl;
        Ticket data = ticket;
        std::optional<QString> pinned = pin;
        co_return co_await session.ConnectAsync(std::move(url), std::move(data), std::move(pinned), std::move(token));
    };
}

} // namespace Tollgard::App::Pages
