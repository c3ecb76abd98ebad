#pragma once

#include "core/common/Result.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Esxi {

// What a WebMKS console needs to open a virtual machine's console.
struct EsxiWebMksTicket {
    // The host of the endpoint's address, not one named in the ticket reply.
    QString Host;
    // The ticket reply's port, 443 when it gave none that is usable.
    std::int32_t Port = 0;
    // Never empty in a ticket the service returns.
    QString Ticket;

    bool operator==(const EsxiWebMksTicket&) const = default;
};

// The ticket, or why there is none (a certificate other than the pinned one:
// IdentityChanged at the identity, with the pinned and the presented
// fingerprints in its message and statement).
using EsxiWebMksTicketResult = Result<EsxiWebMksTicket>;

// The console is open, or why it is not.
using EsxiWebMksConnectResult = Result<>;

} // namespace Tollgard::Core::Esxi
