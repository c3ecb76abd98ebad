#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"

#include <QByteArray>
#include <unordered_map>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace Tollgard::Core::Http {

// The HTTPS requests of one origin under one certificate pin, carried by
// libcurl's multi interface on the thread that made it: its sockets are
// watched by that thread's event loop (no thread of its own, no hop between
// threads per request), and its connections are kept alive between requests.
//
// Every connection meets the certificate check of the request that opened it
// in its handshake, before any byte of that request is written: the check
// replaces the chain's validation, and no TLS session is ever kept, so no
// connection skips the check by resuming one. The pool gives each pin an
// origin of its own, so a kept-alive connection was let through by the same
// pin as the request that reuses it.
class CurlOrigin : public QObject {
public:
    struct Request {
        QByteArray Method;
        QUrl Url;
        QList<QPair<QByteArray, QByteArray>> Headers;
        // Sent as the body when not null (an empty form sends an empty body).
        std::optional<QByteArray> Body;
    };
    // An HTTP reply, whatever its status.
    struct Response {
        int Status = 0;
        QByteArray Body;
    };

    // Keeps up to `connections` connections alive, and as many idle transfer
    // handles for the next requests.
    explicit CurlOrigin(int connections);
    ~CurlOrigin() override;

    // Decides on the certificate a handshake presents (its DER bytes, empty
    // when none): true lets the handshake go on.
    using Admit = std::function<bool(const QByteArray& der)>;

    // Sends the request and waits for the whole reply, or why none arrived
    // (libcurl's words in the message). `admit` decides on the certificate of
    // any connection opened for it. When the token fires first the transfer
    // is dropped and OperationCanceledError raised.
    QCoro::Task<Result<Response>> SendAsync(Request request, Admit admit, Async::CancellationToken token);

private:
    struct Transfer;
    static int OnSocket(void* easy, int socket, int what, void* self, void* socketData);
    static int OnTimer(void* multi, long milliseconds, void* self);
    void Drive(int socket, int events);
    void CollectFinished();
    void Watch(int socket, int what);
    // A transfer handle with the settings every request shares: an idle one
    // when there is one, else a new one. Null when libcurl cannot make one.
    void* TakeEasy();
    // Keeps a handle whose transfer ended normally for the next request.
    void KeepEasy(void* easy);

    void* m_multi = nullptr;
    bool m_driving = false;
    std::size_t m_keepEasy = 0;
    std::vector<void*> m_idleEasy;
    QTimer m_timer;
    struct Notifiers {
        std::unique_ptr<QSocketNotifier> Read;
        std::unique_ptr<QSocketNotifier> Write;
    };
    // By socket number. When libcurl stops watching a socket its notifiers
    // are only switched off, so a kept-alive connection's next request does
    // not make and delete them again; a later socket with the same number
    // takes them over.
    std::unordered_map<int, Notifiers> m_sockets;
};

} // namespace Tollgard::Core::Http
