#pragma once

#include "core/async/CancellationToken.h"
#include "core/async/UploadCancelShield.h"
#include "core/common/Errors.h"
#include "core/sftp/ISftpService.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <libssh/sftp.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace Tollgard::Core::Ssh {
class SshClient;
class SshWatchdog;
} // namespace Tollgard::Core::Ssh

namespace Tollgard::Core::Sftp {

// A failed SFTP step. The message is for the logs; a reason
// (UserText::Reason) says it to the user.
class SftpStepError : public Error {
public:
    using Error::Error;
};

// The server answered, and refused to create the file or to rename it.
class SftpRefusedError : public SftpStepError {
public:
    using SftpStepError::SftpStepError;
};

// The SFTP channel of one connected client. Every method blocks and runs on
// the SSH pool, one at a time.
class SftpChannel {
public:
    // Bytes of one read request; several are kept in flight.
    static constexpr qsizetype ReadBlock = 64 * 1024;
    static constexpr int ReadsInFlight = 16;
    // Bytes of one write request: what every server must accept, or up to
    // the cap when the server states a larger limit; several in flight.
    static constexpr qsizetype DefaultWriteBlock = 32 * 1024;
    static constexpr qsizetype MaxWriteBlock = 255 * 1024;
    static constexpr int WritesInFlight = 16;
    // A listing longer than this is refused rather than held in memory.
    static constexpr int MaxListingEntries = 200'000;

    // What a step of the channel was doing when the server refused it or the
    // connection failed: the words of the log line, and the reason for the page
    // where the status itself says no more than that the server failed.
    enum class Step { Home, List, Read, Write, FinishWriting, RenameTo, Remove };

    explicit SftpChannel(std::shared_ptr<Ssh::SshClient> client) : m_client(std::move(client)) {}

    const std::shared_ptr<Ssh::SshClient>& Client() const { return m_client; }
    // Told of every answer from the server while a step runs; may be null.
    void SetWatchdog(Ssh::SshWatchdog* watchdog) { m_watchdog = watchdog; }
    ~SftpChannel() { Close(); }
    SftpChannel(const SftpChannel&) = delete;
    SftpChannel& operator=(const SftpChannel&) = delete;

    void Open();
    // Ends the SFTP channel and the connection.
    void Close();

    // The login's home folder as an absolute path.
    QString Home();
    // Before an upload: the leftovers in the folder it writes into go.
    void SweepLeftovers(const QString& folder, const Async::CancellationToken& token);
    QList<SftpDirectoryEntry> List(const QString& path, const Async::CancellationToken& token);
    int64_t Size(const QString& path);

    // libssh 0.10 sends one write and waits for its answer before the next,
    // which leaves the link idle most of the time. The writes go out here as
    // SFTP packets of our own on the session's channel, several in flight,
    // each as large as the server accepts; libssh reads nothing from the
    // channel meanwhile, and every answer is read before it is used again.
    //
    // A new file (`fresh`) is created exclusively and never truncates one that
    // is there; otherwise the path is written over in place.
    //
    // The shield learns when the server has confirmed every byte.
    void Upload(QIODevice& content, const QString& path, bool fresh, const SftpProgress& progress, bool& opened,
                Async::UploadCancelShield& shield, const Async::CancellationToken& token);

    // Whether something is at the path (a folder there is an error).
    bool Exists(const QString& path);
    // Puts `from` in the place of `to`, replacing a file there in one step
    // where the server offers posix-rename@openssh.com. The plain SFTP rename
    // of protocol version 3 refuses an existing target, which then stays.
    void Rename(const QString& from, const QString& to);
    // Removes a file; one that is not there (any more) is no failure.
    void Remove(const QString& path);
    // Keeps several reads in flight, each at its own offset, and hands the
    // blocks to the sink in file order.
    void Download(const QString& path, QIODevice& sink, int64_t size, const SftpProgress& progress,
                  const Async::CancellationToken& token);

private:
    // A file in a listing that has one of this application's temporary
    // names, with its last write.
    struct Candidate {
        QString Name;
        QDateTime LastWritten;
    };

    // One answer of the server: its type, request id and the rest.
    struct Reply {
        uint8_t Type = 0;
        uint32_t Id = 0;
        QByteArray Rest;
        uint32_t Word(qsizetype at = 0) const
        {
            return at + 4 <= Rest.size() ? qFromBigEndian<quint32>(Rest.constData() + at) : 0xFFFFFFFFu;
        }
        uint64_t Long(qsizetype at) const
        {
            return at + 8 <= Rest.size() ? qFromBigEndian<quint64>(Rest.constData() + at) : 0;
        }
    };

    // What was wrong with the bytes of our own packets' answers.
    enum class Garbled { Unasked, Malformed, Lost };

    [[noreturn]] void Fail(Step step, const QString& path) const;
    // As Fail, but a refusal by a server that is still connected is told
    // apart from a broken connection.
    [[noreturn]] void FailRefused(Step step, const QString& path) const;
    // A status the server answered one of our own packets with: as Fail, but
    // the code comes from the answer, not from the library.
    [[noreturn]] void FailStatus(Step step, const QString& path, int code) const;
    [[noreturn]] void FailRaw(Step step, const QString& path, Garbled why) const;

    // Whether a link leads to a folder; a broken or unreadable link is none.
    bool LeadsToDirectory(const QString& folder, const QString& name);
    static std::optional<Candidate> CandidateOf(const QString& name, sftp_attributes attributes);
    static QString Joined(const QString& folder, const QString& name);
    // Removes the leftovers among the candidates (RemoteUpload::IsLeftover)
    // and gives the names of those removed. One that will not go (no right,
    // a drop box) stays: this is housekeeping, never the caller's failure.
    QStringList RemoveLeftovers(const QString& folder, const QList<Candidate>& candidates);

    void WriteAll(const char* data, qsizetype length, const QString& path);
    void ReadExactly(char* data, qsizetype length, const QString& path);
    void SendPacket(uint8_t type, uint32_t id, const QByteArray& head, QByteArrayView data, const QString& path);
    static QByteArray SshString(QByteArrayView bytes);
    void SendWrite(uint32_t id, const QByteArray& fileHandle, uint64_t offset, QByteArrayView data,
                   const QString& path);
    Reply ReadReply(const QString& path);
    // The largest write the server accepts: what it states through the
    // limits@openssh.com extension (capped), or the 32 KiB every server must.
    qsizetype WriteSize();

    void Touch();
    QString SessionError() const;

    std::shared_ptr<Ssh::SshClient> m_client;
    sftp_session m_sftp = nullptr;
    Ssh::SshWatchdog* m_watchdog = nullptr;
    qsizetype m_writeSize = 0;
};

} // namespace Tollgard::Core::Sftp
