#pragma once

#include "app/framework/Failure.h"
#include "app/pages/dashboard/DashboardCards.h"
#include "app/pages/dashboard/DashboardServices.h"
#include "app/pages/dashboard/HostCardData.h"
#include "core/async/CancellationToken.h"
#include "core/async/TurnPacer.h"
#include "core/endpoints/EndpointConfig.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace Tollgard::App::Pages {

// What one poll of a dashboard row found: the card, or the failure shown in
// its place.
struct PollOutcome {
    std::optional<HostCardData> Card;
    DashboardCards::Fallback Failure;
};

PollOutcome PollFailed(const Framework::Failure& failure);

// One row's poll, by the poller of its endpoint's kind (the hosts over SSH,
// Proxmox VE, Backup Server, ESXi, an RDP host). Free of page state: it may
// run on after the page has gone, and touches only the services, which live
// for the whole process, and the pacer, which it keeps. Thousands of polls
// end within milliseconds of each other: once its last answer is in, each
// takes its turn before it makes its card, and its caller shows the card in
// that same turn, so that a turn of the event loop shows only a budget of them.
QCoro::Task<PollOutcome> PollEndpointAsync(DashboardServices services, Core::Endpoints::EndpointConfig endpoint,
                                           std::chrono::milliseconds containersGrace,
                                           std::shared_ptr<Core::Async::TurnPacer> pacer,
                                           Core::Async::CancellationToken token);

} // namespace Tollgard::App::Pages
