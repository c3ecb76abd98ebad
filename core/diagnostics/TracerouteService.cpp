#include "core/diagnostics/TracerouteService.h"

#include "core/diagnostics/DiagnosticsLog.h"
#include "core/diagnostics/IcmpEcho.h"

namespace Tollgard::Core::Diagnostics {

const QByteArray& TracerouteService::EchoPayload()
{
    static const QByteArray payload = QByteArrayLiteral("tollgard route probe 0123456789");
    return payload;
}

QCoro::Task<TracerouteHopResult> TracerouteService::ProbeHopAsync(QString host, int ttl, int timeoutMs,
                                                                  Async::CancellationToken ct)
{
    IcmpEchoSender sender;
    const IcmpEchoOptions options{ttl, true};
    IcmpEchoReply reply;
    try {
        reply = co_await sender.SendAsync(host, timeoutMs, EchoPayload(), options, ct);
    } catch (const IcmpEchoError& error) {
        qCInfo(diagnosticsLog).noquote()
            << QStringLiteral("Route probe to %1 (hop %2) failed: %3").arg(host).arg(ttl).arg(error.Message());
        co_return Fail(Failure::Of(error, FailureStage::Connect));
    }
    std::optional<QString> address;
    if (reply.Address) {
        address = reply.Address->toString();
    }
    switch (static_cast<IcmpStatus>(reply.Status)) {
    case IcmpStatus::Success:
        co_return TracerouteHop{ttl, address, reply.RoundtripMs, true, false, std::nullopt};
    case IcmpStatus::TtlExpired:
        co_return TracerouteHop{ttl, address, reply.RoundtripMs, false, false, std::nullopt};
    case IcmpStatus::TimedOut:
        co_return TracerouteHop{ttl, std::nullopt, 0, false, true, std::nullopt};
    default:
        co_return TracerouteHop{ttl, std::nullopt, 0, false, true, IcmpStatusName(reply.Status)};
    }
}

} // namespace Tollgard::Core::Diagnostics
