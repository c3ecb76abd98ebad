#pragma once

#include "core/async/CancellationToken.h"
#include "core/esxi/EsxiConsoleRecords.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWebSocket;

namespace Tollgard::Core::Tls {
class TlsPinCheck;
}

namespace Tollgard::Core::Esxi {

// The native end of one ESXi virtual-machine console: the host's WebMKS
// WebSocket for a console ticket, under the endpoint's certificate pin. It
// relays bytes without reading them: every whole message from the host comes
// out of DataReceived (text and binary alike, in order), and every SendAsync
// goes out as one binary message, in call order. The web console client does
// the console protocol.
//
// The socket and the signals belong to the thread that made the session.
// Messages that arrive while connecting are delivered right after
// ConnectAsync has returned. The owner may destroy the session at any time,
// also from its own handlers.
class EsxiWebMksSession : public QObject {
    Q_OBJECT
public:
    // The one sub-protocol offered: the host's console sends binary frames under it.
    static QString SubProtocol() { return QStringLiteral("binary"); }

    EsxiWebMksSession();
    ~EsxiWebMksSession() override;

    // wss://{host}:{port}/ticket/{ticket, every character outside the
    // unreserved set escaped}. Raises ArgumentError when no valid address
    // can be formed.
    static QUrl ConsoleAddress(const EsxiWebMksTicket& ticket);

    // Opens the console once. No pin accepts a certificate that ordinary
    // validation accepts; with a pin only the pinned certificate, checked
    // before the upgrade request (whose path holds the ticket) is written.
    // Failures, cancellation included, are results; the ticket never appears
    // in a message.
    QCoro::Task<EsxiWebMksConnectResult> ConnectAsync(EsxiWebMksTicket ticket,
                                                      std::optional<QString> trustedFingerprint,
                                                      Async::CancellationToken token = {});
    // One binary message; nothing (and no error) when the console is not open.
    QCoro::Task<> SendAsync(QByteArray bytes, Async::CancellationToken token = {});
    // Ends the console at once, without a close handshake and without Closed.
    void Dispose();

signals:
    void DataReceived(QByteArray message);
    // The host closed the console or the connection broke; raised once.
    void Closed();

private:
    bool IsOpen() const;
    void OnMessage(const QByteArray& message);
    void OnDisconnected();
    void StartRelay();
    void Discard();

    QWebSocket* m_socket = nullptr;
    std::unique_ptr<Tls::TlsPinCheck> m_pinCheck;
    QList<QByteArray> m_pending;
    bool m_connectStarted = false;
    bool m_relaying = false;
    bool m_disconnected = false;
    bool m_closedRaised = false;
    bool m_disposed = false;
};

} // namespace Tollgard::Core::Esxi
