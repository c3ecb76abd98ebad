#pragma once

#include <QSslConfiguration>
#include <QString>

#include <memory>
#include <optional>

class QNetworkReply;
class QNetworkRequest;
class QSslSocket;
class QWebSocket;

namespace Tollgard::Core::Tls {

// The certificate pin of every TLS connection to a managed system, in one
// place for HTTPS requests, WebSockets and raw TLS sockets.
//
// Qt reports a certificate to the application only when validation finds an
// error, so a certificate that chains to an authority the system trusts would
// never meet the pin. With a pin, connections therefore get no certificate
// authority at all and no stored session: every handshake reports an error,
// and the pin alone decides whether the handshake goes on. The check runs again
// when the handshake completes, before any request byte or cookie is written
// (Qt emits `encrypted` first), which also covers resumed sessions.
//
// With no pin, connections keep ordinary chain and host-name validation.
//
// Copies share what they saw: a connection refused for its pin leaves the
// fingerprint the peer presented, for the mismatch message.
//
// A QNetworkAccessManager reuses its connections and TLS sessions between
// requests to the same host, whatever the request's TLS settings: give each
// pin its own manager (one per operation, or one per endpoint and pin).
class TlsPinCheck {
public:
    explicit TlsPinCheck(std::optional<QString> pin);

    const std::optional<QString>& Pin() const;

    // TLS settings for a connection under this check, made from the base.
    QSslConfiguration Configure(QSslConfiguration base = QSslConfiguration::defaultConfiguration()) const;

    // HTTPS through QNetworkAccessManager: Apply before sending, Watch the
    // reply right after (before returning to the event loop). Under a pin,
    // Watch stops a request whose address is not HTTPS at once.
    void Apply(QNetworkRequest& request) const;
    void Watch(QNetworkReply* reply) const;

    // Raw TLS socket and WebSocket: configures them and watches their
    // handshakes; call before connecting or opening.
    void Attach(QSslSocket* socket) const;
    void Attach(QWebSocket* socket) const;

    // A transport of its own (one that hands over the presented certificate,
    // in DER, during the handshake, before any byte of the request): true
    // when the certificate meets the pin; otherwise the refusal is recorded
    // and logged. Empty bytes stand for no certificate. Only for a check with
    // a pin.
    bool Admit(const QByteArray& presentedDer) const;

    // The fingerprint the peer presented when a connection was refused for
    // its pin (empty when it presented none); none otherwise.
    std::optional<QString> ObservedMismatch() const;

    struct State; // what copies share; opaque outside the implementation

private:
    std::shared_ptr<State> m_state;
};

} // namespace Tollgard::Core::Tls
