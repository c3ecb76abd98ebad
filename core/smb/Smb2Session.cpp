#include "core/smb/Smb2Session.h"

#include "core/async/Resume.h"
#include "core/crypto/Random.h"
#include "core/ntlm/NtlmAuthenticator.h"
#include "core/ntlm/NtlmPrimitives.h"
#include "core/smb/SmbLog.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <deque>
#include <map>
#include <coroutine>
#include <cstring>

namespace Tollgard::Core::Smb {

using Async::CancellationToken;
using Async::CancellationTokenSource;
using Async::OperationCanceledError;

// A READ or WRITE sent and not yet answered.
struct InFlight {
    std::uint64_t MessageId;
    std::int64_t Offset;
    std::uint32_t Length;
};

namespace {

constexpr qsizetype HeaderSize = 64;
constexpr qsizetype PrefixSize = 4;
constexpr std::uint32_t FlagAsync = 0x2;
constexpr std::uint32_t FlagSigned = 0x8;
// SESSION_SETUP reply's SessionFlags.
constexpr std::uint16_t SessionFlagIsGuest = 0x1;
constexpr std::uint16_t SessionFlagIsNull = 0x2;
constexpr std::uint32_t CapLargeMtu = 0x4;
constexpr std::uint16_t Dialect202 = 0x0202;
constexpr std::uint16_t Dialect210 = 0x0210;
// Credits the client keeps asking for: room for 1 MiB transfers (16 each).
constexpr std::uint32_t CreditTarget = 128;
// A listing that grows past this is a server feeding us without end.
constexpr qsizetype MaxListedEntries = 1'000'000;

template<typename T>
T Read(QByteArrayView b, qsizetype at)
{
    return qFromLittleEndian<T>(b.data() + at);
}

template<typename T>
void Write(char* p, qsizetype at, T value)
{
    qToLittleEndian<T>(value, p + at);
}

QString FromUtf16Le(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes.data() + i * 2));
    return text;
}

[[noreturn]] void Malformed(const char* what)
{
    const QString name = QLatin1String(what);
    throw SmbProtocolException(FailureKind::ProtocolError,
                               QStringLiteral("The server sent a malformed %1 reply.").arg(name),
                               UserText::Reason("smb.malformedReply", {name}));
}

// A request the server answered with an error status: the kind by the
// status, the message (to which the status is added) for the logs, the
// reason (with the status as its argument) for the page.
[[noreturn]] void RefusedWith(std::uint32_t status, const QString& message, UserText reason)
{
    throw SmbProtocolException(KindOfNtStatus(status), message + FormatStatus(status), std::move(reason));
}

std::uint16_t ChargeFor(std::uint64_t bytes)
{
    return static_cast<std::uint16_t>(
        std::max<std::uint64_t>(1, (bytes + Smb2Session::CreditUnit - 1) / Smb2Session::CreditUnit));
}

QString ConnectionClosedMessage() { return QStringLiteral("The SMB server closed the connection."); }

} // namespace

FailureKind KindOfNtStatus(std::uint32_t status)
{
    switch (status) {
    case NtStatus::DiskFull:
    case NtStatus::QuotaExceeded:
        return FailureKind::DiskFull;
    case NtStatus::AccessDenied:
    case NtStatus::MediaWriteProtected:
        return FailureKind::AccessDenied;
    case NtStatus::NoSuchFile:
    case NtStatus::ObjectNameNotFound:
    case NtStatus::ObjectPathNotFound:
    case NtStatus::BadNetworkName:
        return FailureKind::NotFound;
    case NtStatus::NetworkNameDeleted:
    case NtStatus::UserSessionDeleted:
    case NtStatus::ConnectionDisconnected:
    case NtStatus::ConnectionReset:
    case NtStatus::NetworkSessionExpired:
        return FailureKind::ConnectionLost;
    case NtStatus::NoSuchUser:
    case NtStatus::WrongPassword:
    case NtStatus::LogonFailure:
        return FailureKind::LoginRefused;
    default:
        return FailureKind::HostError;
    }
}

QString FormatStatus(std::uint32_t status)
{
    return QStringLiteral("0x%1")
        .arg(status, 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QLatin1String("0X"), QLatin1String("0x"));
}

QString ToString(const Smb2ResponseHeader& h)
{
    return QStringLiteral(
               "Smb2ResponseHeader { Status = %1, Command = %2, MessageId = %3, TreeId = %4, SessionId = %5 }")
        .arg(FormatStatus(h.Status))
        .arg(h.Command)
        .arg(h.MessageId)
        .arg(h.TreeId)
        .arg(h.SessionId);
}

// Wakes the one coroutine waiting on the socket whenever anything happens to
// it. The waiter resumes from the event loop, never inside a signal of the
// socket, so it may destroy the socket. A wake with nobody waiting is kept, so
// no event is lost between a check and the wait.
struct Smb2Session::SocketWaiter {
    QObject context;
    std::coroutine_handle<> waiter;
    bool pending = false;

    void Wake()
    {
        if (!waiter) {
            pending = true;
            return;
        }
        QMetaObject::invokeMethod(
            &context, [handle = std::exchange(waiter, {})] { handle.resume(); }, Qt::QueuedConnection);
    }

    struct Awaiter {
        SocketWaiter* self;
        bool await_ready() const noexcept { return std::exchange(self->pending, false); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { self->waiter = handle; }
        void await_resume() const noexcept {}
    };
};

Smb2Session::Smb2Session(std::unique_ptr<QTcpSocket> socket, std::chrono::milliseconds exchangeTimeout)
    : m_socket(std::move(socket)), m_waiter(std::make_unique<SocketWaiter>()), m_exchangeTimeout(exchangeTimeout)
{
    SocketWaiter* waiter = m_waiter.get();
    const auto wake = [waiter] { waiter->Wake(); };
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, &waiter->context, wake);
    QObject::connect(m_socket.get(), &QTcpSocket::bytesWritten, &waiter->context, wake);
    QObject::connect(m_socket.get(), &QTcpSocket::stateChanged, &waiter->context, wake);
    QObject::connect(m_socket.get(), &QTcpSocket::errorOccurred, &waiter->context, wake);
}

Smb2Session::~Smb2Session()
{
    if (m_socket)
        m_socket->abort();
    Crypto::FillRandom(reinterpret_cast<unsigned char*>(m_signingKey.data()), m_signingKey.size());
}

