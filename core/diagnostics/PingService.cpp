#include "core/diagnostics/PingService.h"

#include "core/diagnostics/DiagnosticTexts.h"
#include "core/diagnostics/DiagnosticsLog.h"
#include "core/diagnostics/IcmpEcho.h"

namespace Tollgard::Core::Diagnostics {

QCoro::Task<PingProbeResult> PingService::PingOnceAsync(QString host, int timeoutMs, Async::CancellationToken ct)
{
    // Never 0 bytes: some hosts drop empty echo requests.
    static const QByteArray defaultData = QByteArrayLiteral("0123456789abcdefghijklmnopqrstuv");
    IcmpEchoSender sender;
    IcmpEchoReply reply;
    try {
        const IcmpEchoOptions options; // default hop limit, fragmentation allowed
        reply = co_await sender.SendAsync(host, timeoutMs, defaultData, options, ct);
    } catch (const IcmpEchoError& error) {
        qCInfo(diagnosticsLog).noquote() << QStringLiteral("Ping of %1 failed: %2").arg(host, error.Message());
        co_return Fail(Failure::Of(error, FailureStage::Connect));
    }
    if (reply.Status != static_cast<std::int32_t>(IcmpStatus::Success)) {
        if (static_cast<IcmpStatus>(reply.Status) == IcmpStatus::TimedOut) {
            co_return PingEcho{PingAnswer::NoReply};
        }
        co_return PingEcho{PingAnswer::Unreachable, std::nullopt, 0, DescribeStatus(reply.Status)};
    }
    std::optional<QString> address;
    if (reply.Address) {
        address = reply.Address->toString();
    }
    co_return PingEcho{PingAnswer::Reply, address, reply.RoundtripMs};
}

QString PingService::DescribeStatus(std::int32_t status)
{
    switch (static_cast<IcmpStatus>(status)) {
    case IcmpStatus::DestinationNetworkUnreachable:
    case IcmpStatus::DestinationHostUnreachable:
        return QStringLiteral("Destination unreachable.");
    case IcmpStatus::DestinationPortUnreachable:
        return QStringLiteral("Destination port unreachable.");
    case IcmpStatus::TimedOut:
        return TimedOutText();
    default:
        return IcmpStatusName(status);
    }
}

} // namespace Tollgard::Core::Diagnostics
