#pragma once

#include "core/common/UserText.h"

#include <QString>

namespace Tollgard::Core::Http {

// Why a server's answer was not a success, as the page says it: "The server
// answered 503 (Service Unavailable)." for the statuses a provider commonly
// gives, the bare number for any other. The number goes as text, so no
// culture groups its digits.
inline UserText StatusReason(int status)
{
    const QString code = QString::number(status);
    switch (status) {
    case 400:
        return UserText::Reason("http.status.badRequest", {code});
    case 401:
        return UserText::Reason("http.status.unauthorized", {code});
    case 403:
        return UserText::Reason("http.status.forbidden", {code});
    case 404:
        return UserText::Reason("http.status.notFound", {code});
    case 408:
        return UserText::Reason("http.status.requestTimeout", {code});
    case 429:
        return UserText::Reason("http.status.tooManyRequests", {code});
    case 500:
        return UserText::Reason("http.status.internalError", {code});
    case 502:
        return UserText::Reason("http.status.badGateway", {code});
    case 503:
        return UserText::Reason("http.status.unavailable", {code});
    case 504:
        return UserText::Reason("http.status.gatewayTimeout", {code});
    default:
        return UserText::Reason("http.status", {code});
    }
}

} // namespace Tollgard::Core::Http