QCoro::Task<> Smb2Session::WaitForSocketAsync(CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    SocketWaiter* waiter = m_waiter.get();
    auto registration = token.Register([waiter] {
        // Runs on the cancelling thread: hand over to the socket's thread.
        QMetaObject::invokeMethod(
            &waiter->context, [waiter] { waiter->Wake(); }, Qt::QueuedConnection);
    });
    SocketWaiter::Awaiter awaiter{waiter};
    co_await Async::detail::AwaitRef<SocketWaiter::Awaiter>{&awaiter};
    registration.Dispose();
    token.ThrowIfCancellationRequested();
}

QCoro::Task<std::unique_ptr<Smb2Session>> Smb2Session::ConnectAsync(QString host, int port, CancellationToken token,
                                                                    std::chrono::milliseconds exchangeTimeout)
{
    // QTcpSocket takes a 16-bit port: 110147 would quietly reach 44611.
    if (port < 1 || port > 65535)
        throw SmbProtocolException(FailureKind::InvalidInput,
                                   UserText::Of("files.portOutOfRange", {QString::number(port)}));
    auto socket = std::make_unique<QTcpSocket>();
    std::unique_ptr<Smb2Session> session(new Smb2Session(std::move(socket), exchangeTimeout));
    QTcpSocket* s = session->m_socket.get();
    {
        auto deadline = CancellationTokenSource::CreateLinked({token});
        deadline.CancelAfter(exchangeTimeout);
        const CancellationToken connectToken = deadline.Token();
        qCDebug(smbLog).noquote() << QStringLiteral("Connecting to %1 port %2").arg(host).arg(port);
        s->connectToHost(host, static_cast<quint16>(port));
        try {
            while (s->state() != QAbstractSocket::ConnectedState) {
                if (s->state() == QAbstractSocket::UnconnectedState) {
                    qCInfo(smbLog).noquote() << QStringLiteral("Connecting to %1 port %2 failed: %3")
                                                    .arg(host)
                                                    .arg(port)
                                                    .arg(s->errorString());
                    throw SmbIoError(KindOfSocketError(s->error()), s->errorString());
                }
                co_await session->WaitForSocketAsync(connectToken);
            }
        } catch (const OperationCanceledError&) {
            if (token.IsCancellationRequested())
                throw;
            qCInfo(smbLog).noquote() << QStringLiteral("Connecting to %1 port %2 timed out").arg(host).arg(port);
            throw SmbIoError(FailureKind::TimedOut,
                             QStringLiteral("Connecting to %1 port %2 timed out.").arg(host).arg(port));
        }
    }
    // A request must never wait for the acknowledgement of the one before.
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    try {
        co_await session->NegotiateAsync(token);
    } catch (...) {
        // Nothing was established that a teardown request could end.
        session->m_broken = true;
        throw;
    }
    co_return session;
}

QByteArray Smb2Session::BuildRequestHeader(Smb2Command command, std::uint64_t messageId,
                                           std::uint16_t creditCharge) const
{
    QByteArray header(HeaderSize, '\0');
    char* h = header.data();
    h[0] = '\xfe';
    h[1] = 'S';
    h[2] = 'M';
    h[3] = 'B';
    Write<quint16>(h, 4, 64);
    Write<quint16>(h, 6, creditCharge);
    Write<quint16>(h, 12, static_cast<quint16>(command));
    const std::uint32_t after = m_credits > creditCharge ? m_credits - creditCharge : 0;
    const std::uint32_t request = creditCharge + (after < CreditTarget ? CreditTarget - after : 0);
    Write<quint16>(h, 14, static_cast<quint16>(request));
    Write<quint64>(h, 24, messageId);
    Write<quint32>(h, 36, m_treeId);
    Write<quint64>(h, 40, m_sessionId);
    return header;
}

char* Smb2Session::PrepareRequest(qsizetype bodySize)
{
    m_tx.resize(PrefixSize + HeaderSize + bodySize);
    return m_tx.data() + PrefixSize + HeaderSize;
}

void Smb2Session::Sign(char* message, qsizetype size) const
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    std::memset(message + 48, 0, 16);
    if (HMAC(EVP_sha256(), m_signingKey.constData(), static_cast<int>(m_signingKey.size()),
             reinterpret_cast<const unsigned char*>(message), static_cast<size_t>(size), mac, &macSize) == nullptr) {
        throw SmbProtocolException(FailureKind::Failed, QStringLiteral("Signing the SMB2 request failed."),
                                   UserText::Reason("smb.signingFailed"));
    }
    std::memcpy(message + 48, mac, 16);
}

bool Smb2Session::VerifySignature(const char* message, qsizetype size) const
{
    // The reply buffer is ours: zero the signature in place to compute it.
    char* m = const_cast<char*>(message);
    char received[16];
    std::memcpy(received, m + 48, 16);
    std::memset(m + 48, 0, 16);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    const bool computed =
        HMAC(EVP_sha256(), m_signingKey.constData(), static_cast<int>(m_signingKey.size()),
             reinterpret_cast<const unsigned char*>(m), static_cast<size_t>(size), mac, &macSize) != nullptr;
    std::memcpy(m + 48, received, 16);
    return computed && CRYPTO_memcmp(mac, received, 16) == 0;
}

QCoro::Task<> Smb2Session::ReadExactAsync(char* dest, qsizetype count, CancellationToken token)
{
    qsizetype done = 0;
    while (done < count) {
        // A socket closed by the peer reads -1 once its buffer is drained.
        const qint64 n = m_socket->isOpen() ? m_socket->read(dest + done, count - done) : 0;
        if (n > 0)
            done += n;
        if (done == count)
            break;
        if (n <= 0) {
            if (m_socket->state() != QAbstractSocket::ConnectedState || n < 0) {
                if (m_socket->error() == QAbstractSocket::RemoteHostClosedError ||
                    m_socket->error() == QAbstractSocket::UnknownSocketError) {
                    throw SmbProtocolException(FailureKind::ConnectionLost, ConnectionClosedMessage());
                }
                throw SmbIoError(KindOfSocketError(m_socket->error()), m_socket->errorString());
            }
            co_await WaitForSocketAsync(token);
        }
    }
}

