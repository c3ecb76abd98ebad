#include "core/rdp/RdpConnection.h"

#include "core/rdp/RdpTexts.h"
#include "core/async/EventLatch.h"
#include "core/http/ReplyAwait.h"
#include "core/rdp/RdpErrors.h"
#include "core/tls/TlsTexts.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>

#include <openssl/x509.h>

namespace Tollgard::Core::Rdp {

namespace {

enum LatchCode { Done = 1, Failed = 2 };

constexpr qint64 TlsReadBufferSize = 64 * 1024;

// An IPv6 literal may come in the brackets of an address text; resolvers and
// the TLS server name want it bare.
QString WithoutBrackets(const QString& host)
{
    if (host.size() > 2 && host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        return host.mid(1, host.size() - 2);
    }
    return host;
}

class DefaultRdpConnection : public IRdpConnection {
public:
    explicit DefaultRdpConnection(Http::LaterPtr<QSslSocket> socket)
        : m_socket(std::move(socket)), m_stream(m_socket.get())
    {
    }

    ~DefaultRdpConnection() override { Dispose(); }

    RdpStream& Stream() override { return m_stream; }

    QCoro::Task<QSslCertificate> UpgradeToTlsAsync(QString targetHost, RdpCertificateCheck check,
                                                   Async::CancellationToken token) override;

    QList<QSslCertificate> PeerCertificateChain() const override
    {
        return m_socket ? m_socket->peerCertificateChain() : QList<QSslCertificate>();
    }

    void Dispose() override
    {
        if (m_socket) {
            // The socket may be inside one of its own signals: it goes from
            // the event loop. Aborting now makes every waiting read and write
            // wake up.
            m_socket->abort();
            m_socket.reset();
        }
    }

private:
    Http::LaterPtr<QSslSocket> m_socket;
    RdpStream m_stream;
    bool m_upgraded = false;
};

// What the handshake's callbacks found; read after the handshake is over.
struct CheckState {
    QSslCertificate captured;
    RdpCertificateCheck check;
    bool ran = false;
    bool accepted = false;

    bool Judge(const QSslCertificate& presented)
    {
        captured = presented;
        ran = true;
        accepted = check(presented);
        return accepted;
    }
};

QCoro::Task<QSslCertificate> DefaultRdpConnection::UpgradeToTlsAsync(QString targetHost, RdpCertificateCheck check,
                                                                     Async::CancellationToken token)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        throw SocketError(FailureKind::Unreachable, RdpTexts::ConnectionClosed());
    }
    if (m_upgraded) {
        throw InvalidOperationError(FailureKind::Failed, RdpTexts::AlreadyUpgraded());
    }
    m_upgraded = true;
    QSslSocket* socket = m_socket.get();

    // No authority and no stored session: every handshake reports the
    // certificate as an error, so the caller's check sees each one, also a
    // certificate that chains to an authority this system trusts.
    QSslConfiguration configuration = socket->sslConfiguration();
    configuration.setCaCertificates({});
    configuration.setSessionTicket({});
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket->setSslConfiguration(configuration);
    socket->setPeerVerifyName(WithoutBrackets(targetHost));

    CheckState state;
    state.check = std::move(check);
    Async::EventLatch latch;
    QObject::connect(socket, &QSslSocket::sslErrors, latch.Context(), [&state, socket](const QList<QSslError>&) {
        if (state.Judge(socket->peerCertificate())) {
            socket->ignoreSslErrors();
        }
    });
    QObject::connect(socket, &QSslSocket::encrypted, latch.Context(), [&state, &latch, socket] {
        // Reached without an error report (should validation ever pass on
        // its own): the check still has the last word, before any byte.
        if (!state.ran && !state.Judge(socket->peerCertificate())) {
            socket->abort();
            latch.Fire(Failed);
            return;
        }
        latch.Fire(Done);
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, latch.Context(), [&latch] { latch.Fire(Failed); });
    QObject::connect(socket, &QAbstractSocket::disconnected, latch.Context(), [&latch] { latch.Fire(Failed); });
    QObject::connect(socket, &QObject::destroyed, latch.Context(), [&latch] { latch.Fire(Failed); });

    // A bounded read buffer: unbounded, QSslSocket takes in all that the
    // kernel holds at once and copies it through large buffers that are
    // allocated, faulted in and handed back to the system on every read
    // (the relay spent some 70 % more processor time so than with 64 KiB).
    // The socket reads on as soon as the relay has taken its bytes.
    socket->setReadBufferSize(TlsReadBufferSize);
    socket->startClientEncryption();
    const int code = co_await latch.WaitAsync(token);
    if (code == Async::EventLatch::Canceled) {
        if (m_socket) {
            m_socket->abort();
        }
        throw Async::OperationCanceledError();
    }
    if (code != Done || !m_socket || !m_socket->isEncrypted()) {
        const bool handshakeRefused = m_socket && m_socket->error() == QAbstractSocket::SslHandshakeFailedError;
        const QString message = m_socket ? m_socket->errorString() : RdpTexts::ConnectionClosed();
        const FailureKind kind = m_socket ? KindOfSocketError(m_socket->error()) : FailureKind::Unreachable;
        if (m_socket) {
            m_socket->abort();
        }
        if (!state.accepted && (handshakeRefused || state.ran)) {
            throw RdpTlsCertificateRejectedException(state.captured);
        }
        throw SocketError(kind, message);
    }
    if (state.captured.isNull()) {
        throw IoError(FailureKind::ProtocolError, Tls::TlsTexts::NoCertificateMessage());
    }
    co_return state.captured;
}

} // namespace

QCoro::Task<std::shared_ptr<IRdpConnection>> DefaultRdpConnectionFactory::ConnectAsync(QString host, int32_t port,
                                                                                       Async::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    if (port < 0 || port > 65535) {
        throw SocketError(FailureKind::InvalidInput, RdpTexts::PortOutOfRange(port));
    }
    host = WithoutBrackets(host);
    Http::LaterPtr<QSslSocket> socket(new QSslSocket());
    Async::EventLatch latch;
    QObject::connect(socket.get(), &QAbstractSocket::connected, latch.Context(), [&latch] { latch.Fire(Done); });
    QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, latch.Context(), [&latch] { latch.Fire(Failed); });
    socket->connectToHost(host, static_cast<quint16>(port));
    const int code = co_await latch.WaitAsync(token);
    if (code == Async::EventLatch::Canceled) {
        socket->abort();
        throw Async::OperationCanceledError();
    }
    if (code != Done) {
        const QString message = socket->errorString();
        const FailureKind kind = KindOfSocketError(socket->error());
        socket->abort();
        throw SocketError(kind, message);
    }
    co_return std::make_shared<DefaultRdpConnection>(std::move(socket));
}

QByteArray SubjectPublicKeyBytes(const QSslCertificate& certificate)
{
    if (certificate.isNull()) {
        return {};
    }
    const QByteArray der = certificate.toDer();
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x509 = d2i_X509(nullptr, &cursor, der.size());
    if (!x509) {
        return {};
    }
    QByteArray key;
    if (const ASN1_BIT_STRING* bits = X509_get0_pubkey_bitstr(x509)) {
        key = QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(bits)), ASN1_STRING_length(bits));
    }
    X509_free(x509);
    return key;
}

} // namespace Tollgard::Core::Rdp
