#pragma once

#include "core/diagnostics/ITracerouteService.h"

#include <QByteArray>

namespace Tollgard::Core::Diagnostics {

class TracerouteService : public ITracerouteService {
public:
    // The data of every probe.
    static const QByteArray& EchoPayload();

    QCoro::Task<TracerouteHopResult> ProbeHopAsync(QString host, int ttl, int timeoutMs,
                                                   Async::CancellationToken ct) override;
};

} // namespace Tollgard::Core::Diagnostics