Smb2Response Smb2Session::ParseResponse(QByteArrayView message)
{
    if (message.size() < HeaderSize || static_cast<unsigned char>(message[0]) != 0xFE || message[1] != 'S' ||
        message[2] != 'M' || message[3] != 'B') {
        throw SmbProtocolException(FailureKind::ProtocolError,
                                   QStringLiteral("The server's reply does not have a valid SMB2 header."),
                                   UserText::Reason("smb.badHeader"));
    }
    Smb2Response response;
    response.Header.Status = Read<quint32>(message, 8);
    response.Header.Command = Read<quint16>(message, 12);
    response.Header.MessageId = Read<quint64>(message, 24);
    response.Header.TreeId = Read<quint32>(message, 36);
    response.Header.SessionId = Read<quint64>(message, 40);
    response.Body = message.sliced(HeaderSize);
    return response;
}

std::uint64_t Smb2Session::SendRequest(Smb2Command command, std::uint16_t creditCharge)
{
    if (m_broken)
        throw SmbProtocolException(FailureKind::ConnectionLost, ConnectionClosedMessage());
    const std::uint64_t messageId = m_messageId;
    m_messageId += std::max<std::uint16_t>(creditCharge, 1);
    const qsizetype messageSize = m_tx.size() - PrefixSize;
    char* message = m_tx.data() + PrefixSize;
    const QByteArray header = BuildRequestHeader(command, messageId, creditCharge);
    std::memcpy(message, header.constData(), HeaderSize);
    m_tx[0] = 0;
    m_tx[1] = static_cast<char>((messageSize >> 16) & 0xFF);
    m_tx[2] = static_cast<char>((messageSize >> 8) & 0xFF);
    m_tx[3] = static_cast<char>(messageSize & 0xFF);
    if (!m_signingKey.isEmpty()) {
        Write<quint32>(message, 16, FlagSigned);
        Sign(message, messageSize);
    }
    m_credits = m_credits > creditCharge ? m_credits - creditCharge : 0;
    // Prefix and message go out in one write (and with TCP_NODELAY), so no
    // request sits waiting for Nagle. The socket copies what the kernel does
    // not take at once, so the request buffer is free again on return.
    if (m_socket->write(m_tx.constData(), m_tx.size()) != m_tx.size()) {
        m_broken = true;
        throw SmbIoError(KindOfSocketError(m_socket->error()), m_socket->errorString());
    }
    return messageId;
}

QCoro::Task<Smb2Response> Smb2Session::ReceiveAsync(CancellationToken token)
{
    auto deadline = CancellationTokenSource::CreateLinked({token});
    deadline.CancelAfter(m_exchangeTimeout);
    const CancellationToken receiveToken = deadline.Token();
    try {
        for (;;) {
            char prefix[PrefixSize];
            co_await ReadExactAsync(prefix, PrefixSize, receiveToken);
            const qsizetype length = (qsizetype(static_cast<unsigned char>(prefix[1])) << 16) |
                                     (qsizetype(static_cast<unsigned char>(prefix[2])) << 8) |
                                     qsizetype(static_cast<unsigned char>(prefix[3]));
            m_rx.resize(length);
            co_await ReadExactAsync(m_rx.data(), length, receiveToken);
            Smb2Response response = ParseResponse(m_rx);
            const std::uint32_t flags = Read<quint32>(m_rx, 16);
            m_credits += Read<quint16>(m_rx, 14);
            // An interim reply only says the answer will take a while; it is
            // neither signed nor the answer.
            if (response.Header.Status == NtStatus::Pending && (flags & FlagAsync) != 0)
                continue;
            if (!m_signingKey.isEmpty() && ((flags & FlagSigned) == 0 || !VerifySignature(m_rx.data(), m_rx.size()))) {
                qCWarning(smbLog).noquote() << QStringLiteral("A reply to command %1 failed its signature check")
                                                   .arg(static_cast<int>(response.Header.Command));
                throw SmbProtocolException(FailureKind::ProtocolError,
                                           QStringLiteral("The server's reply failed its signature check."),
                                           UserText::Reason("smb.badSignature"));
            }
            co_return response;
        }
    } catch (const OperationCanceledError&) {
        m_broken = true;
        if (token.IsCancellationRequested())
            throw;
        qCInfo(smbLog).noquote() << QStringLiteral("No answer within %1 ms").arg(m_exchangeTimeout.count());
        throw SmbProtocolException(FailureKind::TimedOut,
                                   QStringLiteral("The SMB server did not answer within %1 seconds.")
                                       .arg(std::chrono::duration<double>(m_exchangeTimeout).count()));
    } catch (...) {
        m_broken = true;
        throw;
    }
}

QCoro::Task<Smb2Response> Smb2Session::ExchangeAsync(Smb2Command command, std::uint16_t creditCharge,
                                                     CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    SendRequest(command, creditCharge);
    auto response = co_await ReceiveAsync(token);
    co_return response;
}

QCoro::Task<Smb2Response> Smb2Session::SendAndReceiveAsync(Smb2Command command, QByteArray body,
                                                           CancellationToken token, std::uint16_t creditCharge)
{
    char* dest = PrepareRequest(body.size());
    if (!body.isEmpty())
        std::memcpy(dest, body.data(), static_cast<size_t>(body.size()));
    auto response = co_await ExchangeAsync(command, creditCharge, token);
    co_return response;
}

QByteArray Smb2Session::ExtractOffsetLengthBuffer(QByteArrayView body, qsizetype position)
{
    if (position < 0 || position + 4 > body.size())
        Malformed("security buffer");
    const std::uint32_t offset = Read<quint16>(body, position);
    const std::uint32_t length = Read<quint16>(body, position + 2);
    if (length == 0)
        return {};
    const std::uint32_t start = offset - 64; // below 64 wraps far outside the body
    if (start > static_cast<std::uint64_t>(body.size()) ||
        std::uint64_t(start) + length > static_cast<std::uint64_t>(body.size()))
        Malformed("security buffer");
    return body.sliced(start, length).toByteArray();
}

QByteArray Smb2Session::BuildSessionSetupBody(const QByteArray& token)
{
    QByteArray body(24, '\0');
    char* b = body.data();
    Write<quint16>(b, 0, 25);
    b[3] = 1; // signing enabled
    Write<quint16>(b, 12, 64 + 24);
    Write<quint16>(b, 14, static_cast<quint16>(token.size()));
    return body + token;
}

