#include "core/rdp/RdpTlsChannel.h"

#include "core/async/EventLatch.h"
#include "core/http/TlsFailure.h"
#include "core/rdp/RdpErrors.h"
#include "core/rdp/RdpTexts.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QUrl>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace Tollgard::Core::Rdp {

namespace {

// TLS records carry at most 16 KiB of data.
constexpr qsizetype RecordSize = 16 * 1024;
// What OpenSSL takes from the kernel in one read ahead of the records it is
// asked for: a few records per system call instead of a header and a body
// apiece.
constexpr qsizetype ReadAheadSize = 64 * 1024;
// The largest array one read hands on: few wake-ups for a fast stream, and
// still small enough to be in the processor's cache when the page takes it.
constexpr qsizetype LargestRead = 256 * 1024;

SSL_CTX* ClientContext()
{
    static SSL_CTX* const context = [] {
        SSL_CTX* made = SSL_CTX_new(TLS_client_method());
        if (!made) {
            return made;
        }
        // QSslSocket's secure default.
        SSL_CTX_set_min_proto_version(made, TLS1_2_VERSION);
        // The caller's check judges the certificate, once the handshake is done.
        SSL_CTX_set_verify(made, SSL_VERIFY_NONE, nullptr);
        // No stored sessions: every handshake shows a certificate to judge.
        SSL_CTX_set_session_cache_mode(made, SSL_SESS_CACHE_OFF);
        // A peer that ends the TCP stream without close_notify ends the
        // stream, as RDP servers do and as QSslSocket took it.
        SSL_CTX_set_options(made, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION | SSL_OP_IGNORE_UNEXPECTED_EOF);
        SSL_CTX_set_mode(made, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        SSL_CTX_set_read_ahead(made, 1);
        SSL_CTX_set_default_read_buffer_len(made, ReadAheadSize);
        return made;
    }();
    return context;
}

// OpenSSL writes to the socket with write(2): a peer that has gone would
// raise SIGPIPE and end the process. Ignored once, unless the program set
// its own disposition, as Qt does for its pipes.
void IgnoreBrokenPipes()
{
    static const bool done = [] {
        struct sigaction current {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGPIPE, &ignore, nullptr);
        }
        return true;
    }();
    (void)done;
}

// What OpenSSL's first queued error means ("wrong version number": the
// peer does not speak TLS).
Core::Failure OpenSslFailure(SSL* ssl)
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    Core::Failure failure = Http::TlsFailureOfCode(code, ssl ? SSL_get_verify_result(ssl) : X509_V_OK);
    failure.Message = RdpTexts::TlsFailed(failure.Message);
    return failure;
}

QSslCertificate ToQt(X509* certificate)
{
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    if (length <= 0) {
        return QSslCertificate();
    }
    QSslCertificate converted(QByteArray(reinterpret_cast<const char*>(der), length), QSsl::Der);
    OPENSSL_free(der);
    return converted;
}

enum WaitCode { Ready = 1, Gone = 2, Progressed = 3 };

// Wakes when the channel's socket is ready for what the step wants (WantRead
// or WantWrite), or the channel closes or goes away.
QCoro::Task<int> WaitForChannelAsync(QPointer<RdpTlsChannel> channel, RdpTlsChannel::Step wants,
                                     Async::CancellationToken token)
{
    const auto direction =
        wants == RdpTlsChannel::Step::WantRead ? RdpTlsChannel::Direction::Read : RdpTlsChannel::Direction::Write;
    if (!channel || !channel->IsOpen()) {
        co_return Gone;
    }
    Async::EventLatch latch;
    RdpTlsChannel* watched = channel.data();
    const auto ready =
        direction == RdpTlsChannel::Direction::Read ? &RdpTlsChannel::readable : &RdpTlsChannel::writable;
    QObject::connect(watched, ready, latch.Context(), [&latch] { latch.Fire(Ready); });
    QObject::connect(watched, &RdpTlsChannel::closed, latch.Context(), [&latch] { latch.Fire(Gone); });
    QObject::connect(watched, &QObject::destroyed, latch.Context(), [&latch] { latch.Fire(Gone); });
    watched->Watch(direction);
    co_return co_await latch.WaitAsync(token);
}

} // namespace

