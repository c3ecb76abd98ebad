#pragma once

#include "core/async/CancellationToken.h"
#include "core/smb/SmbErrors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <deque>

class QTcpSocket;

namespace Tollgard::Core::Smb {

struct InFlight;

enum class Smb2Command : std::uint16_t {
    Negotiate = 0,
    SessionSetup = 1,
    Logoff = 2,
    TreeConnect = 3,
    TreeDisconnect = 4,
    Create = 5,
    Close = 6,
    Read = 8,
    Write = 9,
    QueryDirectory = 14,
    SetInfo = 17,
};

struct Smb2ResponseHeader {
    std::uint32_t Status = 0;
    std::uint16_t Command = 0;
    std::uint64_t MessageId = 0;
    std::uint32_t TreeId = 0;
    std::uint64_t SessionId = 0;

    bool operator==(const Smb2ResponseHeader&) const = default;
};
QString ToString(const Smb2ResponseHeader& header);

// A response: the header fields and the body (everything after the 64-byte
// header). The body views the session's receive buffer and stays valid only
// until the session's next exchange.
struct Smb2Response {
    Smb2ResponseHeader Header;
    QByteArrayView Body;
};

namespace NtStatus {
inline constexpr std::uint32_t Success = 0;
inline constexpr std::uint32_t Pending = 0x00000103;
inline constexpr std::uint32_t NoMoreFiles = 0x80000006;
inline constexpr std::uint32_t EndOfFile = 0xC0000011;
inline constexpr std::uint32_t MoreProcessingRequired = 0xC0000016;
inline constexpr std::uint32_t AccessDenied = 0xC0000022;
inline constexpr std::uint32_t ObjectNameNotFound = 0xC0000034;
inline constexpr std::uint32_t ObjectNameCollision = 0xC0000035;
inline constexpr std::uint32_t ObjectPathNotFound = 0xC000003A;
inline constexpr std::uint32_t NoSuchUser = 0xC0000064;
inline constexpr std::uint32_t WrongPassword = 0xC000006A;
inline constexpr std::uint32_t LogonFailure = 0xC000006D;
inline constexpr std::uint32_t BadNetworkName = 0xC00000CC;
inline constexpr std::uint32_t NoSuchFile = 0xC000000F;
inline constexpr std::uint32_t QuotaExceeded = 0xC0000044;
inline constexpr std::uint32_t DiskFull = 0xC000007F;
inline constexpr std::uint32_t MediaWriteProtected = 0xC00000A2;
inline constexpr std::uint32_t NetworkNameDeleted = 0xC00000C9;
inline constexpr std::uint32_t UserSessionDeleted = 0xC0000203;
inline constexpr std::uint32_t ConnectionDisconnected = 0xC000020C;
inline constexpr std::uint32_t ConnectionReset = 0xC000020D;
inline constexpr std::uint32_t NetworkSessionExpired = 0xC000035C;
} // namespace NtStatus

// The kind of an NT status a server answered with: a full disk or quota, a
// missing right, a missing file, folder or share, a session the server
// dropped, a refused login; any other is the server's own error.
FailureKind KindOfNtStatus(std::uint32_t status);

// The status as it appears in every SMB2 error message: 0x and eight upper-case hex digits.
QString FormatStatus(std::uint32_t status);

struct SmbDirectoryEntry {
    QString Name;
    bool IsDirectory = false;
    std::optional<std::int64_t> Size; // absent for a directory

    bool operator==(const SmbDirectoryEntry&) const = default;
};

struct SmbOpenFile {
    QByteArray FileId; // 16 bytes
    std::int64_t EndOfFile = 0;
};

// How CREATE opens a path for the safe upload: a new file that may later be
// renamed (fails when the name is taken), an existing file opened only to be
// deleted when closed, or whatever is there, for its attributes.
enum class SmbOpenKind {
    NewRenamable,
    DeleteOnClose,
    Attributes,
};

// The outcome of a CREATE whose refusal is an answer, not an error.
struct SmbCreateOutcome {
    std::uint32_t Status = 0;
    SmbOpenFile File;
    bool IsDirectory = false;
    // When the file was last written, by the server's clock (UTC); invalid
    // when the server sent none.
    QDateTime LastWritten;
};

using SmbProgress = std::function<void(double)>;
// Receives a downloaded file piece by piece, in order; raising aborts the download.
using SmbSink = std::function<void(QByteArrayView)>;
// Fills up to `max` bytes at `dest` with the next bytes of an upload and returns
// how many it wrote (0 only at the end); raising aborts the upload.
struct SmbSource {
    std::int64_t Size = 0;
    std::function<qsizetype(char* dest, qsizetype max)> Read;