Smb2Session::NegotiateReply Smb2Session::ParseNegotiateReply(QByteArrayView body)
{
    if (body.size() < 40)
        Malformed("NEGOTIATE");
    return {Read<quint16>(body, 4), Read<quint32>(body, 24), Read<quint32>(body, 32), Read<quint32>(body, 36)};
}

QCoro::Task<> Smb2Session::NegotiateAsync(CancellationToken token)
{
    QByteArray body(40, '\0');
    char* b = body.data();
    Write<quint16>(b, 0, 36);
    Write<quint16>(b, 2, 2);
    Write<quint16>(b, 4, 1);
    Crypto::FillRandom(reinterpret_cast<unsigned char*>(b + 12), 16);
    Write<quint16>(b, 36, Dialect202);
    Write<quint16>(b, 38, Dialect210);
    const auto response = co_await SendAndReceiveAsync(Smb2Command::Negotiate, body, token);
    if (response.Header.Status != NtStatus::Success)
        qCInfo(smbLog).noquote() << QStringLiteral("Negotiation refused: ") + FormatStatus(response.Header.Status);
    if (response.Header.Status == 0xC00000BB) { // STATUS_NOT_SUPPORTED: no dialect in common
        throw SmbProtocolException(
            FailureKind::ProtocolError,
            QStringLiteral("The server supports none of the SMB dialects this client speaks (2.0.2 and 2.1)."),
            UserText::Reason("smb.noCommonDialect"));
    }
    if (response.Header.Status != NtStatus::Success)
        RefusedWith(response.Header.Status, QStringLiteral("SMB2 negotiation failed: "),
                    UserText::Reason("smb.negotiationFailed", {FormatStatus(response.Header.Status)}));
    const NegotiateReply reply = ParseNegotiateReply(response.Body);
    if (reply.Dialect != Dialect202 && reply.Dialect != Dialect210) {
        const QString dialect = QStringLiteral("0x%1").arg(reply.Dialect, 4, 16, QLatin1Char('0'));
        throw SmbProtocolException(FailureKind::ProtocolError,
                                   QStringLiteral("The server chose SMB dialect %1, but this client speaks only SMB "
                                                  "2.0.2 and 2.1 (0x0202, 0x0210).")
                                       .arg(dialect),
                                   UserText::Reason("smb.otherDialect", {dialect}));
    }
    qCDebug(smbLog).noquote() << QStringLiteral("Dialect 0x%1").arg(reply.Dialect, 4, 16, QLatin1Char('0'));
    m_dialect = reply.Dialect;
    m_largeMtu = reply.Dialect == Dialect210 && (reply.Capabilities & CapLargeMtu) != 0;
    m_maxReadSize = std::clamp<std::uint32_t>(reply.MaxReadSize, 4096, 1048576);
    m_maxWriteSize = std::clamp<std::uint32_t>(reply.MaxWriteSize, 4096, 1048576);
}

QCoro::Task<> Smb2Session::LoginAsync(QString user, QString password, QString domain, CancellationToken token)
{
    const QByteArray negotiate = Ntlm::NtlmAuthenticator::BuildNegotiateMessage(Ntlm::SmbNtlmFlags);
    const QByteArray firstBody = BuildSessionSetupBody(negotiate);
    qCDebug(smbLog).noquote() << QStringLiteral("Signing in as \"%1\" (domain \"%2\")").arg(user, domain);
    const auto first = co_await SendAndReceiveAsync(Smb2Command::SessionSetup, firstBody, token);
    if (first.Header.Status != NtStatus::MoreProcessingRequired) {
        RefusedWith(first.Header.Status, QStringLiteral("Session setup failed at the NTLM challenge: "),
                    UserText::Reason("smb.challengeFailed", {FormatStatus(first.Header.Status)}));
    }
    m_sessionId = first.Header.SessionId;
    const QByteArray challengeBytes = ExtractOffsetLengthBuffer(first.Body, 4);
    Ntlm::ChallengeMessage challenge;
    try {
        challenge = Ntlm::NtlmAuthenticator::ParseChallengeMessage(challengeBytes);
    } catch (const Ntlm::NtlmError& e) {
        throw SmbProtocolException(FailureKind::ProtocolError, e.Message(), UserText::Reason("smb.badChallenge"));
    }
    Ntlm::AuthenticationResult auth = Ntlm::NtlmAuthenticator::BuildAuthenticateMessage(
        negotiate, challengeBytes, challenge, user, password, domain, Ntlm::SmbNtlmFlags);
    const QByteArray secondBody = BuildSessionSetupBody(auth.AuthenticateMessage);
    const auto second = co_await SendAndReceiveAsync(Smb2Command::SessionSetup, secondBody, token);
    const std::uint32_t status = second.Header.Status;
    if (status != NtStatus::Success)
        qCInfo(smbLog).noquote() << QStringLiteral("Sign-in as \"%1\" refused: %2").arg(user, FormatStatus(status));
    if (status == NtStatus::NoSuchUser || status == NtStatus::WrongPassword || status == NtStatus::LogonFailure)
        throw SmbProtocolException(FailureKind::LoginRefused,
                                   QStringLiteral("The server rejected the user name or password."));
    if (status != NtStatus::Success)
        RefusedWith(status, QStringLiteral("SMB2 authentication failed: "),
                    UserText::Reason("smb.authenticationFailed", {FormatStatus(status)}));
    if (second.Body.size() < 4)
        Malformed("SESSION_SETUP");
    const std::uint16_t sessionFlags = Read<quint16>(second.Body, 2);
    // Servers sign no guest or null session: there is no shared secret.
    m_guestOrNull = (sessionFlags & (SessionFlagIsGuest | SessionFlagIsNull)) != 0;
    m_mappedToGuest = m_guestOrNull && !user.isEmpty();
    if (m_guestOrNull) {
        qCInfo(smbLog).noquote() << QStringLiteral("Signed in as a guest or anonymously; nothing is signed");
        co_return;
    }
    m_signingKey = auth.SessionKey;
}

