#pragma once

#include "core/common/Result.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Proxmox {

enum class ProxmoxGuestAction : int32_t {
    Start = 0,
    Shutdown = 1,
    Stop = 2,
    Reboot = 3,
};

// What the VNC console of a virtual machine needs.
struct ProxmoxVncTicket {
    QString Node; // as the server reported it, not escaped
    int32_t VmId = 0;
    int32_t Port = 0; // the node's VNC proxy port, at least 1
    QString Ticket;
    QString PveAuthCookie; // the login ticket, sent as the auth cookie's value

    bool operator==(const ProxmoxVncTicket&) const = default;
};

// What the terminal of a container needs.
struct ProxmoxTermProxyTicket {
    QString Node;
    int32_t VmId = 0;
    int32_t Port = 0;
    QString Ticket;
    QString User; // the user the terminal proxy expects in its login line
    QString PveAuthCookie;

    bool operator==(const ProxmoxTermProxyTicket&) const = default;
};

// The outcome of connecting either console session: a certificate other
// than the pinned one is IdentityChanged at the Identity stage, its message
// naming the fingerprint presented (empty when the node presented none).
using VncConnectResult = Result<>;

} // namespace Tollgard::Core::Proxmox