    // The bytes of an array, front to back (the array is shared, not copied).
    static SmbSource FromBytes(QByteArray data);
};

// One SMB2 connection (dialects 2.0.2 and 2.1 over direct TCP), one exchange
// at a time. Created connected and negotiated by ConnectAsync; its owner ends
// it with DisposeAsync after its last operation.
class Smb2Session {
public:
    // How long any one exchange may wait for its reply.
    static constexpr std::chrono::milliseconds DefaultExchangeTimeout{30000};
    // How long the teardown's TREE_DISCONNECT and LOGOFF may wait each.
    static constexpr std::chrono::milliseconds DisposeTimeout{3000};

    ~Smb2Session();
    Smb2Session(const Smb2Session&) = delete;
    Smb2Session& operator=(const Smb2Session&) = delete;

    static QCoro::Task<std::unique_ptr<Smb2Session>> ConnectAsync(
        QString host, int port, Async::CancellationToken token,
        std::chrono::milliseconds exchangeTimeout = DefaultExchangeTimeout);
    // Signs in (an empty user name asks for an anonymous session). A server
    // that makes it a guest or null session signs nothing on it, so neither
    // does this client then.
    QCoro::Task<> LoginAsync(QString user, QString password, QString domain, Async::CancellationToken token);
    // The server made the session a guest or anonymous one.
    bool IsGuestOrNull() const { return m_guestOrNull; }
    // A user name was given, and the server made it a guest all the same.
    bool IsMappedToGuest() const { return m_mappedToGuest; }
    QCoro::Task<> TreeConnectAsync(QString uncPath, Async::CancellationToken token);
    QCoro::Task<> DisposeAsync();

    QCoro::Task<SmbOpenFile> CreateAsync(QString path, bool directory, bool write, Async::CancellationToken token);
    // CREATE for the safe upload; a status other than success is returned, a
    // broken connection or malformed reply raised.
    QCoro::Task<SmbCreateOutcome> TryCreateAsync(QString path, SmbOpenKind kind, Async::CancellationToken token);
    // Renames the open file (opened with delete access) to the path, relative
    // to the share, replacing a file there when asked (FileRenameInformation
    // with ReplaceIfExists). Returns the server's status.
    QCoro::Task<std::uint32_t> RenameAsync(QByteArray fileId, QString path, bool replace,
                                           Async::CancellationToken token);
    QCoro::Task<QList<SmbDirectoryEntry>> QueryDirectoryAsync(QByteArray fileId, Async::CancellationToken token);
    // Reads the file until the server's end of file (or `size` bytes when size > 0,
    // which also drives progress) and hands the pieces to the sink.
    QCoro::Task<std::int64_t> ReadFileAsync(QByteArray fileId, std::int64_t size, SmbSink sink, SmbProgress progress,
                                            Async::CancellationToken token);
    QCoro::Task<QByteArray> ReadFileAsync(QByteArray fileId, std::int64_t size, SmbProgress progress,
                                          Async::CancellationToken token);
    // Writes the source's bytes from offset 0; a short write is an error. Returns
    // the number of bytes the server confirmed.
    QCoro::Task<std::int64_t> WriteFileAsync(QByteArray fileId, SmbSource source, SmbProgress progress,
                                             Async::CancellationToken token);
    QCoro::Task<> WriteFileAsync(QByteArray fileId, QByteArray data, SmbProgress progress,
                                 Async::CancellationToken token);
    QCoro::Task<> CloseAsync(QByteArray fileId, Async::CancellationToken token);

    std::uint32_t MaxReadSize() const { return m_maxReadSize; }
    std::uint32_t MaxWriteSize() const { return m_maxWriteSize; }
    std::uint16_t Dialect() const { return m_dialect; }

    // The exchange, for the operations above: assigns the message id (advanced by
    // the credit charge), signs once logged in, frames, sends and returns the
    // next final reply (interim STATUS_PENDING replies are skipped). When
    // logged in, a reply whose signature does not verify is refused.
    QCoro::Task<Smb2Response> SendAndReceiveAsync(Smb2Command command, QByteArray body, Async::CancellationToken token,
                                                  std::uint16_t creditCharge = 1);

