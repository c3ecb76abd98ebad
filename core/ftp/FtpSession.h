#pragma once

#include "core/async/CancellationToken.h"
#include "core/ftp/FtpParsing.h"
#include "core/ftp/FtpTypes.h"
#include "core/ftp/SocketWatcher.h"
#include "core/tls/TlsPinCheck.h"

#include <QIODevice>
#include <QSslSocket>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace Tollgard::Core::Ftp {

// Limits that keep a slow or hostile server from holding us or our memory.
struct FtpLimits {
    // Longest silence of a connection while we wait for it (a reply, the
    // next bytes of a transfer, a handshake, a connect).
    static constexpr std::chrono::milliseconds IdleTimeout{30'000};
    // Longest line of a control reply, and of a listing.
    static constexpr qsizetype MaxLineBytes = 16 * 1024;
    // Largest listing read into memory.
    static constexpr qsizetype MaxListingBytes = 32 * 1024 * 1024;
    // Bytes of one transfer block, read or written at a time.
    static constexpr qsizetype BlockSize = 64 * 1024;
    // Bytes an upload may have handed to the socket but not yet sent.
    static constexpr qsizetype UploadWindow = 1024 * 1024;
};

// The control connection's socket with its line reader: used by a session,
// and by the certificate probe on a connection that never logs in.
class FtpControlChannel {
public:
    FtpControlChannel();
    ~FtpControlChannel();
    FtpControlChannel(const FtpControlChannel&) = delete;
    FtpControlChannel& operator=(const FtpControlChannel&) = delete;

    QSslSocket& Socket() { return *m_socket; }

    // TCP connection to the host (the name resolved by Qt).
    QCoro::Task<> ConnectAsync(QString host, int port, Async::CancellationToken token);

    // Writes the command and CR LF at once. A command with CR, LF or NUL in
    // it is refused (FtpProtocolException): it would smuggle in a second one.
    void SendCommand(const QString& command);

    // One complete, possibly multi-line reply.
    QCoro::Task<FtpReply> ReadReplyAsync(Async::CancellationToken token);

    // Switches the connection to TLS, with the host as the name the server
    // is checked against and the pin's rule for the certificate; the server
    // must have sent nothing after its 234 reply. Raises FtpTlsError.
    QCoro::Task<> StartTlsAsync(QString host, Tls::TlsPinCheck pin, Async::CancellationToken token);

    // The same switch for the certificate probe: any certificate is taken
    // (nothing secret follows) and the one presented is returned, null when
    // the server presented none.
    QCoro::Task<QSslCertificate> StartTlsCapturingAsync(QString host, Async::CancellationToken token);

    // Waits for the next sign of life of the socket.
    QCoro::Task<> WaitAsync(Async::CancellationToken token);

    // Sends what is still buffered and drops the connection.
    void Close();

private:
    void RefuseEarlyBytes();
    QCoro::Task<QString> ReadLineAsync(Async::CancellationToken token, const QString& lastLine);

    std::unique_ptr<QSslSocket> m_socket;
    std::unique_ptr<SocketWatcher> m_watcher;
    QByteArray m_pending;
};

// One passive data connection. It belongs to the session that opened it and
// must be released before the session's next command.
class FtpDataConnection {
public:
    FtpDataConnection();
    ~FtpDataConnection();
    FtpDataConnection(const FtpDataConnection&) = delete;
    FtpDataConnection& operator=(const FtpDataConnection&) = delete;

    QSslSocket& Socket() { return *m_socket; }
    QCoro::Task<> WaitAsync(Async::CancellationToken token);

    // Every non-empty line until the server closes the connection (UTF-8,
    // or UTF-16/32 after a byte-order mark). FtpProtocolException when the
    // listing grows past FtpLimits::MaxListingBytes.
    QCoro::Task<QStringList> ReadAllLinesAsync(Async::CancellationToken token);

    // Copies everything the server sends into the sink, in blocks, and
    // reports the fraction of the expected size after each block when that
    // size is known and positive. More than `limit` bytes raise
    // FtpProtocolException.
    QCoro::Task<> ReceiveAsync(QIODevice& sink, std::optional<int64_t> expectedSize, TransferProgress progress,
                               Async::CancellationToken token, std::optional<int64_t> limit = std::nullopt);

    // Sends the source from its current position to its end in blocks and
    // reports the fraction of total after each block when total is positive.
    // Then sends what is buffered and closes the connection, so the server
    // sees the end of the file.
    QCoro::Task<> SendAsync(QIODevice& source, std::optional<int64_t> total, TransferProgress progress,
                            Async::CancellationToken token);

    void Close();

private:
    friend class FtpSession;
    // Closes our side cleanly and waits until the connection is gone.
    QCoro::Task<> FinishAsync(Async::CancellationToken token);

    std::unique_ptr<QSslSocket> m_socket;
    std::unique_ptr<SocketWatcher> m_watcher;
    bool m_tls = false;
};

// One logged-in FTP session: made by ConnectAsync, ended by CloseAsync
// (exactly once, on every path). Commands are strictly one at a time.
class FtpSession {
public:
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // Connects, in explicit-TLS mode upgrades with AUTH TLS (the certificate
    // held to the pin before the user name is sent), logs in, and sets
    // binary type. Raises FtpProtocolException, FtpConnectionError,
    // FtpTlsError or OperationCanceledError.
    static QCoro::Task<std::unique_ptr<FtpSession>> ConnectAsync(QString host, int port, FtpSecurityMode mode,
                                                                 std::optional<QString> pinnedFingerprint, QString user,
                                                                 QString password, Async::CancellationToken token);

    QCoro::Task<FtpReply> SendCommandAndReadResponseAsync(QString command, Async::CancellationToken token);
    // FtpProtocolException with the reply line when the code is not listed.
    QCoro::Task<FtpReply> SendCommandExpectAsync(QString command, Async::CancellationToken token,
                                                 QList<int> expectedCodes);

    // PASV, then a TCP connection to the control connection's peer at the
    // port the reply names (the address in the reply is not used: a server
    // could point it anywhere). TLS starts with the transfer command.
    QCoro::Task<std::unique_ptr<FtpDataConnection>> OpenPassiveDataConnectionAsync(Async::CancellationToken token);

    // Sends the transfer command over an open data connection and reads its
    // reply. On 125 or 150 in TLS mode it also completes the data
    // connection's handshake, which servers begin only after that reply (so
    // the handshake runs while the reply is read). Any other reply is
    // returned as it is, with the data connection left unused.
    QCoro::Task<FtpReply> StartTransferAsync(FtpDataConnection& data, QString command, Async::CancellationToken token);
    // As above; any reply but 125 or 150 raises FtpProtocolException.
    QCoro::Task<> StartTransferExpectAsync(FtpDataConnection& data, QString command, Async::CancellationToken token);

    // The reply after a transfer; anything but 226 raises FtpProtocolException.
    QCoro::Task<> ReadFinalTransferResponseAsync(Async::CancellationToken token);

    // SIZE; nothing when refused or when the exchange fails.
    QCoro::Task<std::optional<int64_t>> TryGetSizeAsync(QString path, Async::CancellationToken token);

    // QUIT without waiting for its reply (a broken connection is no error),
    // then closes the connection.
    void Close();

private:
    FtpSession(std::unique_ptr<FtpControlChannel> control, bool useTls, QString host, Tls::TlsPinCheck pin);

    std::unique_ptr<FtpControlChannel> m_control;
    bool m_useTls;
    QString m_host;
    Tls::TlsPinCheck m_pin;
};

} // namespace Tollgard::Core::Ftp
