#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace Tollgard::Core::Http {

// One GET to a public service, with the system's ordinary certificate
// validation (the authorities Qt trusts by default), no redirects and no
// cookies. It goes through the system's proxy settings, except a request bound
// to a local address, which goes straight out of that interface.
struct HttpGetRequest {
    QUrl Url;
    QList<QPair<QByteArray, QByteArray>> Headers;
    // The whole exchange, connect to last byte.
    std::chrono::milliseconds Timeout{10'000};
    // Send from this local IPv4 address (and so through its interface).
    // Qt's HTTP client cannot bind, so such requests go through libcurl.
    std::optional<QHostAddress> LocalAddress;
};

// An HTTP reply, whatever its status.
struct HttpGetResponse {
    int Status = 0;
    QByteArray Body;

    bool IsSuccessStatus() const { return Status >= 200 && Status <= 299; }
};

// The kind of a Qt network reply's error.
FailureKind KindOfReplyError(QNetworkReply::NetworkError error);
// How far a Qt network reply got before that error: reaching the server (its
// name, the connection, a proxy, the TLS handshake), the sign-in, or the
// request itself.
FailureStage StageOfReplyError(QNetworkReply::NetworkError error);
// Why a Qt network reply ended without an HTTP status, as Qt tells it (its
// TLS failures aside: ReplyTlsWatch words those).
Failure ReplyFailureOf(const QNetworkReply& reply);

// "The request timed out after 10 seconds."
QString TimedOutMessage(std::chrono::milliseconds timeout);

// The reply, or why none arrived: a failure of name resolution, connect, TLS
// or protocol (the network layer's message, and a reason in the
// application's words where the kind leaves it open: a TLS failure, a reply
// that is not HTTP), TimedOut, or Cancelled by the caller's token (a fixed
// text for both). Never raises for those. Runs on the calling thread's event
// loop (the bound form waits for a pool thread).
QCoro::Task<Result<HttpGetResponse>> HttpGetAsync(HttpGetRequest request, Async::CancellationToken token);

} // namespace Tollgard::Core::Http