QCoro::Task<> Smb2Session::TreeConnectAsync(QString uncPath, CancellationToken token)
{
    const QByteArray path = Ntlm::Utf16Le(uncPath);
    QByteArray body(8, '\0');
    Write<quint16>(body.data(), 0, 9);
    Write<quint16>(body.data(), 4, 64 + 8);
    Write<quint16>(body.data(), 6, static_cast<quint16>(path.size()));
    body += path;
    const auto response = co_await SendAndReceiveAsync(Smb2Command::TreeConnect, body, token);
    const std::uint32_t status = response.Header.Status;
    if (status != NtStatus::Success)
        qCInfo(smbLog).noquote() << QStringLiteral("Share %1 refused: %2").arg(uncPath, FormatStatus(status));
    if (status == NtStatus::AccessDenied)
        throw SmbProtocolException(FailureKind::AccessDenied, QStringLiteral("Access to the share was denied."));
    if (status == NtStatus::BadNetworkName)
        throw SmbProtocolException(FailureKind::NotFound, QStringLiteral("The share was not found on the server."));
    if (status != NtStatus::Success)
        RefusedWith(status, QStringLiteral("The share connection failed with: "),
                    UserText::Reason("smb.shareFailed", {FormatStatus(status)}));
    m_treeId = response.Header.TreeId;
}

QCoro::Task<> Smb2Session::DisposeAsync()
{
    if (m_disposed)
        co_return;
    m_disposed = true;
    // A connection whose message stream broke (time-out, reset, garbage) has
    // nothing left to say politely; only close it.
    if (!m_broken) {
        try {
            const QByteArray body("\x04\0\0\0", 4);
            if (m_treeId != 0) {
                CancellationTokenSource bound(DisposeTimeout);
                const CancellationToken boundToken = bound.Token();
                const auto r = co_await SendAndReceiveAsync(Smb2Command::TreeDisconnect, body, boundToken);
                Q_UNUSED(r);
            }
            if (m_sessionId != 0) {
                CancellationTokenSource bound(DisposeTimeout);
                const CancellationToken boundToken = bound.Token();
                const auto r = co_await SendAndReceiveAsync(Smb2Command::Logoff, body, boundToken);
                Q_UNUSED(r);
            }
        } catch (const SmbIoError&) {
        } catch (const SmbProtocolException&) {
        } catch (const OperationCanceledError&) {
        }
    }
    m_socket->abort();
}

// --- file operations ---

namespace {

// A path relative to the share as SMB names it: backslashes, no leading one.
QString SharePath(const QString& path)
{
    QString name = path;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (name.startsWith(QLatin1Char('\\')))
        name.remove(0, 1);
    return name;
}

QByteArray CreateBody(const QString& path, std::uint32_t access, std::uint32_t disposition, std::uint32_t options)
{
    const QByteArray nameBytes = Ntlm::Utf16Le(SharePath(path));
    const qsizetype n = nameBytes.size();
    QByteArray body(n > 0 ? 56 + n : 57, '\0');
    char* b = body.data();
    Write<quint16>(b, 0, 57);
    Write<quint32>(b, 4, 2);
    Write<quint32>(b, 24, access);
    Write<quint32>(b, 32, 7);
    Write<quint32>(b, 36, disposition);
    Write<quint32>(b, 40, options);
    Write<quint16>(b, 44, static_cast<quint16>(n > 0 ? 64 + 56 : 0));
    Write<quint16>(b, 46, static_cast<quint16>(n));
    if (n > 0)
        std::memcpy(b + 56, nameBytes.constData(), static_cast<size_t>(n));
    return body;
}

// Access rights, dispositions and options of CREATE (MS-SMB2 2.2.13).
constexpr std::uint32_t AccessDelete = 0x00010000;
constexpr std::uint32_t AccessReadAttributes = 0x00000080;
constexpr std::uint32_t AccessSynchronize = 0x00100000;
constexpr std::uint32_t AccessGenericWrite = 0x40000000;
constexpr std::uint32_t DispositionOpen = 1;
constexpr std::uint32_t DispositionCreate = 2;
constexpr std::uint32_t OptionNonDirectory = 0x40;
constexpr std::uint32_t OptionSynchronousIo = 0x20;
constexpr std::uint32_t OptionDeleteOnClose = 0x1000;
constexpr std::uint32_t AttributeDirectory = 0x10;

} // namespace

QByteArray Smb2Session::BuildCreateBody(const QString& path, bool directory, bool write)
{
    std::uint32_t access = 0x80100000, disposition = 1, options = 0x60;
    if (directory) {
        access = 0x00100001;
        options = 0x21;
    } else if (write) {
        access = 0x40100000;
        disposition = 5;
    }
    return CreateBody(path, access, disposition, options);
}

QByteArray Smb2Session::BuildCreateBody(const QString& path, SmbOpenKind kind)
{
    switch (kind) {
    case SmbOpenKind::NewRenamable:
        return CreateBody(path, AccessGenericWrite | AccessDelete | AccessSynchronize, DispositionCreate,
                          OptionNonDirectory | OptionSynchronousIo);
    case SmbOpenKind::DeleteOnClose:
        return CreateBody(path, AccessDelete | AccessReadAttributes | AccessSynchronize, DispositionOpen,
                          OptionNonDirectory | OptionDeleteOnClose);
    case SmbOpenKind::Attributes:
        break;
    }
    return CreateBody(path, AccessReadAttributes | AccessSynchronize, DispositionOpen, 0);
}

QByteArray Smb2Session::BuildRenameBody(const QByteArray& fileId, const QString& path, bool replace)
{
    // SET_INFO (MS-SMB2 2.2.39) carrying FileRenameInformation (MS-FSCC
    // 2.4.42.2): ReplaceIfExists, 7 reserved, RootDirectory 0, length, name.
    const QByteArray nameBytes = Ntlm::Utf16Le(SharePath(path));
    const qsizetype info = 20 + nameBytes.size();
    QByteArray body(32 + info, '\0');
    char* b = body.data();
    Write<quint16>(b, 0, 33);
    b[2] = 1;  // SMB2_0_INFO_FILE
    b[3] = 10; // FileRenameInformation
    Write<quint32>(b, 4, static_cast<quint32>(info));
    Write<quint16>(b, 8, static_cast<quint16>(64 + 32));
    std::memcpy(b + 16, fileId.constData(), 16);
    b[32] = replace ? 1 : 0;
    Write<quint32>(b, 32 + 16, static_cast<quint32>(nameBytes.size()));
    std::memcpy(b + 32 + 20, nameBytes.constData(), static_cast<size_t>(nameBytes.size()));
    return body;
}

