#pragma once

#include "app/pages/consoles/ConsoleViewModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "core/tls/ICertificateTrustStore.h"

#include <exception>
#include <optional>

namespace Tollgard::App::Pages {

// What both Proxmox consoles (container terminal, VM display) need before a
// session: the console ticket and the certificate pinned for the endpoint.
template <typename Ticket>
struct ProxmoxConsoleStart {
    Core::Monitoring::EndpointPollResult<Ticket> TicketResult;
    std::optional<QString> Pin;
};

template <typename Ticket>
using ProxmoxTicketRequest = Core::Monitoring::PollTask<Ticket> (Core::Proxmox::IProxmoxVeService::*)(
    Core::Endpoints::EndpointConfig, int32_t, Core::Async::CancellationToken);

// Asks for the ticket and, when it came, reads the pin. A failing store or
// service comes back as a failed ticket result, so the page shows a failure
// instead of keeping "connecting".
template <typename Ticket>
QCoro::Task<ProxmoxConsoleStart<Ticket>> FetchProxmoxConsoleStartAsync(Core::Proxmox::IProxmoxVeService& proxmox,
                                                                        Core::Tls::ICertificateTrustStore& trust,
                                                                        Core::Endpoints::EndpointConfig endpoint,
                                                                        int32_t vmId,
                                                                        ProxmoxTicketRequest<Ticket> request)
{
    ProxmoxConsoleStart<Ticket> start;
    try {
        const QUuid id = endpoint.Id;
        const Core::Async::CancellationToken none;
        start.TicketResult = co_await (proxmox.*request)(std::move(endpoint), vmId, none);
        if (start.TicketResult.State == Core::Monitoring::ConnectivityState::Reachable) {
            start.Pin = co_await trust.GetFingerprintAsync(id);
        }
    } catch (const std::exception& error) {
        start.TicketResult.State = Core::Monitoring::ConnectivityState::Unreachable;
        start.TicketResult.ErrorMessage = QString::fromUtf8(error.what());
    }
    co_return start;
}

// Connects a Proxmox console session with its ticket and pin; what it raised
// is a failure like any other.
template <typename Session, typename Ticket>
QCoro::Task<ConsoleConnectOutcome> ConnectProxmoxConsoleAsync(Session& session, QString baseUrl, Ticket ticket,
                                                             std::optional<QString> pin)
{
    ConsoleConnectOutcome outcome;
    try {
        const Core::Proxmox::VncConnectResult result =
            co_await session.ConnectAsync(std::move(baseUrl), std::move(ticket), std::move(pin));
        outcome = {result.Success, result.ErrorMessage, result.CertificateMismatch};
    } catch (const std::exception& error) {
        outcome = {false, QString::fromUtf8(error.what()), false};
    }
    co_return outcome;
}

} // namespace Tollgard::App::Pages
