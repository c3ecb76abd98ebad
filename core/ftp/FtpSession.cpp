#include "core/ftp/FtpSession.h"

#include "core/common/PinMismatchMessage.h"
#include "core/ftp/FtpLog.h"
#include "core/http/TlsFailure.h"

#include <QBuffer>
#include <QStringConverter>
#include <QStringDecoder>

#include <algorithm>

namespace Tollgard::Core::Ftp {

namespace {

constexpr auto Idle = FtpLimits::IdleTimeout;

std::unique_ptr<QSslSocket> MakeSocket()
{
    auto socket = std::make_unique<QSslSocket>();
    // Commands and small replies go out at once.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return socket;
}

// TLS settings for a connection under the pin: sessions are kept, so data
// connections can resume the control connection's session (servers such as
// vsftpd refuse data connections that do not, to tie them to the login).
void AttachTls(QSslSocket& socket, const Tls::TlsPinCheck& pin, const QString& host, const QByteArray& sessionTicket)
{
    pin.Attach(&socket);
    QSslConfiguration configuration = socket.sslConfiguration();
    configuration.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    configuration.setSessionTicket(sessionTicket);
    socket.setSslConfiguration(configuration);
    socket.setPeerVerifyName(host);
}

// Waits until the handshake the caller started is over. The pin's own gates
// run inside the socket's signals; a refusal ends the connection.
QCoro::Task<> AwaitHandshakeAsync(QSslSocket& socket, SocketWatcher& watcher, Tls::TlsPinCheck pin,
                                  Async::CancellationToken token)
{
    while (true) {
        // The pin's gate at `encrypted` may have ended a completed handshake.
        if (const std::optional<QString> presented = pin.ObservedMismatch()) {
            const QString pinned = pin.Pin().value_or(QString());
            throw FtpCertificateMismatchError(PinMismatchMessage(pinned, *presented),
                                              PinMismatchStatement(pinned, *presented));
        }
        if (watcher.SawEncrypted()) {
            co_return;
        }
        if (socket.state() != QAbstractSocket::ConnectedState ||
            socket.error() == QAbstractSocket::SslHandshakeFailedError) {
            // Qt's own words (often OpenSSL's) name what went wrong; they
            // stay as they came, behind our sentence.
            const QString library =
                socket.error() == QAbstractSocket::UnknownSocketError ? QString() : socket.errorString();
            if (library.isEmpty()) {
                throw FtpTlsError(FailureKind::ProtocolError,
                                  QStringLiteral("The TLS handshake with the FTP server failed."),
                                  UserText::Reason("ftp.tlsHandshakeFailed"));
            }
            // A failed handshake is told as every TLS client here tells it
            // (not TLS, nothing in common), by OpenSSL's code.
            if (socket.error() == QAbstractSocket::SslHandshakeFailedError) {
                const Core::Failure failure = Http::TlsFailureOfHandshakeMessage(library);
                throw FtpTlsError(failure.Kind, library, *failure.Statement);
            }
            throw FtpTlsError(FailureKind::ProtocolError, library,
                              UserText::Reason("ftp.tlsHandshakeFailedBecause", {library}));
        }
        co_await watcher.WaitAsync(token, Idle);
    }
}

QCoro::Task<> AwaitConnectedAsync(QAbstractSocket& socket, SocketWatcher& watcher, Async::CancellationToken token)
{
    while (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            throw FtpConnectionError(KindOfSocketError(socket.error()), socket.errorString());
        }
        co_await watcher.WaitAsync(token, Idle);
    }
}

void CheckPort(int port)
{
    if (port < 1 || port > 65535) {
        throw FtpConnectionError(FailureKind::InvalidInput,
                                 UserText::Of("files.portOutOfRange", {QString::number(port)}));
    }
}

// A connection that ended with an error other than the peer's ordinary close.
void ThrowIfBroken(const QAbstractSocket& socket)
{
    const auto error = socket.error();
    if (error != QAbstractSocket::UnknownSocketError && error != QAbstractSocket::RemoteHostClosedError) {
        throw FtpConnectionError(KindOfSocketError(error), socket.errorString());
    }
}

// The server has sent everything: it closed the connection, or (with TLS)
// sent its close notice, after which Qt keeps the socket open until we close
// our side.
bool PeerFinished(const QAbstractSocket& socket)
{
    return socket.state() != QAbstractSocket::ConnectedState ||
           socket.error() == QAbstractSocket::RemoteHostClosedError;
}

qsizetype FirstLineEnd(const QByteArray& bytes)
{
    const auto* begin = bytes.constBegin();
    const auto* found = std::find_if(begin, bytes.constEnd(), [](char c) { return c == '\r' || c == '\n'; });
    return found == bytes.constEnd() ? -1 : found - begin;
}

// 530 is "not logged in": the user name or password was refused. Anything
// else (too many connections, a server fault) is the server's own error.
FailureKind LoginKind(const FtpReply& reply)
{
    return reply.Code == 530 ? FailureKind::LoginRefused : FailureKind::HostError;
}

} // namespace

