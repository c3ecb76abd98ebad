#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/FailureKind.h"
#include "core/common/UserText.h"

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

struct HttpGetResponse {
    enum class Outcome {
        Completed, // an HTTP reply arrived, whatever its status
        Failed,    // name resolution, connect, TLS or protocol failure
        TimedOut,
        Canceled, // the caller's token
    };
    Outcome Result = Outcome::Failed;
    int Status = 0;
    QByteArray Body;
    // Why there is no reply: the network layer's message, or a fixed text
    // for a time-out or cancellation.
    QString ErrorMessage;
    // Why there is no reply; None when one arrived.
    FailureKind Kind = FailureKind::None;
    // Why, in the application's words, where the kind leaves it open (a
    // reason: a TLS failure, a reply that is not HTTP); ErrorMessage keeps
    // the library's words for the logs.
    std::optional<UserText> Statement;

    bool IsSuccessStatus() const { return Result == Outcome::Completed && Status >= 200 && Status <= 299; }
};

// The kind of a Qt network reply's error.
FailureKind KindOfReplyError(QNetworkReply::NetworkError error);

// "The request timed out after 10 seconds."
QString TimedOutMessage(std::chrono::milliseconds timeout);

// Never raises for network failures, time-outs or cancellation: they are
// outcomes. Runs on the calling thread's event loop (the bound form waits for
// a pool thread).
QCoro::Task<HttpGetResponse> HttpGetAsync(HttpGetRequest request, Async::CancellationToken token);

} // namespace Tollgard::Core::Http
