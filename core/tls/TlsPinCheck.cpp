#include "core/tls/TlsPinCheck.h"

#include "core/tls/CertificateFingerprint.h"
#include "core/tls/CertificateTrust.h"
#include "core/tls/TlsLog.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QUrl>
#include <QWebSocket>

#include <mutex>

namespace Tollgard::Core::Tls {

struct TlsPinCheck::State {
    std::optional<QString> pin;
    mutable std::mutex mutex;
    std::optional<QString> observedMismatch;

    // True when the presented certificate matches the pin; otherwise records
    // what was presented. Called only for pinned connections.
    bool Check(const QSslCertificate& presented)
    {
        if (CertificateTrust::IsTrusted(pin, presented)) {
            return true;
        }
        std::lock_guard guard(mutex);
        observedMismatch = presented.isNull() ? QString() : CertificateFingerprint::Compute(presented);
        return false;
    }

    // After the refusal has taken effect: logging takes time, and a request
    // must not get that time to leave.
    void LogRefusal()
    {
        std::lock_guard guard(mutex);
        const QString presented = observedMismatch.value_or(QString());
        qCWarning(tlsLog).noquote() << QStringLiteral(
                                           "Certificate %1 differs from the pin %2; the connection is refused")
                                           .arg(presented.isEmpty() ? QStringLiteral("(none)") : presented,
                                                pin.value_or(QString()));
    }
};

TlsPinCheck::TlsPinCheck(std::optional<QString> pin) : m_state(std::make_shared<State>())
{
    m_state->pin = std::move(pin);
}

const std::optional<QString>& TlsPinCheck::Pin() const { return m_state->pin; }

QSslConfiguration TlsPinCheck::Configure(QSslConfiguration base) const
{
    if (m_state->pin) {
        base.setCaCertificates({});
        base.setSessionTicket({});
        base.setPeerVerifyMode(QSslSocket::VerifyPeer);
    }
    return base;
}

void TlsPinCheck::Apply(QNetworkRequest& request) const
{
    // An address without TLS would carry the request past the pin: no
    // certificate is presented there, which no pin matches. Qt may start a
    // request on its own thread before the caller gets back control, so the
    // request is given nowhere to go rather than stopped later.
    if (m_state->pin && request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        m_state->Check(QSslCertificate());
        request.setUrl(QUrl());
        return;
    }
    request.setSslConfiguration(Configure(request.sslConfiguration()));
}

namespace {

// Both gates on a connection that reports its handshake with sslErrors and
// encrypted: the error callback lets the handshake go on only for the pinned
// certificate, and `encrypted` (before any byte of ours is written) aborts
// whatever got past it, a resumed session included.
template<typename Connection, typename PeerCertificate>
void GuardHandshake(Connection* connection, const std::shared_ptr<TlsPinCheck::State>& state, PeerCertificate peer)
{
    QObject::connect(connection, &Connection::sslErrors, connection,
                     [state, connection, peer](const QList<QSslError>&) {
                         if (state->Check(peer(connection))) {
                             connection->ignoreSslErrors();
                         } else {
                             state->LogRefusal();
                         }
                     });
    QObject::connect(connection, &Connection::encrypted, connection, [state, connection, peer] {
        if (!state->Check(peer(connection))) {
            connection->abort();
            state->LogRefusal();
        }
    });
}

} // namespace

void TlsPinCheck::Watch(QNetworkReply* reply) const
{
    if (!m_state->pin) {
        return;
    }
    // A request Apply gave nowhere to go (or one that skipped Apply) ends here.
    if (reply->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        m_state->Check(QSslCertificate());
        reply->abort();
        m_state->LogRefusal();
        return;
    }
    GuardHandshake(reply, m_state, [](QNetworkReply* r) { return r->sslConfiguration().peerCertificate(); });
}

void TlsPinCheck::Attach(QSslSocket* socket) const
{
    socket->setSslConfiguration(Configure(socket->sslConfiguration()));
    if (m_state->pin) {
        GuardHandshake(socket, m_state, [](QSslSocket* s) { return s->peerCertificate(); });
    }
}

void TlsPinCheck::Attach(QWebSocket* socket) const
{
    socket->setSslConfiguration(Configure(socket->sslConfiguration()));
    if (!m_state->pin) {
        return;
    }
    // QWebSocket writes its upgrade request as soon as its TLS socket is
    // encrypted and offers no hook in between, so the error callback is the
    // gate; the pinned settings make sure it runs on every handshake. The
    // WebSocket does not expose the peer's certificate until the handshake is
    // over: it is read from its TLS socket, a child of the WebSocket. If that
    // ever cannot be found, the connection is refused.
    QObject::connect(socket, &QWebSocket::sslErrors, socket, [state = m_state, socket](const QList<QSslError>&) {
        const auto* tls = socket->findChild<QSslSocket*>(QString(), Qt::FindDirectChildrenOnly);
        if (state->Check(tls ? tls->peerCertificate() : QSslCertificate())) {
            socket->ignoreSslErrors();
        } else {
            state->LogRefusal();
        }
    });
}

bool TlsPinCheck::Admit(const QByteArray& presentedDer) const
{
    const QString presented = presentedDer.isEmpty() ? QString() : CertificateFingerprint::FromDer(presentedDer);
    if (!presentedDer.isEmpty() && m_state->pin && presented == *m_state->pin) {
        return true;
    }
    {
        std::lock_guard guard(m_state->mutex);
        m_state->observedMismatch = presented;
    }
    m_state->LogRefusal();
    return false;
}

std::optional<QString> TlsPinCheck::ObservedMismatch() const
{
    std::lock_guard guard(m_state->mutex);
    return m_state->observedMismatch;
}

} // namespace Tollgard::Core::Tls
