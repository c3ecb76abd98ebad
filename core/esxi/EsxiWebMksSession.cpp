#include "core/esxi/EsxiWebMksSession.h"

#include "core/common/Errors.h"
#include "core/common/PinMismatchMessage.h"
#include "core/esxi/EsxiLog.h"

#include <QWebSocket>

namespace Tollgard::Core::Esxi {

namespace {

// Up to the port: the path holds the ticket.
QString ConsoleOrigin(const QUrl& address)
{
    return address.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString ConnectFailed(const QString& reason, const QUrl& address)
{
    return reason + QStringLiteral(" (console at ") + ConsoleOrigin(address) + QStringLiteral(")");
}

} // namespace

QUrl EsxiWebMksSession::ConsoleAddress(const EsxiWebMksTicket& ticket)
{
    QUrl origin;
    origin.setScheme(QStringLiteral("wss"));
    origin.setHost(ticket.Host);
    origin.setPort(ticket.Port);
    const QUrl address(origin.toString(QUrl::FullyEncoded) + QStringLiteral("/ticket/") +
                           QString::fromLatin1(QUrl::toPercentEncoding(ticket.Ticket)),
                       QUrl::StrictMode);
    if (ticket.Host.isEmpty() || ticket.Ticket.isEmpty() || !address.isValid() || address.host().isEmpty() ||
        ticket.Port < 1 || ticket.Port > 65535) {
        throw ArgumentError(FailureKind::ProtocolError,
                            QStringLiteral("The console ticket does not form a console address."),
                            UserText::Reason("esxi.reply.ticketNoAddress"));
    }
    return address;
}

QCoro::Task<EsxiWebMksConnectResult> EsxiWebMksSession::ConnectAsync(EsxiWebMksTicket ticket,
                                                                     std::optional<QString> trustedFingerprint,
                                                                     Async::CancellationToken token)
{
    const QUrl address = ConsoleAddress(ticket);
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({SubProtocol()});
    const QString pinned = trustedFingerprint.value_or(QString());
    const OpenResult opened = co_await OpenAsync(QNetworkRequest(address), std::move(options),
                                                 std::move(trustedFingerprint), std::move(token));
    if (opened.Opened) {
        StartRelay();
        co_return EsxiWebMksConnectResult{};
    }
    if (!opened.ConsoleGone && opened.PresentedFingerprint) {
        co_return Core::Fail(PinMismatchFailure(pinned, *opened.PresentedFingerprint));
    }
    const Failure& failure = opened.Opened.error();
    const QString message =
        ConnectFailed(opened.ConsoleGone ? QStringLiteral("The console was closed") : failure.Message, address);
    qCInfo(esxiLog).noquote() << QStringLiteral("WebMKS console failed: ") + message;
    if (opened.ConsoleGone) {
        co_return Core::Fail(Failure(FailureKind::Cancelled, message, std::nullopt, FailureStage::Connect));
    }
    // A failed TLS handshake has a reason of its own; otherwise the socket's
    // words stand verbatim in the reason.
    co_return Core::Fail(Failure(
        failure.Kind, message,
        failure.Statement ? *failure.Statement
                          : UserText::Reason("esxi.console.connectFailed", {failure.Message, ConsoleOrigin(address)}),
        FailureStage::Connect));
}

QCoro::Task<> EsxiWebMksSession::SendAsync(QByteArray bytes, Async::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    if (!IsOpen()) {
        co_return;
    }
    if (Socket()->sendBinaryMessage(bytes) != bytes.size()) {
        throw InvalidOperationError(FailureKind::Failed,
                                    QStringLiteral("The console connection did not take the message: ") +
                                        Socket()->errorString(),
                                    UserText::Reason("esxi.console.notSent", {Socket()->errorString()}));
    }
}

void EsxiWebMksSession::Write(const QByteArray& data)
{
    if (IsOpen()) {
        Socket()->sendBinaryMessage(data);
    }
}

void EsxiWebMksSession::Resize(int, int) {}

} // namespace Tollgard::Core::Esxi
