#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Tollgard::Tests {

// One request as the fake server received it.
struct SmbRequest {
    std::uint16_t Command = 0;
    std::uint16_t CreditCharge = 0;
    std::uint16_t CreditRequest = 0;
    std::uint32_t Flags = 0;
    std::uint64_t MessageId = 0;
    std::uint32_t TreeId = 0;
    std::uint64_t SessionId = 0;
    QByteArray Message; // header and body, as signed
    QByteArray Body;
};

// A small in-process SMB2 server on loopback for the cases a real Samba will
// not produce on demand: interim replies, short writes, forged signatures,
// odd negotiate values, frames cut short. It speaks just enough of 2.1 to log
// in (NTLMv2, checking nothing but computing the session key from the known
// password), sign its replies, and serve one file and one directory.
class FakeSmbServer {
public:
    static constexpr const char* Password = "pw";

    struct Options {
        std::uint16_t Dialect = 0x0210;
        std::uint32_t Capabilities = 0;
        std::uint32_t MaxReadSize = 65536;
        std::uint32_t MaxWriteSize = 65536;
        std::uint32_t NegotiateStatus = 0;
        std::uint32_t SecondSessionSetupStatus = 0;
        // The final SESSION_SETUP reply's flags (1 guest, 2 null).
        std::uint16_t SessionFlags = 0;
        std::uint64_t SessionId = 0x77;
        std::uint32_t TreeId = 5;
        bool InterimBeforeEveryReply = false;
        bool ForgeSignatures = false;
        // A READ reply carries at most this many bytes.
        std::uint32_t ReadAtMost = 0xFFFFFFFF;
        // The WRITE reply confirms this many bytes fewer than were sent.
        std::uint32_t WriteShortBy = 0;
        // Every WRITE is answered with this status when it is not 0 (a full disk).
        std::uint32_t WriteStatus = 0;
        // Only the first WRITE is answered at once; the answers to the later
        // ones wait until another request comes (a server slower than the
        // client), and go out before its answer.
        bool HoldLaterWrites = false;
        // Every CREATE of a new file (the upload's temporary one) is answered
        // with this status when it is not 0.
        std::uint32_t NewFileStatus = 0;
        // The connection ends, unanswered, at the first request of this
        // command (the server went away in the middle of the work).
        std::optional<std::uint16_t> DropAtCommand;
        // Directory pages, each a list of names (directories end in '/').
        QList<QStringList> DirectoryPages;
        // Replaces the normal answer to the n-th request (0-based) with these raw bytes, then closes.
        std::optional<std::pair<int, QByteArray>> RawAnswer;
    };

    explicit FakeSmbServer(Options options);
    ~FakeSmbServer();

    int Port() const { return m_server.serverPort(); }
    const QList<SmbRequest>& Requests() const { return m_requests; }
    QByteArray SessionKey() const { return m_sessionKey; }
    bool ClientClosed() const { return m_clientClosed; }

    QByteArray File;                                       // content of every file opened for reading
    QByteArray Written;                                    // what WRITEs put where, grown as needed
    QList<std::pair<std::uint64_t, std::uint32_t>> Writes; // offset, length
    QList<std::uint32_t> ReadLengths;

    static QByteArray Frame(const QByteArray& message);
    static QByteArray HmacSha256(const QByteArray& key, const QByteArray& data);

private:
    void OnData();
    QList<QByteArray> Answer(const SmbRequest& request);
    QByteArray Reply(const SmbRequest& request, std::uint32_t status, const QByteArray& body, bool sign = true,
                     std::uint32_t extraFlags = 0) const;
    QByteArray DirectoryPage(const QStringList& names) const;

    Options m_options;
    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    QByteArray m_buffer;
    QList<QByteArray> m_heldWrites;
    int m_writesSeen = 0;
    QList<SmbRequest> m_requests;
    QByteArray m_negotiate;
    QByteArray m_challenge;
    QByteArray m_sessionKey;
    int m_page = 0;
    bool m_clientClosed = false;
};

} // namespace Tollgard::Tests
