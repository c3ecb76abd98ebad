#include "core/rdp/RdpConnection.h"

#include "core/rdp/RdpTexts.h"
#include "core/async/EventLatch.h"
#include "core/http/ReplyAwait.h"
#include "core/rdp/RdpErrors.h"
#include "core/rdp/RdpTlsChannel.h"
#include "core/http/TlsFailure.h"
#include "core/tls/TlsTexts.h"

#include <QPointer>
#include <QTcpSocket>

#include <openssl/x509.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>

namespace Tollgard::Core::Rdp {

namespace {

enum LatchCode { Done = 1, Failed = 2 };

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
    explicit DefaultRdpConnection(Http::LaterPtr<QTcpSocket> socket)
        : m_socket(std::move(socket)), m_stream(m_socket.get())
    {
    }

    ~DefaultRdpConnection() override { Dispose(); }

    RdpStream& Stream() override { return m_stream; }

    QCoro::Task<QSslCertificate> UpgradeToTlsAsync(QString targetHost, RdpCertificateCheck check,
                                                   Async::CancellationToken token) override;

    QList<QSslCertificate> PeerCertificateChain() const override
    {
        return m_channel ? m_channel->PeerCertificateChain() : QList<QSslCertificate>();
    }

    void Dispose() override
    {
        // Either may be inside one of its own signals: they go from the
        // event loop. Aborting now makes every waiting read and write wake up.
        if (m_channel) {
            m_channel->Abort();
            m_channel.reset();
        }
        if (m_socket) {
            m_socket->abort();
            m_socket.reset();
        }
    }

private:
    Http::LaterPtr<QTcpSocket> m_socket;
    Http::LaterPtr<RdpTlsChannel> m_channel;
    RdpStream m_stream;
    bool m_upgraded = false;
};

QCoro::Task<QSslCertificate> DefaultRdpConnection::UpgradeToTlsAsync(QString targetHost, RdpCertificateCheck check,
                                                                     Async::CancellationToken token)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        throw SocketError(FailureKind::ConnectionLost, RdpTexts::ConnectionClosed());
    }
    if (m_upgraded) {
        throw InvalidOperationError(FailureKind::Failed, RdpTexts::AlreadyUpgraded(),
                                    UserText::Reason("rdp.alreadyUpgraded"));
    }
    m_upgraded = true;
    // What the plain stream still holds goes out before the ClientHello.
    if (m_socket->bytesToWrite() > 0) {
        co_await m_stream.WriteAsync(QByteArray(), token);
    }
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        throw SocketError(FailureKind::ConnectionLost, RdpTexts::ConnectionClosed());
    }
    // A TLS server speaks only after the client's hello: bytes before it
    // cannot be the handshake (QSslSocket's handshake failed on them too).
    const bool spokeFirst = m_socket->bytesAvailable() > 0;
    const int descriptor = fcntl(static_cast<int>(m_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        m_socket->abort();
        throw SocketError(FailureKind::Unreachable, reason);
    }
    // From here only the channel reads and writes the connection: the Qt
    // socket lets go of its descriptor (the duplicate keeps the connection).
    m_socket->abort();
    m_socket.reset();
    m_channel.reset(new RdpTlsChannel(descriptor));
    m_stream.SwitchToTls(m_channel.get());
    const QPointer<RdpTlsChannel> channel = m_channel.get();
    if (spokeFirst) {
        channel->Abort();
        const Core::Failure notTls = Http::TlsNotSpoken(RdpTexts::TlsFailed(QStringLiteral("the server spoke first")));
        throw IoError(notTls.Kind, notTls.Message, *notTls.Statement);
    }
    channel->SetServerName(WithoutBrackets(targetHost));

    RdpTlsChannel::Step step = RdpTlsChannel::Step::Ended;
    try {
        step = co_await HandshakeTlsAsync(channel, token);
    } catch (const Async::OperationCanceledError&) {
        if (channel) {
            channel->Abort();
        }
        throw;
    }
    if (step == RdpTlsChannel::Step::Failed && channel) {
        // The server refused the handshake before any certificate could be
        // judged, or the connection failed under it.
        channel->ThrowError();
    }
    if (step != RdpTlsChannel::Step::Done || !channel || !channel->IsOpen()) {
        if (channel) {
            channel->Abort();
        }
        const Core::Failure cut = Http::TlsHandshakeCut(RdpTexts::ConnectionClosed());
        throw SocketError(cut.Kind, cut.Message, *cut.Statement);
    }
    // The check has the last word, before any byte after the handshake; it
    // sees every certificate, also one that chains to an authority this
    // system trusts.
    const QSslCertificate certificate = channel->PeerCertificate();
    if (!check(certificate)) {
        if (channel) {
            channel->Abort();
        }
        throw RdpTlsCertificateRejectedException(certificate);
    }
    if (certificate.isNull()) {
        throw IoError(FailureKind::ProtocolError, Tls::TlsTexts::NoCertificateMessage(),
                      UserText::Reason("tls.noCertificate"));
    }
    co_return certificate;
}

} // namespace

QCoro::Task<std::shared_ptr<IRdpConnection>> DefaultRdpConnectionFactory::ConnectAsync(QString host, int32_t port,
                                                                                       Async::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    if (port < 0 || port > 65535) {
        throw SocketError(FailureKind::InvalidInput, RdpTexts::PortOutOfRange(port),
                          UserText::Of("rdp.portOutOfRange", {QString::number(port)}));
    }
    host = WithoutBrackets(host);
    Http::LaterPtr<QTcpSocket> socket(new QTcpSocket());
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
