#pragma once

#include <QString>

namespace Tollgard::Core::DynDns {

// The system's fixed texts of the dynamic-DNS update (the provider's own
// replies are read from the table beside the update service).
struct DynDnsTexts {
    static QString NoAccount() { return QStringLiteral("No dynamic-DNS account is configured."); }
    static QString UnrecognisedReply(const QString& reply)
    {
        return QStringLiteral("Unexpected reply from No-IP: ") + reply;
    }
    static QString NoActiveInterface(const QString& kind)
    {
        return QStringLiteral("There is no active %1 interface with an IPv4 address.").arg(kind);
    }
    static QString HttpFailure(int status, const QString& body)
    {
        return QStringLiteral("HTTP %1: %2").arg(status).arg(body);
    }
};

} // namespace Tollgard::Core::DynDns