// ---- control channel ------------------------------------------------------

FtpControlChannel::FtpControlChannel()
    : m_socket(MakeSocket()), m_watcher(std::make_unique<SocketWatcher>(m_socket.get()))
{
}

FtpControlChannel::~FtpControlChannel()
{
    m_watcher.reset();
    if (m_socket) {
        m_socket->abort();
    }
}

QCoro::Task<> FtpControlChannel::ConnectAsync(QString host, int port, Async::CancellationToken token)
{
    CheckPort(port);
    token.ThrowIfCancellationRequested();
    m_socket->connectToHost(host, static_cast<quint16>(port));
    co_await AwaitConnectedAsync(*m_socket, *m_watcher, token);
}

QCoro::Task<> FtpControlChannel::WaitAsync(Async::CancellationToken token)
{
    co_await m_watcher->WaitAsync(std::move(token), Idle);
}

void FtpControlChannel::SendCommand(const QString& command)
{
    if (HasLineBreakOrNul(command)) {
        throw FtpProtocolException(FailureKind::InvalidInput, UserText::Of("ftp.commandLineBreak"));
    }
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        throw FtpConnectionError(FailureKind::ConnectionLost, QStringLiteral("The FTP control connection is closed."));
    }
    const QByteArray line = command.toUtf8() + "\r\n";
    if (m_socket->write(line) != line.size()) {
        throw FtpConnectionError(KindOfSocketError(m_socket->error()), m_socket->errorString());
    }
    m_socket->flush();
}

QCoro::Task<QString> FtpControlChannel::ReadLineAsync(Async::CancellationToken token, const QString& lastLine)
{
    while (true) {
        const qsizetype end = FirstLineEnd(m_pending);
        if (end >= 0) {
            if (end > FtpLimits::MaxLineBytes) {
                break;
            }
            const QByteArray line = m_pending.left(end);
            const bool crlf = m_pending.at(end) == '\r' && end + 1 < m_pending.size() && m_pending.at(end + 1) == '\n';
            m_pending.remove(0, end + (crlf ? 2 : 1));
            co_return QString::fromUtf8(line);
        }
        if (m_pending.size() > FtpLimits::MaxLineBytes) {
            break;
        }
        if (m_socket->bytesAvailable() > 0) {
            m_pending += m_socket->read(FtpLimits::MaxLineBytes + 1);
            continue;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            throw FtpProtocolException(FailureKind::ConnectionLost,
                                       QStringLiteral("The server closed the connection before its reply was "
                                                      "complete (last line received: \"") +
                                           lastLine + QStringLiteral("\")."),
                                       UserText::Reason("ftp.closedInReply", {lastLine}));
        }
        co_await m_watcher->WaitAsync(token, Idle);
    }
    const QString limit = QString::number(FtpLimits::MaxLineBytes);
    throw FtpProtocolException(FailureKind::ProtocolError,
                               QStringLiteral("The server sent a reply line longer than %1 bytes.").arg(limit),
                               UserText::Reason("ftp.replyLineTooLong", {limit}));
}

