#pragma once

#include "core/common/UserText.h"
#include "core/http/HttpStatusText.h"

#include <QLatin1StringView>
#include <QString>

#include <chrono>

namespace Tollgard::Core::Proxmox {

// Names on the wire shared by the API client, the login and the consoles.
struct ProxmoxWire {
    // The CSRF-prevention header of ticket-authenticated writes; the same text
    // is the token's key in the login reply.
    static constexpr QLatin1StringView CsrfHeader{"CSRFPreventionToken"};
    static constexpr QLatin1StringView CookieHeader{"Cookie"};
    static constexpr QLatin1StringView AuthorizationHeader{"Authorization"};
    // Proxmox VE and the Backup Server each read the login ticket from a
    // cookie of their own name.
    static constexpr QLatin1StringView PveAuthCookie{"PVEAuthCookie"};
    static constexpr QLatin1StringView PbsAuthCookie{"PBSAuthCookie"};
    // Between the token scheme word and the stored token text.
    static constexpr QLatin1StringView TokenSeparator{"="};
    static constexpr QLatin1StringView TicketPath{"api2/json/access/ticket"};
    static constexpr QLatin1StringView NodesPrefix{"api2/json/nodes/"};
    static constexpr QLatin1StringView VersionPath{"api2/json/version"};
    // The task types of backup jobs.
    static constexpr QLatin1StringView PveBackupTaskType{"vzdump"};
    static constexpr QLatin1StringView PbsBackupTaskType{"backup"};
    // The name a Backup Server answers to for its own node.
    static constexpr QLatin1StringView PbsNodeName{"localhost"};
    // Device paths of both servers start with it.
    static constexpr QLatin1StringView DeviceDirectory{"/dev/"};
};

// The value of the cookie header that carries a login ticket.
inline QByteArray AuthCookieValue(QLatin1StringView cookieName, const QString& ticket)
{
    return QByteArray(cookieName.data(), cookieName.size()) + '=' + ticket.toUtf8();
}

// The system's fixed texts of the Proxmox client.
struct ProxmoxTexts {
    static QString NoUsableTicket() { return QStringLiteral("The login reply held no usable ticket."); }
    static QString LoginTimedOut(std::chrono::milliseconds limit)
    {
        return QStringLiteral("The login timed out after %1 seconds.").arg(static_cast<double>(limit.count()) / 1000.0);
    }
    static QString RequestTimedOut(std::chrono::milliseconds limit)
    {
        return QStringLiteral("The request timed out after %1 seconds.")
            .arg(static_cast<double>(limit.count()) / 1000.0);
    }
    static QString EmptyReply() { return QStringLiteral("The server sent an empty reply."); }
    // Prefix and separator of an HTTP failure (seven characters together).
    static QString HttpFailure(int status, const QString& body)
    {
        return QStringLiteral("HTTP %1: %2").arg(status).arg(body);
    }
    // The same for the page: the status named, the server's words verbatim.
    static UserText HttpFailureReason(int status, const QString& body)
    {
        const QString said = body.trimmed();
        return said.isEmpty() ? Http::StatusReason(status)
                              : UserText::Reason("proxmox.reply.httpFailure", {QString::number(status), said});
    }
    static QString TruncationMarker() { return QStringLiteral("…"); }
    static QString NoNode() { return QStringLiteral("The server reported no node."); }
    // A host action needs the node it acts on known for certain; a guess
    // could restart another member of the cluster.
    static QString NodeNotIdentified()
    {
        return QStringLiteral("Nothing was sent: the server did not say which node of the cluster this address "
                              "belongs to. Give the API token the Sys.Audit right on / so that it can read the "
                              "cluster status.");
    }
    static QString NoNodeName() { return QStringLiteral("The server reported a node without a name."); }
    static QString NoNodeStatus() { return QStringLiteral("The server sent no node status."); }
    static QString NoGuestStatus() { return QStringLiteral("The server sent no guest status."); }
    static QString GuestAgentRefused() { return QStringLiteral("The guest agent answered with an error."); }
    static QString NoGuestConfig() { return QStringLiteral("The server sent no guest configuration."); }
    static QString NoConsoleTicket() { return QStringLiteral("The server sent no console ticket."); }
    static QString InvalidVncPort() { return QStringLiteral("The VNC proxy reported an invalid port."); }
    static QString InvalidTermProxyPort() { return QStringLiteral("The terminal proxy reported an invalid port."); }
    static QString ConsoleSessionGone() { return QStringLiteral("The console was closed while it was connecting."); }
    static QString ConsoleLoginFailed(const QString& reply)
    {
        return QStringLiteral("The terminal proxy refused the login: ") + reply;
    }
};

// A body for a message: at most 200 characters, a longer one cut with a marker.
inline QString Truncate(const QString& text)
{
    constexpr qsizetype ErrorBodyLimit = 200;
    return text.size() <= ErrorBodyLimit ? text : text.left(ErrorBodyLimit) + ProxmoxTexts::TruncationMarker();
}

} // namespace Tollgard::Core::Proxmox
