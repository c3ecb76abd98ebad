#pragma once

#include "core/rdp/RdpCertificateProbeService.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tollgard::Tests {

// The RDP certificate probe as the pages use it: answers what it is told and
// keeps every target it was asked about.
class FakeRdpProbe final : public Core::Rdp::IRdpCertificateProbeService {
public:
    FakeRdpProbe() = default;
    explicit FakeRdpProbe(Core::Tls::TlsProbeResult answer) : Answer(std::move(answer)) {}

    struct Call {
        QString Host;
        int32_t Port = 0;
        std::optional<QString> Blob;
    };

    QCoro::Task<Core::Tls::TlsProbeResult> ProbeAsync(QString host, int32_t port, Core::Async::CancellationToken,
                                                      std::optional<QString> blob) override
    {
        Calls.append({host, port, blob});
        // QCoro moves from what co_return names: hand it a copy.
        Core::Tls::TlsProbeResult answer = Answer;
        co_return answer;
    }

    // Host and port of each call, in order.
    QList<QPair<QString, int32_t>> Targets() const
    {
        QList<QPair<QString, int32_t>> targets;
        for (const auto& call : Calls) {
            targets.append({call.Host, call.Port});
        }
        return targets;
    }

    // "host:port blob" of each call ("-" without a blob).
    QStringList CallTexts() const
    {
        QStringList texts;
        for (const auto& call : Calls) {
            texts.append(
                QStringLiteral("%1:%2 %3").arg(call.Host).arg(call.Port).arg(call.Blob.value_or(QStringLiteral("-"))));
        }
        return texts;
    }

    void Reset(Core::Tls::TlsProbeResult answer)
    {
        Answer = std::move(answer);
        Calls.clear();
    }

    Core::Tls::TlsProbeResult Answer{QStringLiteral("SHA256:abc")};
    QList<Call> Calls;
};

} // namespace Tollgard::Tests