SmbOpenFile Smb2Session::ParseCreateReply(QByteArrayView body)
{
    if (body.size() < 80)
        Malformed("CREATE");
    return {body.sliced(64, 16).toByteArray(), Read<qint64>(body, 48)};
}

QCoro::Task<SmbOpenFile> Smb2Session::CreateAsync(QString path, bool directory, bool write, CancellationToken token)
{
    const QByteArray body = BuildCreateBody(path, directory, write);
    const auto response = co_await SendAndReceiveAsync(Smb2Command::Create, body, token);
    if (response.Header.Status != NtStatus::Success)
        ThrowCreateFailure(path, response.Header.Status);
    co_return ParseCreateReply(response.Body);
}

QString Smb2Session::CreateFailureText(const QString& path, std::uint32_t status)
{
    switch (status) {
    case NtStatus::AccessDenied:
        return QStringLiteral("Access denied.");
    case NtStatus::ObjectNameNotFound:
    case NtStatus::ObjectPathNotFound:
        return QStringLiteral("The path '%1' was not found.").arg(path);
    case NtStatus::ObjectNameCollision:
        return QStringLiteral("The path '%1' already exists.").arg(path);
    default:
        return QStringLiteral("Could not open '%1' (status %2)").arg(path, FormatStatus(status));
    }
}

UserText Smb2Session::CreateFailureReason(const QString& path, std::uint32_t status)
{
    switch (status) {
    case NtStatus::AccessDenied:
        return UserText::Reason("smb.accessDenied");
    case NtStatus::ObjectNameNotFound:
    case NtStatus::ObjectPathNotFound:
        return UserText::Reason("smb.pathNotFound", {path});
    case NtStatus::ObjectNameCollision:
        return UserText::Reason("smb.pathExists", {path});
    default:
        return UserText::Reason("smb.openFailed", {path, FormatStatus(status)});
    }
}

void Smb2Session::ThrowCreateFailure(const QString& path, std::uint32_t status)
{
    throw SmbProtocolException(KindOfNtStatus(status), CreateFailureText(path, status),
                               CreateFailureReason(path, status));
}

QCoro::Task<SmbCreateOutcome> Smb2Session::TryCreateAsync(QString path, SmbOpenKind kind, CancellationToken token)
{
    const QByteArray body = BuildCreateBody(path, kind);
    const auto response = co_await SendAndReceiveAsync(Smb2Command::Create, body, token);
    SmbCreateOutcome outcome;
    outcome.Status = response.Header.Status;
    if (outcome.Status == NtStatus::Success) {
        outcome.File = ParseCreateReply(response.Body);
        outcome.IsDirectory = (Read<quint32>(response.Body, 56) & AttributeDirectory) != 0;
        // A FILETIME: 100-nanosecond steps since 1601.
        constexpr qint64 FileTimeAtUnixEpoch = 116444736000000000;
        const qint64 written = Read<qint64>(response.Body, 24);
        if (written > FileTimeAtUnixEpoch) {
            outcome.LastWritten = QDateTime::fromMSecsSinceEpoch((written - FileTimeAtUnixEpoch) / 10000, Qt::UTC);
        }
    }
    co_return outcome;
}

QCoro::Task<std::uint32_t> Smb2Session::RenameAsync(QByteArray fileId, QString path, bool replace,
                                                    CancellationToken token)
{
    const QByteArray body = BuildRenameBody(fileId, path, replace);
    const auto response = co_await SendAndReceiveAsync(Smb2Command::SetInfo, body, token);
    co_return response.Header.Status;
}

QList<SmbDirectoryEntry> Smb2Session::ParseDirectoryEntries(QByteArrayView body)
{
    if (body.size() < 8)
        Malformed("QUERY_DIRECTORY");
    const std::uint16_t outputOffset = Read<quint16>(body, 2);
    const std::uint32_t outputLength = Read<quint32>(body, 4);
    if (outputLength == 0)
        return {};
    if (outputOffset < 64)
        Malformed("QUERY_DIRECTORY");
    qint64 e = outputOffset - 64;
    const qint64 end = std::min<qint64>(e + outputLength, body.size());
    QList<SmbDirectoryEntry> entries;
    while (e + 94 <= end) {
        const std::uint32_t next = Read<quint32>(body, e);
        const qint64 endOfFile = Read<qint64>(body, e + 40);
        const std::uint32_t attributes = Read<quint32>(body, e + 56);
        const std::uint32_t nameLength = Read<quint32>(body, e + 60);
        if (e + 94 + qint64(nameLength) > body.size())
            break;
        const QString name = FromUtf16Le(body.sliced(e + 94, nameLength));
        if (name != QLatin1String(".") && name != QLatin1String("..")) {
            const bool isDirectory = (attributes & 0x10) != 0;
            entries.append({name, isDirectory, isDirectory ? std::nullopt : std::optional<std::int64_t>(endOfFile)});
        }
        if (next == 0)
            break;
        e += next;
    }
    return entries;
}

QCoro::Task<QList<SmbDirectoryEntry>> Smb2Session::QueryDirectoryAsync(QByteArray fileId, CancellationToken token)
{
    const QByteArray pattern = Ntlm::Utf16Le(QStringLiteral("*"));
    QByteArray body(32, '\0');
    char* b = body.data();
    Write<quint16>(b, 0, 33);
    b[2] = 3; // FileBothDirectoryInformation
    std::memcpy(b + 8, fileId.constData(), 16);
    Write<quint16>(b, 24, 64 + 32);
    Write<quint16>(b, 26, static_cast<quint16>(pattern.size()));
    Write<quint32>(b, 28, 65536);
    body += pattern;

    // One reply holds what fits into 64 KiB (some 500 names); ask on until the
    // server says there is nothing more.
    QList<SmbDirectoryEntry> entries;
    for (bool first = true;; first = false) {
        body[3] = first ? 1 : 0; // SMB2_RESTART_SCANS on the first request only
        const auto response = co_await SendAndReceiveAsync(Smb2Command::QueryDirectory, body, token);
        if (response.Header.Status == NtStatus::NoMoreFiles)
            break;
        if (response.Header.Status != NtStatus::Success)
            RefusedWith(response.Header.Status, QStringLiteral("Listing of the directory failed: "),
                        UserText::Reason("smb.listFailed", {FormatStatus(response.Header.Status)}));
        // A successful page with nothing on it: some servers end that way
        // rather than with STATUS_NO_MORE_FILES, and asking again would not
        // end. (A page of only "." and ".." is not empty.)
        if (response.Body.size() >= 8 && Read<quint32>(response.Body, 4) == 0)
            break;
        const QList<SmbDirectoryEntry> page = ParseDirectoryEntries(response.Body);
        entries += page;
        if (entries.size() > MaxListedEntries)
            throw SmbProtocolException(
                FailureKind::HostError,
                QStringLiteral("The directory lists more than %1 entries.").arg(MaxListedEntries),
                UserText::Reason("files.tooManyEntries", {QString::number(MaxListedEntries)}));
    }
    co_return entries;
}

