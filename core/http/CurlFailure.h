#pragma once

#include "core/common/Failure.h"

#include <curl/curl.h>

namespace Tollgard::Core::Http {

// Why the transfer `easy` that ended with `code` (not CURLE_OK) brought no
// reply: the kind, libcurl's words for the logs (errorBuffer, its
// CURLOPT_ERRORBUFFER; empty: libcurl's text for the code), and where the
// kind's sentence leaves the cause open, the reason in the application's
// words (a TLS failure, a reply that is not HTTP, a connection that could not
// be made), in place of libcurl's English. Reaching the server, its TLS and
// its certificate are the Connect stage, the rest the request's. The
// system's error tells a refused connect from the rest, and the
// certificate's verify result why it was not trusted.
Failure CurlFailureOf(CURL* easy, CURLcode code, const char* errorBuffer);

} // namespace Tollgard::Core::Http