RdpTlsChannel::RdpTlsChannel(int descriptor, QObject* parent) : QObject(parent), m_descriptor(descriptor)
{
    IgnoreBrokenPipes();
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0) {
        fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    }
    m_readNotifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    m_readNotifier->setEnabled(false);
    m_writeNotifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, [this] {
        m_readNotifier->setEnabled(false);
        if (m_flushWaits) {
            Flush();
        }
        emit readable();
    });
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, [this] {
        m_writeNotifier->setEnabled(false);
        if (m_flushWaits) {
            Flush();
        }
        emit writable();
    });
    ERR_clear_error();
    SSL_CTX* context = ClientContext();
    m_ssl = context ? SSL_new(context) : nullptr;
    if (!m_ssl || SSL_set_fd(m_ssl, descriptor) != 1) {
        const Core::Failure failure = OpenSslFailure(m_ssl);
        Fail(FailureKind::Failed, failure.Message, failure.Statement);
    }
}

RdpTlsChannel::~RdpTlsChannel()
{
    // Nobody can wait on a channel being destroyed: no closed signal.
    const QSignalBlocker quiet(this);
    Abort();
}

void RdpTlsChannel::SetServerName(const QString& host)
{
    if (!m_ssl || host.isEmpty() || QHostAddress().setAddress(host)) {
        return;
    }
    SSL_set_tlsext_host_name(m_ssl, QUrl::toAce(host).constData());
}

RdpTlsChannel::Step RdpTlsChannel::Handshake()
{
    if (!m_ssl) {
        return m_failure ? Step::Failed : Step::Ended;
    }
    ERR_clear_error();
    const int result = SSL_connect(m_ssl);
    return result == 1 ? Step::Done : Classify(result, false);
}

QSslCertificate RdpTlsChannel::PeerCertificate() const
{
    if (!m_ssl) {
        return QSslCertificate();
    }
    X509* peer = SSL_get1_peer_certificate(m_ssl);
    if (!peer) {
        return QSslCertificate();
    }
    QSslCertificate certificate = ToQt(peer);
    X509_free(peer);
    return certificate;
}

QList<QSslCertificate> RdpTlsChannel::PeerCertificateChain() const
{
    QList<QSslCertificate> chain;
    if (!m_ssl) {
        return chain;
    }
    // On the client's side the chain starts with the server's own certificate.
    if (STACK_OF(X509)* sent = SSL_get_peer_cert_chain(m_ssl)) {
        for (int i = 0; i < sk_X509_num(sent); ++i) {
            chain.append(ToQt(sk_X509_value(sent, i)));
        }
    }
    return chain;
}

RdpTlsChannel::Step RdpTlsChannel::Read(qsizetype maximum, QByteArray& into)
{
    into.clear();
    if (!m_ssl) {
        return m_failure ? Step::Failed : Step::Ended;
    }
    if (maximum <= 0) {
        return Step::Done;
    }
    // Room for what the kernel holds, and what OpenSSL read ahead: the
    // decrypted bytes are fewer.
    int inKernel = 0;
    if (ioctl(m_descriptor, FIONREAD, &inKernel) != 0 || inKernel < 0) {
        inKernel = 0;
    }
    const qsizetype ahead = SSL_has_pending(m_ssl) ? ReadAheadSize : 0;
    const qsizetype room = std::min(maximum, std::clamp<qsizetype>(inKernel + ahead, RecordSize, LargestRead));
    into.resize(room);
    qsizetype got = 0;
    Step step = Step::Done;
    while (got < room) {
        size_t read = 0;
        ERR_clear_error();
        const int result = SSL_read_ex(m_ssl, into.data() + got, static_cast<size_t>(room - got), &read);
        if (result != 1) {
            step = Classify(result, true);
            break;
        }
        got += static_cast<qsizetype>(read);
    }
    if (got == 0) {
        into.clear();
        return step;
    }
    // An end or a failure met after some bytes shows on the next read.
    if (got * 4 < room) {
        into = QByteArray(into.constData(), got); // not a mostly empty allocation
    } else {
        into.resize(got);
    }
    return Step::Done;
}