QCoro::Task<FtpReply> FtpControlChannel::ReadReplyAsync(Async::CancellationToken token)
{
    FtpReplyAssembler assembler;
    while (true) {
        const QString line = co_await ReadLineAsync(token, assembler.LastLine());
        if (std::optional<FtpReply> reply = assembler.AddLine(line)) {
            co_return *reply;
        }
    }
}

void FtpControlChannel::RefuseEarlyBytes()
{
    // Whatever arrived before the handshake was not protected by it and must
    // not be read as if it had been (a man in the middle could queue replies).
    if (!m_pending.isEmpty() || m_socket->bytesAvailable() > 0) {
        throw FtpProtocolException(FailureKind::ProtocolError,
                                   QStringLiteral("The server sent more than its reply before the TLS handshake."),
                                   UserText::Reason("ftp.bytesBeforeTls"));
    }
}

QCoro::Task<QSslCertificate> FtpControlChannel::StartTlsCapturingAsync(QString host, Async::CancellationToken token)
{
    RefuseEarlyBytes();
    QSslCertificate captured;
    QObject scope; // ends the connections below with this frame
    QObject::connect(m_socket.get(), &QSslSocket::sslErrors, &scope, [this, &captured](const QList<QSslError>&) {
        captured = m_socket->peerCertificate();
        m_socket->ignoreSslErrors();
    });
    // A certificate that validates is seen only here.
    QObject::connect(m_socket.get(), &QSslSocket::encrypted, &scope,
                     [this, &captured] { captured = m_socket->peerCertificate(); });
    m_socket->setPeerVerifyName(host);
    m_socket->startClientEncryption();
    const Tls::TlsPinCheck anyCertificate(std::nullopt);
    co_await AwaitHandshakeAsync(*m_socket, *m_watcher, anyCertificate, token);
    co_return captured;
}

QCoro::Task<> FtpControlChannel::StartTlsAsync(QString host, Tls::TlsPinCheck pin, Async::CancellationToken token)
{
    RefuseEarlyBytes();
    AttachTls(*m_socket, pin, host, {});
    m_socket->startClientEncryption();
    co_await AwaitHandshakeAsync(*m_socket, *m_watcher, pin, token);
}

void FtpControlChannel::Close()
{
    m_socket->flush();
    m_socket->abort();
}

// ---- data connection ------------------------------------------------------

FtpDataConnection::FtpDataConnection()
    : m_socket(MakeSocket()), m_watcher(std::make_unique<SocketWatcher>(m_socket.get()))
{
    // Bounds what arrives faster than the sink takes it.
    m_socket->setReadBufferSize(4 * FtpLimits::BlockSize);
}

FtpDataConnection::~FtpDataConnection()
{
    m_watcher.reset();
    m_socket->abort();
}

QCoro::Task<> FtpDataConnection::WaitAsync(Async::CancellationToken token)
{
    co_await m_watcher->WaitAsync(std::move(token), Idle);
}

void FtpDataConnection::Close() { m_socket->abort(); }

QCoro::Task<QStringList> FtpDataConnection::ReadAllLinesAsync(Async::CancellationToken token)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    co_await ReceiveAsync(buffer, std::nullopt, {}, token, FtpLimits::MaxListingBytes);
    const QByteArray bytes = buffer.data();
    const auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i <= length; ++i) {
        if (i == length || text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) {
            if (i > start) {
                if (i - start > FtpLimits::MaxLineBytes) {
                    const QString limit = QString::number(FtpLimits::MaxLineBytes);
                    throw FtpProtocolException(
                        FailureKind::ProtocolError,
                        QStringLiteral("The directory listing has a line longer than %1 characters.").arg(limit),
                        UserText::Reason("ftp.listingLineTooLong", {limit}));
                }
                lines.append(text.mid(start, i - start));
            }
            start = i + 1;
        }
    }
    co_return lines;
}

