#pragma once

#include "core/common/FailureKind.h"
#include "core/common/UserText.h"

#include <QString>

#include <curl/curl.h>

#include <optional>

namespace Tollgard::Core::Http {

// Why a libcurl transfer brought no reply: the kind, libcurl's words for the
// logs, and where the kind's sentence leaves the cause open, the reason in
// the application's words (a TLS failure, a reply that is not HTTP, a
// connection that could not be made), in place of libcurl's English.
struct CurlFailure {
    FailureKind Kind = FailureKind::Failed;
    QString Message;
    std::optional<UserText> Reason;
};

// The failure of the transfer `easy` that ended with `code`; errorBuffer is
// its CURLOPT_ERRORBUFFER (empty: libcurl's text for the code is taken).
// The system's error tells a refused connect from the rest, and the
// certificate's verify result why it was not trusted.
CurlFailure CurlFailureOf(CURL* easy, CURLcode code, const char* errorBuffer);

} // namespace Tollgard::Core::Http