void RdpTlsChannel::Queue(const QByteArray& data)
{
    if (data.isEmpty() || !m_ssl) {
        return;
    }
    m_outgoing.append(data);
    m_queuedTotal += data.size();
    ScheduleFlush();
}

void RdpTlsChannel::ScheduleFlush()
{
    // While the socket is full, its becoming ready flushes.
    if (m_flushScheduled || m_flushWaits) {
        return;
    }
    m_flushScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_flushScheduled = false;
            Flush();
        },
        Qt::QueuedConnection);
}

void RdpTlsChannel::Flush()
{
    m_flushWaits = false;
    bool changed = false;
    while (m_ssl && m_outgoingOffset < m_outgoing.size()) {
        size_t written = 0;
        ERR_clear_error();
        // A retry after WANT_WRITE passes the same bytes again, with any
        // queued since behind them.
        const int result = SSL_write_ex(m_ssl, m_outgoing.constData() + m_outgoingOffset,
                                        static_cast<size_t>(m_outgoing.size() - m_outgoingOffset), &written);
        if (result == 1) {
            m_outgoingOffset += static_cast<qsizetype>(written);
            m_sentTotal += static_cast<qint64>(written);
            changed = true;
            continue;
        }
        const Step step = Classify(result, false);
        if (step == Step::WantWrite || step == Step::WantRead) {
            // The socket's becoming ready flushes on (a write wants to read
            // only in the middle of a handshake message from the server).
            m_flushWaits = true;
            Watch(step == Step::WantRead ? Direction::Read : Direction::Write);
        } else if (step == Step::Ended) {
            Fail(FailureKind::ConnectionLost, RdpTexts::ConnectionClosed());
        }
        changed = changed || !m_ssl;
        break;
    }
    if (m_outgoingOffset == m_outgoing.size()) {
        m_outgoing.clear();
        m_outgoingOffset = 0;
    }
    if (changed) {
        emit progressed();
    }
}

void RdpTlsChannel::Watch(Direction direction)
{
    if (m_descriptor < 0) {
        return;
    }
    (direction == Direction::Read ? m_readNotifier : m_writeNotifier)->setEnabled(true);
}

RdpTlsChannel::Step RdpTlsChannel::Classify(int result, bool reading)
{
    const int savedErrno = errno;
    switch (SSL_get_error(m_ssl, result)) {
    case SSL_ERROR_WANT_READ:
        return Step::WantRead;
    case SSL_ERROR_WANT_WRITE:
        return Step::WantWrite;
    case SSL_ERROR_ZERO_RETURN:
        return Step::Ended;
    case SSL_ERROR_SYSCALL:
        ERR_clear_error();
        // A reset or a broken pipe is the peer's end, as for a plain socket.
        if (savedErrno == 0 || savedErrno == ECONNRESET || savedErrno == EPIPE) {
            return Step::Ended;
        }
        Fail(reading ? FailureKind::ConnectionLost : FailureKind::Unreachable,
             QString::fromLocal8Bit(std::strerror(savedErrno)));
        return Step::Failed;
    default: {
        const Core::Failure failure = OpenSslFailure(m_ssl);
        Fail(failure.Kind, failure.Message, failure.Statement);
        return Step::Failed;
    }
    }
}