QCoro::Task<> FtpDataConnection::ReceiveAsync(QIODevice& sink, std::optional<int64_t> expectedSize,
                                              TransferProgress progress, Async::CancellationToken token,
                                              std::optional<int64_t> limit)
{
    QByteArray block(FtpLimits::BlockSize, Qt::Uninitialized);
    int64_t received = 0;
    const bool reports = progress && expectedSize && *expectedSize > 0;
    while (true) {
        if (m_socket->bytesAvailable() > 0) {
            const qint64 count = m_socket->read(block.data(), FtpLimits::BlockSize);
            if (count < 0) {
                throw FtpConnectionError(KindOfSocketError(m_socket->error()), m_socket->errorString());
            }
            if (sink.write(block.constData(), count) != count) {
                throw FtpConnectionError(FailureKind::Failed,
                                         QStringLiteral("The downloaded data cannot be written: ") + sink.errorString(),
                                         UserText::Reason("files.cannotWriteDownload", {sink.errorString()}));
            }
            received += count;
            if (limit && received > *limit) {
                const QString mebibytes = QString::number(*limit / (1024 * 1024));
                throw FtpProtocolException(
                    FailureKind::ProtocolError,
                    QStringLiteral("The server sent more than the %1 MiB a listing may hold.").arg(mebibytes),
                    UserText::Reason("ftp.listingTooLarge", {mebibytes}));
            }
            if (reports) {
                progress(static_cast<double>(received) / static_cast<double>(*expectedSize));
            }
            continue;
        }
        if (PeerFinished(*m_socket)) {
            ThrowIfBroken(*m_socket);
            break;
        }
        co_await WaitAsync(token);
    }
    co_await FinishAsync(token);
}

QCoro::Task<> FtpDataConnection::SendAsync(QIODevice& source, std::optional<int64_t> total, TransferProgress progress,
                                           Async::CancellationToken token)
{
    auto pending = [this] { return m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite(); };
    auto waitUntilPendingAtMost = [this, &pending](qint64 limit, Async::CancellationToken t) -> QCoro::Task<> {
        while (pending() > limit) {
            if (PeerFinished(*m_socket)) {
                ThrowIfBroken(*m_socket);
                throw FtpConnectionError(FailureKind::ConnectionLost,
                                         QStringLiteral("The server closed the data connection during the upload."));
            }
            co_await WaitAsync(t);
        }
    };

    QByteArray block(FtpLimits::BlockSize, Qt::Uninitialized);
    int64_t sent = 0;
    const bool reports = progress && total && *total > 0;
    while (true) {
        token.ThrowIfCancellationRequested();
        const qint64 count = source.read(block.data(), FtpLimits::BlockSize);
        if (count < 0) {
            throw FtpConnectionError(FailureKind::Failed,
                                     QStringLiteral("The data to upload cannot be read: ") + source.errorString(),
                                     UserText::Reason("files.cannotReadUpload", {source.errorString()}));
        }
        if (count == 0) {
            break;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState ||
            m_socket->write(block.constData(), count) != count) {
            ThrowIfBroken(*m_socket);
            throw FtpConnectionError(FailureKind::ConnectionLost,
                                     QStringLiteral("The server closed the data connection during the upload."));
        }
        sent += count;
        if (reports) {
            progress(static_cast<double>(sent) / static_cast<double>(*total));
        }
        // A few blocks in flight keep the connection busy while memory stays bounded.
        co_await waitUntilPendingAtMost(FtpLimits::UploadWindow, token);
    }
    co_await waitUntilPendingAtMost(0, token);
    // The end of the file is the end of the connection.
    co_await FinishAsync(token);
}

QCoro::Task<> FtpDataConnection::FinishAsync(Async::CancellationToken token)
{
    // A clean close, with TLS's close notice: servers such as vsftpd wait
    // for ours after sending theirs before they send the final reply.
    m_socket->disconnectFromHost();
    while (m_socket->state() != QAbstractSocket::UnconnectedState) {
        co_await WaitAsync(token);
    }
}

// ---- session --------------------------------------------------------------

