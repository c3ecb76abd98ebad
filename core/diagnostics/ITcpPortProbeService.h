#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/FailureKind.h"
#include "core/common/UserText.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace Tollgard::Core::Diagnostics {

struct TcpPortCheckResult {
    bool Open = false;
    // Whole milliseconds until the connection stood; only when open.
    std::optional<std::int64_t> ConnectMs;
    // The server's first data without trailing line breaks; only when open.
    std::optional<QString> Banner;
    // Why the port counts as closed; only when not open.
    std::optional<QString> ErrorMessage;
    // Why it counts as closed; None when open.
    FailureKind Kind = FailureKind::None;
    // A refusal in the application's own words (a port out of range), for
    // the page; ErrorMessage then holds its key.
    std::optional<UserText> Statement;

    bool operator==(const TcpPortCheckResult&) const = default;
};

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