// Replies still on their way would answer whatever is sent next: a pipelined
// transfer that stops early (a refusal, a cancel, a sink or source that
// raised) leaves the connection out of step, and the teardown only closes it.
struct Smb2Session::OutOfStepIfCut {
    Smb2Session& Session;
    const std::deque<InFlight>& Pending;
    ~OutOfStepIfCut()
    {
        if (!Pending.empty())
            Session.m_broken = true;
    }
};

// The request a reply answers, out of those in flight.
InFlight Smb2Session::TakeAnswered(std::deque<InFlight>& inFlight, std::uint64_t messageId)
{
    const auto match = std::find_if(inFlight.begin(), inFlight.end(),
                                    [messageId](const InFlight& r) { return r.MessageId == messageId; });
    if (match == inFlight.end()) {
        m_broken = true;
        throw SmbProtocolException(FailureKind::ProtocolError,
                                   QStringLiteral("The server answered a request that was not asked."),
                                   UserText::Reason("smb.unaskedReply"));
    }
    const InFlight request = *match;
    inFlight.erase(match);
    return request;
}

std::uint32_t Smb2Session::ChunkSize(std::uint32_t negotiated) const
{
    // Without the large-MTU capability (and always in 2.0.2) a request moves at
    // most 64 KiB; with it, one credit per 64 KiB is charged.
    return m_largeMtu ? negotiated : std::min<std::uint32_t>(negotiated, CreditUnit);
}

std::uint16_t Smb2Session::ChargeOf(std::uint32_t bytes) const { return m_largeMtu ? ChargeFor(bytes) : 1; }

QByteArrayView Smb2Session::ParseReadReply(QByteArrayView body)
{
    if (body.size() < 8)
        Malformed("READ");
    const std::uint8_t dataOffset = static_cast<std::uint8_t>(body[2]);
    const std::uint32_t dataLength = Read<quint32>(body, 4);
    if (dataLength == 0)
        return {};
    if (dataOffset < 64 || qint64(dataOffset - 64) + dataLength > body.size())
        Malformed("READ");
    return body.sliced(dataOffset - 64, dataLength);
}

void Smb2Session::PrepareRead(const QByteArray& fileId, std::int64_t offset, std::uint32_t length)
{
    char* b = PrepareRequest(49);
    std::memset(b, 0, 49);
    Write<quint16>(b, 0, 49);
    Write<quint32>(b, 4, length);
    Write<quint64>(b, 8, static_cast<quint64>(offset));
    std::memcpy(b + 16, fileId.constData(), 16);
}

QCoro::Task<std::int64_t> Smb2Session::ReadFileAsync(QByteArray fileId, std::int64_t size, SmbSink sink,
                                                     SmbProgress progress, CancellationToken token)
{
    const std::uint32_t chunk = ChunkSize(m_maxReadSize);
    const auto report = [&progress, size](std::int64_t done) {
        if (progress)
            progress(size > 0 ? std::min(1.0, double(done) / double(size)) : 0.0);
    };

    if (size <= 0) {
        // Unknown length: one READ at a time until the server's end or a short reply.
        std::int64_t offset = 0;
        for (;;) {
            PrepareRead(fileId, offset, chunk);
            const auto response = co_await ExchangeAsync(Smb2Command::Read, ChargeOf(chunk), token);
            if (response.Header.Status == NtStatus::EndOfFile)
                break;
            if (response.Header.Status != NtStatus::Success)
                RefusedWith(response.Header.Status, QStringLiteral("Reading error: "),
                            UserText::Reason("smb.readFailed", {FormatStatus(response.Header.Status)}));
            const QByteArrayView data = ParseReadReply(response.Body);
            if (data.isEmpty())
                break;
            sink(data);
            offset += data.size();
            report(offset);
            if (data.size() < qsizetype(chunk))
                break;
        }
        co_return offset;
    }

    // Known length: several READs in flight, so the server reads and signs the
    // next piece while this side checks and stores the last one. Pieces are
    // handed on in file order; one that overtakes another waits in a copy.
    std::deque<InFlight> inFlight;
    const OutOfStepIfCut outOfStep{*this, inFlight};
    std::map<std::int64_t, QByteArray> early;
    std::int64_t nextOffset = 0;
    std::int64_t delivered = 0;
    bool ended = false;
    while (inFlight.size() > 0 || (!ended && nextOffset < size)) {
        while (!ended && nextOffset < size && inFlight.size() < PipelineDepth) {
            auto length = static_cast<std::uint32_t>(std::min<std::int64_t>(chunk, size - nextOffset));
            if (ChargeOf(length) > m_credits) {
                if (!inFlight.empty())
                    break; // wait for replies to bring credits
                length = std::min<std::uint32_t>(length, std::max<std::uint32_t>(m_credits, 1) * CreditUnit);
            }
            token.ThrowIfCancellationRequested();
            PrepareRead(fileId, nextOffset, length);
            const std::uint64_t id = SendRequest(Smb2Command::Read, ChargeOf(length));
            inFlight.push_back({id, nextOffset, length});
            nextOffset += length;
        }
        const auto response = co_await ReceiveAsync(token);
        const InFlight request = TakeAnswered(inFlight, response.Header.MessageId);
        if (ended)
            continue; // draining replies after the end
        if (response.Header.Status == NtStatus::EndOfFile) {
            ended = true;
            continue;
        }
        if (response.Header.Status != NtStatus::Success) {
            RefusedWith(response.Header.Status, QStringLiteral("Reading error: "),
                        UserText::Reason("smb.readFailed", {FormatStatus(response.Header.Status)}));
        }
        const QByteArrayView data = ParseReadReply(response.Body);
        if (data.isEmpty()) {
            ended = true;
            continue;
        }
        if (data.size() < qsizetype(request.Length)) {
            // A short piece is not the end of a file whose size is known (only
            // STATUS_END_OF_FILE is): ask for the rest of it, or a download
            // would come back cut short and called complete.
            const std::int64_t restOffset = request.Offset + data.size();
            const auto restLength = request.Length - static_cast<std::uint32_t>(data.size());
            PrepareRead(fileId, restOffset, restLength);
            const std::uint64_t id = SendRequest(Smb2Command::Read, ChargeOf(restLength));
            inFlight.push_back({id, restOffset, restLength});
        }
        if (request.Offset != delivered) {
            early.emplace(request.Offset, data.toByteArray());
            continue;
        }
        sink(data);
        delivered += data.size();
        report(delivered);
        for (auto next = early.find(delivered); next != early.end(); next = early.find(delivered)) {
            const QByteArray piece = std::move(next->second);
            early.erase(next);
            sink(piece);
            delivered += piece.size();
            report(delivered);
        }
        if (delivered >= size)
            ended = ended || nextOffset >= size;
    }
    co_return delivered;
}