FtpSession::FtpSession(std::unique_ptr<FtpControlChannel> control, bool useTls, QString host, Tls::TlsPinCheck pin)
    : m_control(std::move(control)), m_useTls(useTls), m_host(std::move(host)), m_pin(std::move(pin))
{
}

FtpSession::~FtpSession() = default;

QCoro::Task<std::unique_ptr<FtpSession>> FtpSession::ConnectAsync(QString host, int port, FtpSecurityMode mode,
                                                                  std::optional<QString> pinnedFingerprint,
                                                                  QString user, QString password,
                                                                  Async::CancellationToken token)
{
    auto control = std::make_unique<FtpControlChannel>();
    qCDebug(ftpLog).noquote() << QStringLiteral("Connecting to %1 port %2%3")
                                     .arg(host)
                                     .arg(port)
                                     .arg(mode == FtpSecurityMode::ExplicitTls ? QStringLiteral(" (explicit TLS)")
                                                                               : QString());
    co_await control->ConnectAsync(host, port, token);
    (void)co_await control->ReadReplyAsync(token);

    const bool useTls = mode == FtpSecurityMode::ExplicitTls;
    Tls::TlsPinCheck pin(std::move(pinnedFingerprint));
    if (useTls) {
        control->SendCommand(QStringLiteral("AUTH TLS"));
        const FtpReply auth = co_await control->ReadReplyAsync(token);
        if (auth.Code != 234) {
            qCInfo(ftpLog).noquote() << QStringLiteral("%1 refused AUTH TLS: %2").arg(host, auth.Line);
            throw FtpProtocolException(FailureKind::HostError,
                                       QStringLiteral("The server refused to switch to TLS: ") + auth.Line,
                                       UserText::Reason("ftp.tlsRefused", {auth.Line}));
        }
        co_await control->StartTlsAsync(host, pin, token);
    }

    const QString loginFailed = QStringLiteral("The server refused the login: ");
    control->SendCommand(QStringLiteral("USER ") + user);
    const FtpReply userReply = co_await control->ReadReplyAsync(token);
    if (userReply.Code == 331) {
        control->SendCommand(QStringLiteral("PASS ") + password);
        const FtpReply passReply = co_await control->ReadReplyAsync(token);
        if (passReply.Code != 230) {
            qCInfo(ftpLog).noquote()
                << QStringLiteral("%1 refused the login of \"%2\": %3").arg(host, user, passReply.Line);
            throw FtpProtocolException(LoginKind(passReply), loginFailed + passReply.Line,
                                       UserText::Reason("ftp.loginRefused", {passReply.Line}));
        }
    } else if (userReply.Code != 230) {
        qCInfo(ftpLog).noquote() << QStringLiteral("%1 refused the user \"%2\": %3").arg(host, user, userReply.Line);
        throw FtpProtocolException(LoginKind(userReply), loginFailed + userReply.Line,
                                   UserText::Reason("ftp.loginRefused", {userReply.Line}));
    }

    if (useTls) {
        control->SendCommand(QStringLiteral("PBSZ 0"));
        (void)co_await control->ReadReplyAsync(token);
        control->SendCommand(QStringLiteral("PROT P"));
        (void)co_await control->ReadReplyAsync(token);
    }

    control->SendCommand(QStringLiteral("TYPE I"));
    const FtpReply type = co_await control->ReadReplyAsync(token);
    if (type.Code != 200) {
        throw FtpProtocolException(KindOfFtpReply(type.Code),
                                   QStringLiteral("The server refused binary transfers: ") + type.Line,
                                   UserText::Reason("ftp.binaryRefused", {type.Line}));
    }
    co_return std::unique_ptr<FtpSession>(new FtpSession(std::move(control), useTls, std::move(host), std::move(pin)));
}

QCoro::Task<FtpReply> FtpSession::SendCommandAndReadResponseAsync(QString command, Async::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    m_control->SendCommand(command);
    co_return co_await m_control->ReadReplyAsync(token);
}

