#pragma once

#include "core/diagnostics/ITcpPortProbeService.h"

#include <chrono>

namespace Tollgard::Core::Diagnostics {

class TcpPortProbeService : public ITcpPortProbeService {
public:
    static constexpr std::chrono::milliseconds BannerReadTimeout{500};
    static constexpr qint64 BannerBufferSize = 512;
    // More connects at once than this would run into the process's file
    // descriptor limit and report open ports as closed.
    static constexpr int MaxScanConcurrency = 256;

    QCoro::Task<TcpPortCheckResult> CheckPortAsync(QString host, int port, int timeoutMs,
                                                   Async::CancellationToken ct) override;
    QCoro::Task<QList<int>> ScanPortsAsync(QString host, QList<int> ports, int timeoutMs, int maxConcurrency,
                                           ScanProgress progress, Async::CancellationToken ct) override;
};

} // namespace Tollgard::Core::Diagnostics
