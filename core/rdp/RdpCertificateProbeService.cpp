#include "core/rdp/RdpCertificateProbeService.h"

#include "core/rdp/RdpTexts.h"
#include "core/common/ExceptionChainFormatter.h"
#include "core/rdp/RdpErrors.h"
#include "core/rdp/RdpLog.h"
#include "core/rdp/RdpPreconnection.h"
#include "core/tls/CertificateFingerprint.h"

namespace Tollgard::Core::Rdp {

namespace {

void WriteToLog(const QString& line) { qCInfo(rdpLog).noquote() << line; }

Failure ProbeFailed(const QString& message, FailureKind kind, std::optional<UserText> reason)
{
    return Failure(kind, message, std::move(reason), FailureStage::Connect);
}

} // namespace

QCoro::Task<QByteArray> ReadTpktFrameAsync(RdpStream& stream, Async::CancellationToken token)
{
    QByteArray frame = co_await stream.ReadExactlyAsync(4, token);
    const int length = static_cast<quint8>(frame[2]) * 256 + static_cast<quint8>(frame[3]);
    if (length < 4) {
        throw IoError(FailureKind::ProtocolError, RdpTexts::TpktTooShort(length),
                      UserText::Reason("rdp.reply.tpktTooShort", {QString::number(length)}));
    }
    if (length > 4) {
        const QByteArray rest = co_await stream.ReadExactlyAsync(length - 4, token);
        frame.append(rest);
    }
    co_return frame;
}

RdpCertificateProbeService::RdpCertificateProbeService(std::shared_ptr<IRdpConnectionFactory> factory,
                                                       std::function<void(const QString&)> log)
    : m_factory(std::move(factory)), m_log(log ? std::move(log) : WriteToLog)
{
}

QByteArray RdpCertificateProbeService::X224ConnectionRequest()
{
    // TPKT (version 3, length 19), X.224 CR TPDU (LI 14, code 0xE0, no
    // references, class 0), RDP_NEG_REQ (type 1, flags 0, length 8,
    // requestedProtocols PROTOCOL_SSL | PROTOCOL_HYBRID).
    static const QByteArray request("\x03\x00\x00\x13"
                                    "\x0E\xE0\x00\x00\x00\x00\x00"
                                    "\x01\x00\x08\x00\x03\x00\x00\x00",
                                    19);
    return request;
}

QCoro::Task<Tls::TlsProbeResult> RdpCertificateProbeService::ProbeAsync(QString host, int32_t port,
                                                                        Async::CancellationToken token,
                                                                        std::optional<QString> preconnectionBlob)
{
    auto deadline = Async::CancellationTokenSource::CreateLinked({token});
    deadline.CancelAfter(ProbeTimeout);
    const Async::CancellationToken probeToken = deadline.Token();
    const bool withBlob = preconnectionBlob && !preconnectionBlob->isEmpty();
    // The service may be gone when the probe wakes (a page closed while it
    // waited, and the services went with the window): after the start, only
    // what the probe holds itself is used.
    const auto log = m_log;
    log(QStringLiteral("RDP probe: %1 port %2, preconnection blob %3")
            .arg(host)
            .arg(port)
            .arg(preconnectionBlob ? QStringLiteral("given") : QStringLiteral("absent")));

    std::shared_ptr<IRdpConnection> connection;
    // Network failures, the bound and cancellation are results; anything
    // else is a fault of ours and propagates.
    auto fail = [&log, &connection](const Error& error) {
        const QString description = ExceptionChainFormatter::Describe(error);
        log(QStringLiteral("RDP probe failed: ") + description);
        if (connection) {
            connection->Dispose();
        }
        return ProbeFailed(description, error.Kind(), error.Statement());
    };
    try {
        connection = co_await m_factory->ConnectAsync(host, port, probeToken);
        log(QStringLiteral("RDP probe: connection open"));
        if (withBlob) {
            const QByteArray pdu = RdpPreconnectionPdu::BuildV2(*preconnectionBlob, 0);
            log(QStringLiteral("RDP probe: preconnection PDU, %1 bytes: %2")
                    .arg(pdu.size())
                    .arg(QString::fromLatin1(pdu.toHex(' ').toUpper())));
            co_await connection->Stream().WriteAsync(pdu, probeToken);
            log(QStringLiteral("RDP probe: preconnection PDU sent"));
        } else {
            const QByteArray request = X224ConnectionRequest();
            co_await connection->Stream().WriteAsync(request, probeToken);
            const QByteArray confirm = co_await ReadTpktFrameAsync(connection->Stream(), probeToken);
            log(QStringLiteral("RDP probe: X.224 confirm, %1 bytes").arg(confirm.size()));
        }
        log(QStringLiteral("RDP probe: TLS handshake starts"));
        const RdpCertificateCheck acceptAll = [](const QSslCertificate&) { return true; };
        const QSslCertificate certificate = co_await connection->UpgradeToTlsAsync(host, acceptAll, probeToken);
        log(QStringLiteral("RDP probe: TLS handshake complete"));
        connection->Dispose();
        co_return Tls::CertificateFingerprint::Compute(certificate);
    } catch (const IoError& error) {
        co_return Fail(fail(error));
    } catch (const RdpTlsCertificateRejectedException& error) {
        Failure failure = fail(error);
        failure.Kind = FailureKind::ProtocolError;
        co_return Fail(std::move(failure));
    } catch (const Async::OperationCanceledError& error) {
        Failure failure = fail(error);
        // The probe's own bound, not the caller's cancel: say so, so that a
        // page need not read it from the message.
        if (!token.IsCancellationRequested()) {
            failure.Kind = FailureKind::TimedOut;
        }
        co_return Fail(std::move(failure));
    }
}

} // namespace Tollgard::Core::Rdp