QCoro::Task<FtpReply> FtpSession::SendCommandExpectAsync(QString command, Async::CancellationToken token,
                                                         QList<int> expectedCodes)
{
    FtpReply reply = co_await SendCommandAndReadResponseAsync(std::move(command), token);
    if (!expectedCodes.contains(reply.Code)) {
        throw FtpProtocolException(KindOfFtpReply(reply.Code), reply.Line);
    }
    co_return reply;
}

QCoro::Task<std::unique_ptr<FtpDataConnection>> FtpSession::OpenPassiveDataConnectionAsync(
    Async::CancellationToken token)
{
    const FtpReply reply = co_await SendCommandAndReadResponseAsync(QStringLiteral("PASV"), token);
    if (reply.Code != 227) {
        throw FtpProtocolException(KindOfFtpReply(reply.Code),
                                   QStringLiteral("The server refused passive mode: ") + reply.Line,
                                   UserText::Reason("ftp.passiveRefused", {reply.Line}));
    }
    const FtpPassiveEndpoint endpoint = ParsePasvResponse(reply.Line);

    auto data = std::make_unique<FtpDataConnection>();
    // The address in the reply is ignored: a server could name any host
    // there and have us send a file to it, and behind NAT it names an
    // address we cannot reach anyway.
    data->m_socket->connectToHost(m_control->Socket().peerAddress(), static_cast<quint16>(endpoint.Port));
    co_await AwaitConnectedAsync(*data->m_socket, *data->m_watcher, token);
    if (m_useTls) {
        data->m_tls = true;
        AttachTls(*data->m_socket, m_pin, m_host, m_control->Socket().sslConfiguration().sessionTicket());
    }
    co_return data;
}

QCoro::Task<FtpReply> FtpSession::StartTransferAsync(FtpDataConnection& data, QString command,
                                                     Async::CancellationToken token)
{
    token.ThrowIfCancellationRequested();
    m_control->SendCommand(command);
    // Servers start TLS on the data connection only once they have sent
    // their 1xx reply: the handshake goes on while that reply is read.
    if (data.m_tls) {
        data.m_socket->startClientEncryption();
    }
    const FtpReply reply = co_await m_control->ReadReplyAsync(token);
    if (reply.Code != 125 && reply.Code != 150) {
        data.Close();
        co_return reply;
    }
    if (data.m_tls) {
        co_await AwaitHandshakeAsync(*data.m_socket, *data.m_watcher, m_pin, token);
    }
    co_return reply;
}

QCoro::Task<> FtpSession::StartTransferExpectAsync(FtpDataConnection& data, QString command,
                                                   Async::CancellationToken token)
{
    const FtpReply reply = co_await StartTransferAsync(data, std::move(command), token);
    if (reply.Code != 125 && reply.Code != 150) {
        throw FtpProtocolException(KindOfFtpReply(reply.Code), reply.Line);
    }
}

QCoro::Task<> FtpSession::ReadFinalTransferResponseAsync(Async::CancellationToken token)
{
    const FtpReply reply = co_await m_control->ReadReplyAsync(token);
    if (reply.Code != 226) {
        throw FtpProtocolException(KindOfFtpReply(reply.Code), reply.Line);
    }
}

QCoro::Task<std::optional<int64_t>> FtpSession::TryGetSizeAsync(QString path, Async::CancellationToken token)
{
    std::optional<int64_t> size;
    try {
        const FtpReply reply = co_await SendCommandAndReadResponseAsync(QStringLiteral("SIZE ") + path, token);
        size = ParseSizeReply(reply);
    } catch (const FtpProtocolException&) {
    } catch (const FtpConnectionError&) {
        // A broken connection fails the next command instead.
    }
    co_return size;
}

void FtpSession::Close()
{
    try {
        m_control->SendCommand(QStringLiteral("QUIT"));
    } catch (const FtpConnectionError&) {
        // Already closed by the server, or broken: nothing to say goodbye to.
    }
    m_control->Close();
}

} // namespace Tollgard::Core::Ftp
