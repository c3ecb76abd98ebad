#pragma once

#include "core/common/FailureKind.h"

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

// The outcome of connecting either console session.
struct VncConnectResult {
    bool Success = false;
    std::optional<QString> ErrorMessage;
    bool CertificateMismatch = false;
    // With a mismatch, the presented certificate's fingerprint (empty when
    // the node presented none).
    std::optional<QString> ObservedCertFingerprint;
    // Why it failed; None on success.
    FailureKind Kind = FailureKind::None;
    // The failure in the application's own words, for the page.
    std::optional<UserText> Statement;

    static VncConnectResult Ok() { return {true, std::nullopt, false, std::nullopt, FailureKind::None}; }
    static VncConnectResult Failed(QString message, FailureKind kind, std::optional<UserText> reason = {})
    {
        return {false, std::move(message), false, std::nullopt, kind, std::move(reason)};
    }
    static VncConnectResult CertMismatch(QString message, UserText statement, QString presentedFingerprint)
    {
        VncConnectResult result{false, std::move(message), true, std::move(presentedFingerprint),
                                FailureKind::IdentityChanged};
        result.Statement = std::move(statement);
        return result;
    }

    bool operator==(const VncConnectResult&) const = default;
};

} // namespace Tollgard::Core::Proxmox
