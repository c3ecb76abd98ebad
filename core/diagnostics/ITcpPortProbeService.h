#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Result.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace Tollgard::Core::Diagnostics {

// A port that accepted a connection.
struct TcpOpenPort {
    // Whole milliseconds until the connection stood.
    std::int64_t ConnectMs = 0;
    // The server's first data without trailing line breaks; none when it
    // sent nothing in time.
    std::optional<QString> Banner;

    bool operator==(const TcpOpenPort&) const = default;
};

// The open port, or why the port counts as closed: the connect's failure
// (Connect stage), or a refusal in the application's own words (a port out
// of range: InvalidInput with its statement, nothing sent).
using TcpPortCheckResult = Result<TcpOpenPort>;

class ITcpPortProbeService {
public:
    virtual ~ITcpPortProbeService() = default;

    // Connects, waits briefly for a greeting, and reports. Only the caller's
    // cancellation (before the connection stands) raises.
    virtual QCoro::Task<TcpPortCheckResult> CheckPortAsync(QString host, int port, int timeoutMs,
                                                           Async::CancellationToken ct) = 0;

    // Told, on the caller's thread, how many of the listed ports are done.
    using ScanProgress = std::function<void(int probed, int total)>;

    // The ports of the list that accept a connection, ascending; a port
    // listed twice appears twice. `progress` may be empty. A name that does
    // not resolve raises Error of kind HostNotFound: no port was probed.
    virtual QCoro::Task<QList<int>> ScanPortsAsync(QString host, QList<int> ports, int timeoutMs, int maxConcurrency,
                                                   ScanProgress progress, Async::CancellationToken ct) = 0;
};

} // namespace Tollgard::Core::Diagnostics