void RdpTlsChannel::Fail(FailureKind kind, const QString& text, std::optional<UserText> reason)
{
    if (!m_failure) {
        m_failure.emplace(kind, text, std::move(reason), FailureStage::Connect);
    }
    Abort();
}

void RdpTlsChannel::ThrowError() const
{
    Q_ASSERT(m_failure);
    if (m_failure->Statement) {
        throw SocketError(m_failure->Kind, m_failure->Message, *m_failure->Statement);
    }
    throw SocketError(m_failure->Kind, m_failure->Message);
}

void RdpTlsChannel::Abort()
{
    if (m_ssl) {
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_descriptor < 0) {
        return;
    }
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    ::close(m_descriptor);
    m_descriptor = -1;
    m_outgoing.clear();
    m_outgoingOffset = 0;
    emit closed();
}

QCoro::Task<RdpTlsChannel::Step> HandshakeTlsAsync(QPointer<RdpTlsChannel> channel, Async::CancellationToken token)
{
    while (true) {
        if (!channel) {
            co_return RdpTlsChannel::Step::Ended;
        }
        const RdpTlsChannel::Step step = channel->Handshake();
        if (step != RdpTlsChannel::Step::WantRead && step != RdpTlsChannel::Step::WantWrite) {
            co_return step;
        }
        if (co_await WaitForChannelAsync(channel, step, token) == Async::EventLatch::Canceled) {
            throw Async::OperationCanceledError();
        }
    }
}

QCoro::Task<QByteArray> ReadTlsAsync(QPointer<RdpTlsChannel> channel, qsizetype maximum, Async::CancellationToken token)
{
    while (true) {
        token.ThrowIfCancellationRequested();
        if (!channel) {
            co_return QByteArray();
        }
        QByteArray bytes;
        const RdpTlsChannel::Step step = channel->Read(maximum, bytes);
        switch (step) {
        case RdpTlsChannel::Step::Done:
            co_return bytes;
        case RdpTlsChannel::Step::Ended:
            co_return QByteArray();
        case RdpTlsChannel::Step::Failed:
            channel->ThrowError();
        case RdpTlsChannel::Step::WantRead:
        case RdpTlsChannel::Step::WantWrite:
            break;
        }
        if (co_await WaitForChannelAsync(channel, step, token) == Async::EventLatch::Canceled) {
            throw Async::OperationCanceledError();
        }
    }
}

QCoro::Task<> WriteTlsAsync(QPointer<RdpTlsChannel> channel, QByteArray data, Async::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    if (!channel || !channel->IsOpen()) {
        if (channel && channel->HasFailed()) {
            channel->ThrowError();
        }
        throw SocketError(FailureKind::ConnectionLost, RdpTexts::ConnectionClosed());
    }
    // Queued before the first suspension: calls go out in the order made.
    channel->Queue(data);
    const qint64 target = channel->Queued();
    // Completion follows the kernel taking the bytes: a slow peer holds the
    // writer back instead of letting its messages pile up here.
    while (channel && channel->IsOpen() && channel->Sent() < target) {
        Async::EventLatch latch;
        RdpTlsChannel* watched = channel.data();
        QObject::connect(watched, &RdpTlsChannel::progressed, latch.Context(), [&latch] { latch.Fire(Progressed); });
        QObject::connect(watched, &RdpTlsChannel::closed, latch.Context(), [&latch] { latch.Fire(Gone); });
        QObject::connect(watched, &QObject::destroyed, latch.Context(), [&latch] { latch.Fire(Gone); });
        if (co_await latch.WaitAsync(token) == Async::EventLatch::Canceled) {
            throw Async::OperationCanceledError();
        }
    }
    if (channel && channel->Sent() >= target) {
        co_return;
    }
    if (channel && channel->HasFailed()) {
        channel->ThrowError();
    }
    throw SocketError(FailureKind::ConnectionLost, RdpTexts::ConnectionClosed());
}

} // namespace Tollgard::Core::Rdp