    // Wire helpers, public for tests and fuzzing.
    QByteArray BuildRequestHeader(Smb2Command command, std::uint64_t messageId, std::uint16_t creditCharge = 1) const;
    static Smb2Response ParseResponse(QByteArrayView message);
    static QByteArray ExtractOffsetLengthBuffer(QByteArrayView body, qsizetype position);
    static QByteArray BuildSessionSetupBody(const QByteArray& token);
    static QByteArray BuildCreateBody(const QString& path, bool directory, bool write);
    static QByteArray BuildCreateBody(const QString& path, SmbOpenKind kind);
    // The message of a CREATE the server refused, for the logs, and the same
    // as a reason, for the page.
    static QString CreateFailureText(const QString& path, std::uint32_t status);
    static UserText CreateFailureReason(const QString& path, std::uint32_t status);
    // The CREATE refusal raised, with the kind of its status.
    [[noreturn]] static void ThrowCreateFailure(const QString& path, std::uint32_t status);
    static QByteArray BuildRenameBody(const QByteArray& fileId, const QString& path, bool replace);
    // Parsers of reply bodies; each raises SmbProtocolException on a malformed body.
    struct NegotiateReply {
        std::uint16_t Dialect = 0;
        std::uint32_t Capabilities = 0;
        std::uint32_t MaxReadSize = 0;
        std::uint32_t MaxWriteSize = 0;
    };
    static NegotiateReply ParseNegotiateReply(QByteArrayView body);
    static SmbOpenFile ParseCreateReply(QByteArrayView body);
    static QList<SmbDirectoryEntry> ParseDirectoryEntries(QByteArrayView body);
    // The data of a READ reply as a view into the body.
    static QByteArrayView ParseReadReply(QByteArrayView body);

    // Bytes charged per credit (MS-SMB2 3.1.5.2).
    static constexpr std::uint32_t CreditUnit = 65536;
    // READs or WRITEs a transfer keeps in flight at once.
    static constexpr size_t PipelineDepth = 8;

private:
    Smb2Session(std::unique_ptr<QTcpSocket> socket, std::chrono::milliseconds exchangeTimeout);

    QCoro::Task<> NegotiateAsync(Async::CancellationToken token);
    QCoro::Task<Smb2Response> ExchangeAsync(Smb2Command command, std::uint16_t creditCharge,
                                            Async::CancellationToken token);
    // Readies the request buffer for a body of bodySize bytes; returns where the body goes.
    char* PrepareRequest(qsizetype bodySize);
    // The two halves of an exchange, apart so transfers can keep several
    // requests in flight: SendRequest signs and writes the prepared request and
    // returns its message id; ReceiveAsync returns the next final reply,
    // whichever request it answers.
    std::uint64_t SendRequest(Smb2Command command, std::uint16_t creditCharge);
    QCoro::Task<Smb2Response> ReceiveAsync(Async::CancellationToken token);
    void PrepareRead(const QByteArray& fileId, std::int64_t offset, std::uint32_t length);
    std::uint16_t ChargeOf(std::uint32_t bytes) const;
    InFlight TakeAnswered(std::deque<InFlight>& inFlight, std::uint64_t messageId);
    QCoro::Task<> ReadExactAsync(char* dest, qsizetype count, Async::CancellationToken token);
    QCoro::Task<> WaitForSocketAsync(Async::CancellationToken token);
    void Sign(char* message, qsizetype size) const;
    bool VerifySignature(const char* message, qsizetype size) const;
    // The largest transfer per request that the negotiated sizes allow.
    std::uint32_t ChunkSize(std::uint32_t negotiated) const;

    struct SocketWaiter;
    // Marks the session out of step when a pipelined transfer ends with
    // requests still unanswered.
    struct OutOfStepIfCut;
    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<SocketWaiter> m_waiter;
    std::chrono::milliseconds m_exchangeTimeout;
    QByteArray m_signingKey;
    QByteArray m_tx; // prefix, header and body of the request being sent; capacity kept
    QByteArray m_rx; // the last reply frame; capacity kept
    std::uint64_t m_messageId = 0;
    std::uint64_t m_sessionId = 0;
    std::uint32_t m_treeId = 0;
    std::uint32_t m_credits = 1;
    std::uint32_t m_maxReadSize = 65536;
    std::uint32_t m_maxWriteSize = 65536;
    std::uint16_t m_dialect = 0;
    bool m_largeMtu = false;
    bool m_guestOrNull = false;
    bool m_mappedToGuest = false;
    bool m_disposed = false;
    bool m_broken = false; // the message stream is no longer in step with the server
};

} // namespace Tollgard::Core::Smb
