#pragma once

#include "core/async/AsyncLock.h"

#include <QMap>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

class QNetworkAccessManager;
class QThread;

namespace Tollgard::Core::Http {

class CurlOrigin;

// Network managers kept for reuse: one per thread, origin (scheme, host and
// port) and certificate pin, so repeated requests to a server reuse its
// connections instead of paying for a manager, a thread and a TLS handshake
// each time. A manager is never shared between two pins: Qt reuses a
// manager's connections and TLS sessions for any request to the same origin,
// whatever that request's TLS settings, so only requests under the same pin
// may ride on a connection another request's check let through.
//
// Each manager comes with a gate of as many slots as Qt opens connections to
// one origin. Requests wait at the gate, in order, instead of inside Qt's own
// queue, so that a request's time budget starts when it is sent rather than
// while hundreds of others are ahead of it.
class PinnedConnectionPool {
public:
    static constexpr int ConnectionsPerOrigin = 6;

    // Pinned origins go through libcurl on the calling thread (Curl); an
    // origin without a pin, or a caller's own manager, through Qt (Manager).
    struct Origin {
        std::shared_ptr<QNetworkAccessManager> Manager;
        std::shared_ptr<CurlOrigin> Curl;
        Async::AsyncSemaphore Gate{ConnectionsPerOrigin};
    };

    PinnedConnectionPool() = default;
    PinnedConnectionPool(const PinnedConnectionPool&) = delete;
    PinnedConnectionPool& operator=(const PinnedConnectionPool&) = delete;

    // The transport and gate for requests to this address under this pin,
    // made on first use on the calling thread (where the transport then lives).
    std::shared_ptr<Origin> For(const QUrl& address, const std::optional<QString>& pin);

    // A manager and gate used by one client only (a transport of the caller's
    // own, such as a test's).
    static std::shared_ptr<Origin> Single(std::unique_ptr<QNetworkAccessManager> manager);

    // Managers currently kept (for tests and diagnostics).
    qsizetype Size() const;

private:
    using Key = std::tuple<const QThread*, QString, std::optional<QString>>;
    mutable std::mutex m_mutex;
    QMap<Key, std::shared_ptr<Origin>> m_origins;
};

} // namespace Tollgard::Core::Http