QCoro::Task<QByteArray> Smb2Session::ReadFileAsync(QByteArray fileId, std::int64_t size, SmbProgress progress,
                                                   CancellationToken token)
{
    QByteArray data;
    if (size > 0)
        data.reserve(size);
    SmbSink sink = [&data](QByteArrayView piece) { data.append(piece); };
    const std::int64_t read =
        co_await ReadFileAsync(std::move(fileId), size, std::move(sink), std::move(progress), token);
    Q_UNUSED(read);
    co_return data;
}

QCoro::Task<std::int64_t> Smb2Session::WriteFileAsync(QByteArray fileId, SmbSource source, SmbProgress progress,
                                                      CancellationToken token)
{
    const std::uint32_t limit = ChunkSize(m_maxWriteSize);
    std::deque<InFlight> inFlight;
    const OutOfStepIfCut outOfStep{*this, inFlight};
    std::int64_t sent = 0;
    std::int64_t confirmed = 0;
    bool first = true; // empty data still gets its one WRITE of length 0
    while (!inFlight.empty() || first || sent < source.Size) {
        while ((first || sent < source.Size) && inFlight.size() < PipelineDepth) {
            auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(limit, source.Size - sent));
            if (ChargeOf(n) > m_credits) {
                if (!inFlight.empty())
                    break;
                n = std::min<std::uint32_t>(n, std::max<std::uint32_t>(m_credits, 1) * CreditUnit);
            }
            token.ThrowIfCancellationRequested();
            char* b = PrepareRequest(48 + qsizetype(n));
            std::memset(b, 0, 48);
            Write<quint16>(b, 0, 49);
            Write<quint16>(b, 2, 64 + 48);
            Write<quint32>(b, 4, n);
            Write<quint64>(b, 8, static_cast<quint64>(sent));
            std::memcpy(b + 16, fileId.constData(), 16);
            // The source fills the request buffer directly.
            for (qsizetype filled = 0; filled < qsizetype(n);) {
                const qsizetype got = source.Read(b + 48 + filled, qsizetype(n) - filled);
                if (got <= 0) {
                    const QString done = QString::number(sent + filled);
                    const QString size = QString::number(source.Size);
                    throw SmbIoError(FailureKind::Failed,
                                     QStringLiteral("The data to upload ended after %1 of %2 bytes.").arg(done, size),
                                     UserText::Reason("files.sourceEnded", {done, size}));
                }
                filled += got;
            }
            const std::uint64_t id = SendRequest(Smb2Command::Write, ChargeOf(n));
            inFlight.push_back({id, sent, n});
            sent += n;
            first = false;
        }
        const auto response = co_await ReceiveAsync(token);
        const InFlight request = TakeAnswered(inFlight, response.Header.MessageId);
        if (response.Header.Status != NtStatus::Success) {
            RefusedWith(response.Header.Status, QStringLiteral("Writing failed: "),
                        UserText::Reason("smb.writeFailed", {FormatStatus(response.Header.Status)}));
        }
        if (response.Body.size() < 8)
            Malformed("WRITE");
        const std::uint32_t count = Read<quint32>(response.Body, 4);
        if (count != request.Length) {
            const QStringList numbers{QString::number(count), QString::number(request.Length),
                                      QString::number(request.Offset)};
            throw SmbProtocolException(
                FailureKind::ProtocolError,
                QStringLiteral("The server wrote %1 of %2 bytes at offset %3.").arg(numbers[0], numbers[1], numbers[2]),
                UserText::Reason("smb.shortWrite", {numbers[0], numbers[1], numbers[2]}));
        }
        confirmed += count;
        if (progress)
            progress(source.Size > 0 ? double(confirmed) / double(source.Size) : 1.0);
    }
    co_return confirmed;
}

SmbSource SmbSource::FromBytes(QByteArray data)
{
    const qsizetype size = data.size();
    return {size, [data = std::move(data), position = qsizetype(0)](char* dest, qsizetype max) mutable {
                const qsizetype n = std::min(max, data.size() - position);
                std::memcpy(dest, data.constData() + position, static_cast<size_t>(n));
                position += n;
                return n;
            }};
}

QCoro::Task<> Smb2Session::WriteFileAsync(QByteArray fileId, QByteArray data, SmbProgress progress,
                                          CancellationToken token)
{
    SmbSource source = SmbSource::FromBytes(std::move(data));
    const std::int64_t written =
        co_await WriteFileAsync(std::move(fileId), std::move(source), std::move(progress), token);
    Q_UNUSED(written);
}

QCoro::Task<> Smb2Session::CloseAsync(QByteArray fileId, CancellationToken token)
{
    QByteArray body(24, '\0');
    Write<quint16>(body.data(), 0, 24);
    std::memcpy(body.data() + 8, fileId.constData(), 16);
    const auto response = co_await SendAndReceiveAsync(Smb2Command::Close, body, token);
    Q_UNUSED(response);
}

} // namespace Tollgard::Core::Smb
