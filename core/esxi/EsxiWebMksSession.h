#pragma once

#include "core/async/CancellationToken.h"
#include "core/esxi/EsxiConsoleRecords.h"
#include "core/tls/ConsoleWebSocket.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::Esxi {

// The native end of one ESXi virtual-machine console: the host's WebMKS
// WebSocket for a console ticket, under the endpoint's certificate pin. It
// relays bytes without reading them (the web console client does the console
// protocol): every whole message from the host comes out of dataReceived,
// and every SendAsync goes out as one binary message, in call order.
class EsxiWebMksSession : public Tls::ConsoleWebSocket {
    Q_OBJECT
public:
    // The one sub-protocol offered: the host's console sends binary frames under it.
    static QString SubProtocol() { return QStringLiteral("binary"); }

    EsxiWebMksSession() = default;

    // wss://{host}:{port}/ticket/{ticket, every character outside the
    // unreserved set escaped}. Raises ArgumentError when no valid address
    // can be formed.
    static QUrl ConsoleAddress(const EsxiWebMksTicket& ticket);

    // Opens the console once. No pin accepts a certificate that ordinary
    // validation accepts; with a pin only the pinned certificate, met before
    // the upgrade request (whose path holds the ticket) is written. Failures,
    // cancellation included, are results; the ticket never appears in a
    // message. No header or cookie of ours goes with the request.
    QCoro::Task<EsxiWebMksConnectResult> ConnectAsync(EsxiWebMksTicket ticket,
                                                      std::optional<QString> trustedFingerprint,
                                                      Async::CancellationToken token);
    // One binary message; nothing (and no error) when the console is not open.
    // Qt writes each message whole into the socket's buffer at once, so
    // overlapping sends leave in call order.
    QCoro::Task<> SendAsync(QByteArray bytes, Async::CancellationToken token);
    // One binary message; nothing when the console is not open.
    void Write(const QByteArray& data) override;
    // The console protocol carries the screen size itself: nothing to send.
    void Resize(int columns, int rows) override;
};

} // namespace Tollgard::Core::Esxi
