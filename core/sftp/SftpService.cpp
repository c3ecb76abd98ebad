#include "core/sftp/SftpService.h"

#include "core/async/BlockingPool.h"
#include "core/async/UploadCancelShield.h"
#include "core/common/Errors.h"
#include "core/common/PinMismatchMessage.h"
#include "core/sftp/SftpLog.h"
#include "core/ssh/SshClient.h"
#include "core/ssh/SshConnector.h"
#include "core/ssh/SshWatchdog.h"

#include <QBuffer>
#include <QDateTime>
#include <QtEndian>

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <fcntl.h>

#include <algorithm>
#include <deque>
#include <memory>

namespace Tollgard::Core::Sftp {

namespace {

using Ssh::SshClient;

// A failed SFTP step. The message is for the logs; a reason
// (UserText::Reason) says it to the user.
class SftpStepError : public Error {
public:
    SftpStepError(FailureKind kind, const QString& message) : Error(kind, message) {}
    SftpStepError(FailureKind kind, UserText statement) : Error(kind, std::move(statement)) {}
    SftpStepError(FailureKind kind, const QString& message, UserText statement)
        : Error(kind, message, std::move(statement))
    {
    }
};

// The server answered, and refused to create the file or to rename it.
class SftpRefusedError : public SftpStepError {
public:
    using SftpStepError::SftpStepError;
};

// An SFTP path goes to the library as a C string: a NUL inside would cut it
// short there, and another folder or file would be listed, read or written.
QByteArray PathBytes(const QString& path)
{
    if (path.contains(QChar(u'\0'))) {
        throw SftpStepError(FailureKind::InvalidInput, UserText::Of("sftp.pathHasNul"));
    }
    return path.toUtf8();
}

// SFTP status codes past version 3's (draft-ietf-secsh-filexfer-13); libssh
// names only those up to 13.
constexpr int SftpNoSpaceOnFilesystem = 14;
constexpr int SftpQuotaExceeded = 15;

// The kind of a status: OpenSSH's server answers a full disk with a bare
// failure, later versions of the protocol say it.
FailureKind KindOfStatus(int code)
{
    switch (code) {
    case SSH_FX_NO_SUCH_FILE:
    case SSH_FX_NO_SUCH_PATH:
        return FailureKind::NotFound;
    case SSH_FX_PERMISSION_DENIED:
    case SSH_FX_WRITE_PROTECT:
        return FailureKind::AccessDenied;
    case SSH_FX_NO_CONNECTION:
    case SSH_FX_CONNECTION_LOST:
        return FailureKind::ConnectionLost;
    case SftpNoSpaceOnFilesystem:
    case SftpQuotaExceeded:
        return FailureKind::DiskFull;
    default:
        return FailureKind::HostError;
    }
}

// What a step of the channel was doing when the server refused it or the
// connection failed: the words of the log line, and the reason for the page
// where the status itself says no more than that the server failed.
enum class Step { Home, List, Read, Write, FinishWriting, RenameTo, Remove };

// The log line of a failed step: what it could not do, on which path, and
// what was said.
QString StepMessage(Step step, const QString& path, const QString& said)
{
    const auto words = [step] {
        switch (step) {
        case Step::Home:
            return QStringLiteral("Cannot find the home folder");
        case Step::List:
            return QStringLiteral("Cannot list");
        case Step::Read:
            return QStringLiteral("Cannot read");
        case Step::Write:
            return QStringLiteral("Cannot write");
        case Step::FinishWriting:
            return QStringLiteral("Cannot finish writing");
        case Step::RenameTo:
            return QStringLiteral("Cannot rename to");
        case Step::Remove:
            break;
        }
        return QStringLiteral("Cannot remove");
    };
    return words() + QStringLiteral(" \"") + path + QStringLiteral("\": ") + said;
}

UserText StepFailedReason(Step step, const QString& path)
{
    switch (step) {
    case Step::Home:
        return UserText::Reason("sftp.homeFailed", {path});
    case Step::List:
        return UserText::Reason("sftp.listFailed", {path});
    case Step::Read:
        return UserText::Reason("sftp.readFailed", {path});
    case Step::Write:
        return UserText::Reason("sftp.writeFailed", {path});
    case Step::FinishWriting:
        return UserText::Reason("sftp.finishFailed", {path});
    case Step::RenameTo:
        return UserText::Reason("sftp.renameFailed", {path});
    case Step::Remove:
        break;
    }
    return UserText::Reason("sftp.removeFailed", {path});
}

// The reason for a status that says more than that the server failed; the
// kinds of a missing file, a missing right, a full disk or a lost connection
// say it themselves.
UserText StatusReason(int code, Step step, const QString& path)
{
    switch (code) {
    case SSH_FX_EOF:
        return UserText::Reason("sftp.status.endOfFile", {path});
    case SSH_FX_FILE_ALREADY_EXISTS:
        return UserText::Reason("sftp.status.exists", {path});
    case SSH_FX_OP_UNSUPPORTED:
        return UserText::Reason("sftp.status.unsupported", {path});
    default:
        return StepFailedReason(step, path);
    }
}

QString StatusText(int code)
{
    switch (code) {
    case SSH_FX_EOF:
        return QStringLiteral("End of file");
    case SSH_FX_NO_SUCH_FILE:
    case SSH_FX_NO_SUCH_PATH:
        return QStringLiteral("No such file or directory");
    case SSH_FX_PERMISSION_DENIED:
        return QStringLiteral("Permission denied");
    case SSH_FX_FILE_ALREADY_EXISTS:
        return QStringLiteral("The file already exists");
    case SSH_FX_WRITE_PROTECT:
        return QStringLiteral("The file system is write-protected");
    case SSH_FX_OP_UNSUPPORTED:
        return QStringLiteral("The server does not support this operation");
    case SSH_FX_NO_CONNECTION:
    case SSH_FX_CONNECTION_LOST:
        return QStringLiteral("The connection was lost");
    case SftpNoSpaceOnFilesystem:
    case SftpQuotaExceeded:
        return QStringLiteral("The server's disk is full");
    default:
        return QStringLiteral("The server reported a failure");
    }
}

// The SFTP channel of one connected client. Every method blocks and runs on
// the SSH pool, one at a time.
class SftpChannel {
public:
    explicit SftpChannel(std::shared_ptr<SshClient> client) : m_client(std::move(client)) {}

    const std::shared_ptr<SshClient>& Client() const { return m_client; }
    // Told of every answer from the server while a step runs; may be null.
    void SetWatchdog(Ssh::SshWatchdog* watchdog) { m_watchdog = watchdog; }
    ~SftpChannel() { Close(); }
    SftpChannel(const SftpChannel&) = delete;
    SftpChannel& operator=(const SftpChannel&) = delete;

    void Open()
    {
        m_sftp = sftp_new(m_client->NativeSession());
        if (m_sftp == nullptr || sftp_init(m_sftp) != SSH_OK) {
            const QString detail = SessionError();
            // libssh's words stay in the log: they say only which request
            // of its own failed.
            throw SftpStepError(FailureKind::HostError,
                                QStringLiteral("The server refused the SFTP subsystem: ") + detail,
                                UserText::Reason("sftp.subsystemRefused"));
        }
    }

    // Ends the SFTP channel and the connection.
    void Close()
    {
        if (m_sftp != nullptr) {
            sftp_free(m_sftp);
            m_sftp = nullptr;
        }
        if (m_client) {
            try {
                m_client->Disconnect();
            } catch (...) {
            }
        }
    }

    [[noreturn]] void Fail(Step step, const QString& path) const
    {
        const int code = m_sftp ? sftp_get_error(m_sftp) : SSH_FX_FAILURE;
        QString message = StepMessage(step, path, StatusText(code));
        if (code == SSH_FX_FAILURE || code == SSH_FX_CONNECTION_LOST || code == SSH_FX_NO_CONNECTION || code == 0) {
            const QString detail = SessionError();
            if (!detail.isEmpty()) {
                message += QStringLiteral(" (") + detail + QLatin1Char(')');
            }
        }
        // A session that went away reports a bare failure too.
        const bool lost = ssh_is_connected(m_client->NativeSession()) == 0;
        throw SftpStepError(lost ? FailureKind::ConnectionLost : KindOfStatus(code), message + QLatin1Char('.'),
                            StatusReason(code, step, path));
    }

    // The login's home folder as an absolute path.
    QString Home()
    {
        char* real = sftp_canonicalize_path(m_sftp, ".");
        if (real == nullptr) {
            Fail(Step::Home, QStringLiteral("."));
        }
        const QString home = QString::fromUtf8(real);
        ssh_string_free_char(real);
        return home;
    }

    // Whether a link leads to a folder; a broken or unreadable link is none.
    bool LeadsToDirectory(const QString& folder, const QString& name)
    {
        const QString separator = folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
        const QByteArray encoded = PathBytes(folder + separator + name);
        sftp_attributes target = sftp_stat(m_sftp, encoded.constData());
        if (target == nullptr) {
            return false;
        }
        const bool directory = target->type == SSH_FILEXFER_TYPE_DIRECTORY;
        sftp_attributes_free(target);
        return directory;
    }

    // A file in a listing that has one of this application's temporary
    // names, with its last write.
    struct Candidate {
        QString Name;
        QDateTime LastWritten;
    };

    static std::optional<Candidate> CandidateOf(const QString& name, sftp_attributes attributes)
    {
        if (attributes->type != SSH_FILEXFER_TYPE_REGULAR || !RemoteUpload::IsTemporaryName(name) ||
            (attributes->flags & SSH_FILEXFER_ATTR_ACMODTIME) == 0) {
            return std::nullopt;
        }
        return Candidate{name, QDateTime::fromSecsSinceEpoch(attributes->mtime, Qt::UTC)};
    }

    static QString Joined(const QString& folder, const QString& name)
    {
        if (folder.isEmpty() || folder == QLatin1String(".")) {
            return name;
        }
        return folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name;
    }

    // Removes the leftovers among the candidates (RemoteUpload::IsLeftover)
    // and gives the names of those removed. One that will not go (no right,
    // a drop box) stays: this is housekeeping, never the caller's failure.
    QStringList RemoveLeftovers(const QString& folder, const QList<Candidate>& candidates)
    {
        QStringList removed;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const Candidate& candidate : candidates) {
            if (!RemoteUpload::IsLeftover(candidate.Name, candidate.LastWritten, now)) {
                continue;
            }
            const QString path = Joined(folder, candidate.Name);
            if (sftp_unlink(m_sftp, PathBytes(path).constData()) == SSH_OK) {
                qCInfo(sftpLog).noquote() << QStringLiteral("Removed the leftover upload \"%1\"").arg(path);
                removed.append(candidate.Name);
            }
            Touch();
        }
        return removed;
    }

    // Before an upload: the leftovers in the folder it writes into go.
    void SweepLeftovers(const QString& folder, const Async::CancellationToken& token)
    {
        const QString listed = folder.isEmpty() ? QStringLiteral(".") : folder;
        sftp_dir dir = sftp_opendir(m_sftp, PathBytes(listed).constData());
        if (dir == nullptr) {
            return;
        }
        QList<Candidate> candidates;
        qsizetype seen = 0;
        while (sftp_attributes attributes = sftp_readdir(m_sftp, dir)) {
            if (auto candidate = CandidateOf(QString::fromUtf8(attributes->name), attributes)) {
                candidates.append(*candidate);
            }
            sftp_attributes_free(attributes);
            Touch();
            if (++seen > SftpService::MaxListingEntries || token.IsCancellationRequested()) {
                break;
            }
        }
        sftp_closedir(dir);
        token.ThrowIfCancellationRequested();
        RemoveLeftovers(listed, candidates);
    }

    QList<SftpDirectoryEntry> List(const QString& path, const Async::CancellationToken& token)
    {
        const QByteArray encoded = PathBytes(path);
        sftp_dir dir = sftp_opendir(m_sftp, encoded.constData());
        if (dir == nullptr) {
            Fail(Step::List, path);
        }
        QList<SftpDirectoryEntry> entries;
        QList<qsizetype> links;
        QList<Candidate> candidates;
        bool failed = false;
        bool tooMany = false;
        while (sftp_attributes attributes = sftp_readdir(m_sftp, dir)) {
            const QString name = QString::fromUtf8(attributes->name);
            if (auto candidate = CandidateOf(name, attributes)) {
                candidates.append(*candidate);
            }
            if (name != QLatin1String(".")) {
                if (attributes->type == SSH_FILEXFER_TYPE_SYMLINK) {
                    links.append(entries.size());
                }
                entries.append(
                    {name, attributes->type == SSH_FILEXFER_TYPE_DIRECTORY, static_cast<int64_t>(attributes->size)});
            }
            sftp_attributes_free(attributes);
            Touch();
            if (entries.size() > SftpService::MaxListingEntries) {
                tooMany = true;
                break;
            }
            if (token.IsCancellationRequested()) {
                break;
            }
        }
        if (!tooMany && !token.IsCancellationRequested() && !sftp_dir_eof(dir)) {
            failed = true;
        }
        sftp_closedir(dir);
        token.ThrowIfCancellationRequested();
        if (tooMany) {
            const QString limit = QString::number(SftpService::MaxListingEntries);
            throw SftpStepError(FailureKind::HostError,
                                QStringLiteral("The directory \"%1\" has more than %2 entries.").arg(path, limit),
                                UserText::Reason("files.tooManyEntries", {limit}));
        }
        if (failed) {
            Fail(Step::List, path);
        }
        // A link to a folder (/bin, /lib on many systems) opens as the folder
        // it leads to, not as a file of the link's own few bytes.
        for (const qsizetype index : links) {
            token.ThrowIfCancellationRequested();
            if (LeadsToDirectory(path, entries[index].Name)) {
                entries[index].IsDirectory = true;
                entries[index].Size = 0;
            }
            Touch();
        }
        // Leftovers of cut-off uploads go with the listing that finds them.
        const QStringList removed = RemoveLeftovers(path, candidates);
        entries.removeIf([&removed](const SftpDirectoryEntry& entry) { return removed.contains(entry.Name); });
        // Directories first, then by name; stable, so equal names keep the
        // server's order.
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            if (a.IsDirectory != b.IsDirectory) {
                return a.IsDirectory;
            }
            return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0;
        });
        return entries;
    }

    int64_t Size(const QString& path)
    {
        const QByteArray encoded = PathBytes(path);
        sftp_attributes attributes = sftp_stat(m_sftp, encoded.constData());
        if (attributes == nullptr) {
            Fail(Step::Read, path);
        }
        const auto size = static_cast<int64_t>(attributes->size);
        sftp_attributes_free(attributes);
        return size;
    }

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
                Async::UploadCancelShield& shield, const Async::CancellationToken& token)
    {
        const std::optional<int64_t> total =
            content.isSequential() ? std::nullopt : std::optional<int64_t>(content.size() - content.pos());
        const qsizetype writeSize = WriteSize();
        const QByteArray encoded = PathBytes(path);
        const int flags = O_WRONLY | O_CREAT | (fresh ? O_EXCL : O_TRUNC);
        sftp_file file = sftp_open(m_sftp, encoded.constData(), flags, 0644);
        if (file == nullptr) {
            FailRefused(Step::Write, path);
        }
        opened = true;
        std::unique_ptr<sftp_file_struct, int (*)(sftp_file)> handle(file, sftp_close);
        const QByteArray fileHandle(static_cast<const char*>(ssh_string_data(file->handle)),
                                    static_cast<qsizetype>(ssh_string_len(file->handle)));

        // Request id and length of each write the server has not answered.
        std::deque<std::pair<uint32_t, qint64>> inFlight;
        QByteArray block(writeSize, Qt::Uninitialized);
        uint64_t offset = 0;
        int64_t confirmed = 0;
        bool end = false;
        std::optional<int> refusal;
        while (true) {
            while (!end && inFlight.size() < static_cast<size_t>(SftpService::WritesInFlight)) {
                token.ThrowIfCancellationRequested();
                const qint64 count = content.read(block.data(), block.size());
                if (count < 0) {
                    throw SftpStepError(FailureKind::Failed,
                                        QStringLiteral("The data to upload cannot be read: ") + content.errorString(),
                                        UserText::Reason("files.cannotReadUpload", {content.errorString()}));
                }
                if (count == 0) {
                    end = true;
                    break;
                }
                const uint32_t id = ++m_sftp->id_counter;
                SendWrite(id, fileHandle, offset, QByteArrayView(block.constData(), count), path);
                inFlight.emplace_back(id, count);
                offset += static_cast<uint64_t>(count);
            }
            if (inFlight.empty()) {
                break;
            }
            const Reply reply = ReadReply(path);
            // Servers may answer in any order.
            const auto answered = std::find_if(inFlight.begin(), inFlight.end(),
                                               [&reply](const auto& request) { return request.first == reply.Id; });
            if (reply.Type != SSH_FXP_STATUS || answered == inFlight.end()) {
                FailRaw(Step::Write, path, Garbled::Unasked);
            }
            const uint32_t status = reply.Word();
            const qint64 length = answered->second;
            inFlight.erase(answered);
            if (status != SSH_FX_OK) {
                // The answers still due are read first, so that closing the
                // file finds the channel at its own answer.
                refusal = refusal.value_or(static_cast<int>(status));
                end = true;
                continue;
            }
            confirmed += length;
            Touch();
            if (end && inFlight.empty() && !refusal) {
                shield.MarkAllSent();
            }
            if (progress && total && *total > 0) {
                progress(static_cast<double>(confirmed) / static_cast<double>(*total));
            }
        }
        if (refusal) {
            FailStatus(Step::Write, path, *refusal);
        }
        shield.MarkAllSent();
        if (sftp_close(handle.release()) != SSH_NO_ERROR) {
            Fail(Step::FinishWriting, path);
        }
    }

    // Whether something is at the path (a folder there is an error).
    bool Exists(const QString& path)
    {
        const QByteArray encoded = PathBytes(path);
        sftp_attributes attributes = sftp_stat(m_sftp, encoded.constData());
        if (attributes == nullptr) {
            const int code = sftp_get_error(m_sftp);
            if (code == SSH_FX_NO_SUCH_FILE || code == SSH_FX_NO_SUCH_PATH) {
                return false;
            }
            Fail(Step::Read, path);
        }
        const bool folder = attributes->type == SSH_FILEXFER_TYPE_DIRECTORY;
        sftp_attributes_free(attributes);
        if (folder) {
            throw SftpStepError(FailureKind::InvalidInput, UserText::Of("files.targetIsFolder", {path}));
        }
        return true;
    }

    // Puts `from` in the place of `to`, replacing a file there in one step
    // where the server offers posix-rename@openssh.com. The plain SFTP rename
    // of protocol version 3 refuses an existing target, which then stays.
    void Rename(const QString& from, const QString& to)
    {
        if (sftp_extension_supported(m_sftp, "posix-rename@openssh.com", "1") == 1) {
            const uint32_t id = ++m_sftp->id_counter;
            const QByteArray head = SshString(QByteArrayLiteral("posix-rename@openssh.com")) +
                                    SshString(PathBytes(from)) + SshString(PathBytes(to));
            SendPacket(SSH_FXP_EXTENDED, id, head, {}, to);
            const Reply reply = ReadReply(to);
            if (reply.Type != SSH_FXP_STATUS || reply.Id != id) {
                FailRaw(Step::RenameTo, to, Garbled::Unasked);
            }
            if (reply.Word() != SSH_FX_OK) {
                const int code = static_cast<int>(reply.Word());
                throw SftpRefusedError(KindOfStatus(code),
                                       StepMessage(Step::RenameTo, to, StatusText(code)) + QLatin1Char('.'),
                                       StatusReason(code, Step::RenameTo, to));
            }
            return;
        }
        if (sftp_rename(m_sftp, PathBytes(from).constData(), PathBytes(to).constData()) != SSH_OK) {
            FailRefused(Step::RenameTo, to);
        }
    }

    // Removes a file; one that is not there (any more) is no failure.
    void Remove(const QString& path)
    {
        if (sftp_unlink(m_sftp, PathBytes(path).constData()) != SSH_OK) {
            const int code = sftp_get_error(m_sftp);
            if (code != SSH_FX_NO_SUCH_FILE && code != SSH_FX_NO_SUCH_PATH) {
                Fail(Step::Remove, path);
            }
        }
    }

    // Keeps several reads in flight, each at its own offset, and hands the
    // blocks to the sink in file order.
    void Download(const QString& path, QIODevice& sink, int64_t size, const SftpProgress& progress,
                  const Async::CancellationToken& token)
    {
        const QByteArray encoded = PathBytes(path);
        sftp_file file = sftp_open(m_sftp, encoded.constData(), O_RDONLY, 0);
        if (file == nullptr) {
            Fail(Step::Read, path);
        }
        std::unique_ptr<sftp_file_struct, int (*)(sftp_file)> handle(file, sftp_close);

        struct Request {
            uint32_t Id;
            uint64_t Offset;
        };
        std::deque<Request> inFlight;
        uint64_t nextOffset = 0;
        bool endSeen = false;
        auto issue = [&] {
            sftp_seek64(file, nextOffset);
            const int id = sftp_async_read_begin(file, static_cast<uint32_t>(SftpService::ReadBlock));
            if (id < 0) {
                Fail(Step::Read, path);
            }
            inFlight.push_back({static_cast<uint32_t>(id), nextOffset});
            nextOffset += SftpService::ReadBlock;
        };
        QByteArray block(SftpService::ReadBlock, Qt::Uninitialized);
        int64_t received = 0;
        auto deliver = [&](qsizetype count) {
            Touch();
            if (sink.write(block.constData(), count) != count) {
                throw SftpStepError(FailureKind::Failed,
                                    QStringLiteral("The downloaded data cannot be written: ") + sink.errorString(),
                                    UserText::Reason("files.cannotWriteDownload", {sink.errorString()}));
            }
            received += count;
            if (progress && size > 0) {
                progress(static_cast<double>(received) / static_cast<double>(size));
            }
        };

        while (true) {
            while (!endSeen && inFlight.size() < static_cast<size_t>(SftpService::ReadsInFlight)) {
                issue();
            }
            if (inFlight.empty()) {
                break;
            }
            const Request request = inFlight.front();
            inFlight.pop_front();
            const int count = sftp_async_read(file, block.data(), static_cast<uint32_t>(block.size()), request.Id);
            if (count < 0) {
                Fail(Step::Read, path);
            }
            if (endSeen) {
                continue; // answers to reads past the end: nothing to keep
            }
            if (count == 0) {
                endSeen = true;
                continue;
            }
            deliver(count);
            if (count < SftpService::ReadBlock) {
                // A short answer: the rest of this block comes by plain
                // reads (the reads in flight are already at their offsets),
                // or the file ends here.
                sftp_seek64(file, request.Offset + static_cast<uint64_t>(count));
                qsizetype missing = SftpService::ReadBlock - count;
                while (missing > 0) {
                    const ssize_t more = sftp_read(file, block.data(), static_cast<size_t>(missing));
                    if (more < 0) {
                        Fail(Step::Read, path);
                    }
                    if (more == 0) {
                        endSeen = true;
                        break;
                    }
                    deliver(static_cast<qsizetype>(more));
                    missing -= more;
                }
            }
            if (token.IsCancellationRequested()) {
                break;
            }
        }
        token.ThrowIfCancellationRequested();
    }

private:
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

    // As Fail, but a refusal by a server that is still connected is told
    // apart from a broken connection.
    [[noreturn]] void FailRefused(Step step, const QString& path) const
    {
        const int code = m_sftp ? sftp_get_error(m_sftp) : SSH_FX_FAILURE;
        // A missing folder is no refusal: no other way of writing would work.
        if (ssh_is_connected(m_client->NativeSession()) != 0 && code != SSH_FX_CONNECTION_LOST &&
            code != SSH_FX_NO_CONNECTION && code != SSH_FX_OK && code != SSH_FX_NO_SUCH_FILE &&
            code != SSH_FX_NO_SUCH_PATH) {
            throw SftpRefusedError(KindOfStatus(code), StepMessage(step, path, StatusText(code)) + QLatin1Char('.'),
                                   StatusReason(code, step, path));
        }
        Fail(step, path);
    }

    // What was wrong with the bytes of our own packets' answers.
    enum class Garbled { Unasked, Malformed, Lost };

    // A status the server answered one of our own packets with: as Fail, but
    // the code comes from the answer, not from the library.
    [[noreturn]] void FailStatus(Step step, const QString& path, int code) const
    {
        const bool lost = ssh_is_connected(m_client->NativeSession()) == 0;
        throw SftpStepError(lost ? FailureKind::ConnectionLost : KindOfStatus(code),
                            StepMessage(step, path, StatusText(code)) + QLatin1Char('.'),
                            StatusReason(code, step, path));
    }

    [[noreturn]] void FailRaw(Step step, const QString& path, Garbled why) const
    {
        const QString words = why == Garbled::Unasked     ? QStringLiteral("The server answered a request not asked")
                              : why == Garbled::Malformed ? QStringLiteral("The server sent a malformed answer")
                                                          : StatusText(SSH_FX_CONNECTION_LOST);
        QString message = StepMessage(step, path, words);
        const QString detail = SessionError();
        if (!detail.isEmpty() && !ssh_is_connected(m_client->NativeSession())) {
            message += QStringLiteral(" (") + detail + QLatin1Char(')');
        }
        const bool lost = why == Garbled::Lost || ssh_is_connected(m_client->NativeSession()) == 0;
        const UserText reason = why == Garbled::Malformed ? UserText::Reason("sftp.malformedAnswer", {path})
                                                          : UserText::Reason("sftp.unaskedAnswer", {path});
        throw SftpStepError(lost ? FailureKind::ConnectionLost : FailureKind::ProtocolError, message + QLatin1Char('.'),
                            reason);
    }

    void WriteAll(const char* data, qsizetype length, const QString& path)
    {
        while (length > 0) {
            // 0 is a wait for the server's window that ran out of time, not an
            // error: the watchdog bounds a server that never opens it.
            const int sent = ssh_channel_write(m_sftp->channel, data, static_cast<uint32_t>(length));
            if (sent < 0 || (sent == 0 && (ssh_channel_is_closed(m_sftp->channel) != 0 ||
                                           ssh_is_connected(m_client->NativeSession()) == 0))) {
                FailRaw(Step::Write, path, Garbled::Lost);
            }
            data += sent;
            length -= sent;
        }
    }

    void ReadExactly(char* data, qsizetype length, const QString& path)
    {
        // A read that times out gives 0: the watchdog bounds a silent server.
        while (length > 0) {
            const int got = ssh_channel_read(m_sftp->channel, data, static_cast<uint32_t>(length), 0);
            if (got < 0 || (got == 0 && ssh_channel_is_eof(m_sftp->channel))) {
                FailRaw(Step::Write, path, Garbled::Lost);
            }
            data += got;
            length -= got;
        }
    }

    void SendPacket(uint8_t type, uint32_t id, const QByteArray& head, QByteArrayView data, const QString& path)
    {
        QByteArray packet(9, Qt::Uninitialized);
        qToBigEndian<quint32>(static_cast<quint32>(5 + head.size() + data.size()), packet.data());
        packet[4] = static_cast<char>(type);
        qToBigEndian<quint32>(id, packet.data() + 5);
        packet += head;
        WriteAll(packet.constData(), packet.size(), path);
        if (!data.isEmpty()) {
            WriteAll(data.data(), data.size(), path);
        }
    }

    static QByteArray SshString(QByteArrayView bytes)
    {
        QByteArray out(4, Qt::Uninitialized);
        qToBigEndian<quint32>(static_cast<quint32>(bytes.size()), out.data());
        out.append(bytes.data(), bytes.size());
        return out;
    }

    void SendWrite(uint32_t id, const QByteArray& fileHandle, uint64_t offset, QByteArrayView data, const QString& path)
    {
        QByteArray head = SshString(fileHandle);
        QByteArray tail(12, Qt::Uninitialized);
        qToBigEndian<quint64>(offset, tail.data());
        qToBigEndian<quint32>(static_cast<quint32>(data.size()), tail.data() + 8);
        head += tail;
        SendPacket(SSH_FXP_WRITE, id, head, data, path);
    }

    Reply ReadReply(const QString& path)
    {
        char prefix[9];
        ReadExactly(prefix, 4, path);
        const quint32 length = qFromBigEndian<quint32>(prefix);
        // An answer to a write or to the limits request is small.
        if (length < 5 || length > 256 * 1024) {
            FailRaw(Step::Write, path, Garbled::Malformed);
        }
        ReadExactly(prefix + 4, 5, path);
        Reply reply;
        reply.Type = static_cast<uint8_t>(prefix[4]);
        reply.Id = qFromBigEndian<quint32>(prefix + 5);
        reply.Rest.resize(static_cast<qsizetype>(length) - 5);
        ReadExactly(reply.Rest.data(), reply.Rest.size(), path);
        return reply;
    }

    // The largest write the server accepts: what it states through the
    // limits@openssh.com extension (capped), or the 32 KiB every server must.
    qsizetype WriteSize()
    {
        if (m_writeSize > 0) {
            return m_writeSize;
        }
        m_writeSize = SftpService::DefaultWriteBlock;
        if (sftp_extension_supported(m_sftp, "limits@openssh.com", "1") == 1) {
            const uint32_t id = ++m_sftp->id_counter;
            const QString what = QStringLiteral("limits@openssh.com");
            SendPacket(SSH_FXP_EXTENDED, id, SshString(what.toLatin1()), {}, what);
            const Reply reply = ReadReply(what);
            // max-packet-length, max-read-length, max-write-length, max-open-handles
            if (reply.Type == SSH_FXP_EXTENDED_REPLY && reply.Id == id) {
                const uint64_t maxWrite = reply.Long(16);
                if (maxWrite >= 1024) {
                    m_writeSize = static_cast<qsizetype>(std::min<uint64_t>(maxWrite, SftpService::MaxWriteBlock));
                }
            }
        }
        return m_writeSize;
    }

    void Touch()
    {
        if (m_watchdog) {
            m_watchdog->Touch();
        }
    }

    QString SessionError() const
    {
        const char* text = ssh_get_error(m_client->NativeSession());
        return text ? QString::fromUtf8(text) : QString();
    }

    std::shared_ptr<SshClient> m_client;
    sftp_session m_sftp = nullptr;
    Ssh::SshWatchdog* m_watchdog = nullptr;
    qsizetype m_writeSize = 0;
};

struct HostKeyObservation {
    std::optional<QString> Presented;
    bool Mismatch = false;
};

// What a failed connect leaves for the result.
struct ConnectFailure {
    bool HostKeyMismatch = false;
    QString Message;
    FailureKind Kind = FailureKind::Failed;
    std::optional<UserText> Statement;
};

struct Connected {
    std::shared_ptr<SftpChannel> Channel;
    std::optional<ConnectFailure> Failure;
};

// The message of a failure of a step, for the result; cancellation and
// unexpected errors are raised again.
QString StepFailureMessage(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Async::OperationCanceledError&) {
        throw;
    } catch (const Error& e) {
        return e.Message();
    }
}

QString StalledMessage(std::chrono::milliseconds limit)
{
    return QStringLiteral("The SFTP server did not answer within %1 seconds.")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}

// Runs a blocking step of the channel on the pool under a watchdog: the
// caller's cancel ends it within moments (raised as a cancellation), and a
// server silent for the stall limit ends it with a message saying so.
// QCoro keeps a task's own failure as an exception_ptr: it cannot be the result.
struct GuardedOutcome {
    std::exception_ptr Failure;
};

template<typename Step>
QCoro::Task<GuardedOutcome> RunGuardedAsync(std::shared_ptr<SftpChannel> channel, Step& step,
                                            std::chrono::milliseconds stallLimit, Async::CancellationToken token)
{
    auto watchdog = std::make_shared<Ssh::SshWatchdog>(channel->Client(), token, stallLimit);
    auto run = [channel, watchdog, &step] {
        channel->SetWatchdog(watchdog.get());
        try {
            step(*channel);
        } catch (...) {
            channel->SetWatchdog(nullptr);
            throw;
        }
        channel->SetWatchdog(nullptr);
    };
    std::exception_ptr failure;
    try {
        co_await Async::RunBlocking(Async::SshThreadPool(), run, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && token.IsCancellationRequested()) {
        failure = std::make_exception_ptr(Async::OperationCanceledError());
    } else if (failure && watchdog->Stalled()) {
        failure = std::make_exception_ptr(SftpStepError(FailureKind::TimedOut, StalledMessage(stallLimit)));
    }
    co_return GuardedOutcome{failure};
}

// The pin as the user may have copied it: ssh-keygen -l prints it after
// "SHA256:", the form of the SSH layer has no prefix.
QString WithoutHashPrefix(const QString& pin)
{
    const QString trimmed = pin.trimmed();
    static const QString prefix = QStringLiteral("SHA256:");
    return trimmed.startsWith(prefix, Qt::CaseInsensitive) ? trimmed.mid(prefix.size()) : trimmed;
}

QCoro::Task<Connected> ConnectAsync(SftpTarget target, Credentials::ICredentialStore& credentials,
                                    std::chrono::milliseconds stallLimit, Async::CancellationToken token)
{
    Ssh::SshLogin login = co_await Ssh::SshConnector::BuildAuthMethodsAsync(
        target.Auth, target.CredentialId, target.Username, credentials, SftpService::EndpointLabel());
    if (target.Host.trimmed().isEmpty() || login.Username.trimmed().isEmpty()) {
        throw ArgumentError(FailureKind::InvalidInput, UserText::Of("sftp.hostAndUserNeeded"));
    }
    if (target.Port < 1 || target.Port > 65535) {
        throw ArgumentOutOfRangeError(FailureKind::InvalidInput,
                                      UserText::Of("files.portOutOfRange", {QString::number(target.Port)}));
    }
    auto client = std::make_shared<SshClient>(Ssh::SshConnectionSettings{
        target.Host, target.Port, login.Username, std::move(login.AuthMethods), SftpService::ConnectTimeout});
    auto observation = std::make_shared<HostKeyObservation>();
    const QString expected = WithoutHashPrefix(target.ExpectedHostKeyFingerprint);
    // Exact comparison: an empty or missing pin matches no key, so a
    // connection is never made to an unconfirmed host.
    client->SetHostKeyCheck([expected, observation](const QString& presented) {
        observation->Presented = presented;
        if (expected.isEmpty() || presented != expected) {
            observation->Mismatch = true;
            return false;
        }
        return true;
    });

    auto channel = std::make_shared<SftpChannel>(client);
    auto open = [client](SftpChannel& opening) {
        client->Connect();
        opening.Open();
    };
    const GuardedOutcome opened = co_await RunGuardedAsync(channel, open, stallLimit, token);
    const std::exception_ptr failure = opened.Failure;
    if (!failure) {
        co_return Connected{channel, std::nullopt};
    }
    auto close = [channel] { channel->Close(); };
    co_await Async::RunBlocking(Async::SshThreadPool(), close, Async::CancellationToken::None());
    if (observation->Mismatch) {
        qCWarning(sftpLog).noquote() << QStringLiteral(
                                            "SFTP host key %1 of %2 differs from the confirmed %3; nothing was sent")
                                            .arg(observation->Presented.value_or(QString()), target.Host, expected);
        const QString presented = observation->Presented.value_or(QString());
        co_return Connected{nullptr,
                            ConnectFailure{true, PinMismatchMessage(expected, presented), FailureKind::IdentityChanged,
                                           PinMismatchStatement(expected, presented)}};
    }
    const QString message = StepFailureMessage(failure);
    qCInfo(sftpLog).noquote()
        << QStringLiteral("SFTP to %1 port %2 failed: %3").arg(target.Host).arg(target.Port).arg(message);
    co_return Connected{nullptr, ConnectFailure{false, message, Core::KindOf(failure), StatementOf(failure)}};
}

// Runs the step on the pool over a fresh connection and always closes it.
// Gives the failure for the result, or none.
template<typename Step>
QCoro::Task<std::optional<ConnectFailure>> RunStepAsync(SftpTarget target, Credentials::ICredentialStore& credentials,
                                                        Step& step, std::chrono::milliseconds stallLimit,
                                                        Async::CancellationToken token)
{
    Connected connected = co_await ConnectAsync(target, credentials, stallLimit, token);
    if (!connected.Channel) {
        co_return connected.Failure;
    }
    std::shared_ptr<SftpChannel> channel = connected.Channel;
    const GuardedOutcome ran = co_await RunGuardedAsync(channel, step, stallLimit, token);
    const std::exception_ptr failure = ran.Failure;
    // A server that stopped answering has had its socket cut already, so
    // closing does not wait for it.
    auto close = [channel] { channel->Close(); };
    co_await Async::RunBlocking(Async::SshThreadPool(), close, Async::CancellationToken::None());
    if (!failure) {
        co_return std::nullopt;
    }
    const QString message = StepFailureMessage(failure);
    qCInfo(sftpLog).noquote() << QStringLiteral("SFTP on %1 failed: %2").arg(target.Host, message);
    co_return ConnectFailure{false, message, Core::KindOf(failure), StatementOf(failure)};
}

} // namespace

SftpService::SftpService(Credentials::ICredentialStore& credentials, std::chrono::milliseconds stallTimeout)
    : m_credentials(credentials), m_stallTimeout(stallTimeout)
{
}

QCoro::Task<SftpListResult> SftpService::ListDirectoryAsync(SftpTarget target, QString path,
                                                            Async::CancellationToken token)
{
    QList<SftpDirectoryEntry> entries;
    QString listed = path;
    auto step = [&entries, &listed, token](SftpChannel& channel) {
        if (listed.isEmpty()) {
            listed = channel.Home();
        }
        entries = channel.List(listed, token);
    };
    const std::optional<ConnectFailure> failure =
        co_await RunStepAsync(std::move(target), m_credentials, step, m_stallTimeout, token);
    if (failure) {
        SftpListResult result{false, failure->HostKeyMismatch, failure->Message, std::nullopt};
        result.Kind = failure->Kind;
        result.Statement = failure->Statement;
        co_return result;
    }
    co_return SftpListResult{true, false, std::nullopt, entries, listed};
}

QCoro::Task<SftpUploadResult> SftpService::UploadAsync(SftpTarget target, QIODevice& content, QString remotePath,
                                                       UploadPlan plan, SftpProgress progress,
                                                       Async::CancellationToken token)
{
    SftpUploadResult result;
    UploadReport& report = result.Upload;
    const QString temporary = plan.InPlace ? remotePath : RemoteUpload::TemporaryPath(remotePath);
    bool opened = false;
    bool renameSent = false;
    // Once every byte is on the server, closing and renaming run to their
    // end (bounded by the stall limit).
    Async::UploadCancelShield shield(token);
    // No listing or upload of this process takes the file for a leftover
    // while this one writes it.
    const RemoteUpload::Hold held(temporary);
    auto step = [&](SftpChannel& channel) {
        if (!plan.ReplaceExisting && channel.Exists(remotePath)) {
            report.Refusal = UploadRefusal::Exists;
            return;
        }
        channel.SweepLeftovers(RemoteUpload::FolderOf(remotePath), shield.Token());
        try {
            channel.Upload(content, temporary, !plan.InPlace, progress, opened, shield, shield.Token());
        } catch (const SftpRefusedError&) {
            if (opened || plan.InPlace) {
                throw;
            }
            report.Refusal = UploadRefusal::TemporaryRefused;
            throw;
        }
        if (plan.InPlace) {
            return;
        }
        renameSent = true;
        try {
            channel.Rename(temporary, remotePath);
        } catch (const SftpRefusedError&) {
            report.Refusal = UploadRefusal::RenameRefused;
            // The connection still works: the complete copy goes at once.
            channel.Remove(temporary);
            opened = false;
            throw;
        }
    };
    Connected connected = co_await ConnectAsync(target, m_credentials, m_stallTimeout, token);
    if (!connected.Channel) {
        SftpUploadResult refused{false, connected.Failure->HostKeyMismatch, connected.Failure->Message, {}};
        refused.Kind = connected.Failure->Kind;
        refused.Statement = connected.Failure->Statement;
        co_return refused;
    }
    std::shared_ptr<SftpChannel> channel = connected.Channel;
    const GuardedOutcome ran = co_await RunGuardedAsync(channel, step, m_stallTimeout, shield.Token());
    auto close = [channel] { channel->Close(); };
    co_await Async::RunBlocking(Async::SshThreadPool(), close, Async::CancellationToken::None());
    if (!ran.Failure) {
        result.Success = report.Refusal == UploadRefusal::None;
        co_return result;
    }
    QString message;
    try {
        std::rethrow_exception(ran.Failure);
    } catch (const Async::OperationCanceledError& e) {
        message = e.Message();
    } catch (const Error& e) {
        message = e.Message();
    }
    qCInfo(sftpLog).noquote()
        << QStringLiteral("SFTP upload to %1 on %2 failed: %3").arg(remotePath, target.Host, message);
    result.ErrorMessage = message;
    result.Kind = Core::KindOf(ran.Failure);
    result.Statement = StatementOf(ran.Failure);
    if (!opened) {
        co_return result;
    }
    if (plan.InPlace) {
        report.Remains = UploadRemains::TargetIncomplete;
        co_return result;
    }
    // The step was cut (a cancel, a lost connection): the temporary file goes
    // over a connection of its own, under a deadline of its own.
    bool gone = false;
    try {
        Async::CancellationTokenSource limit(RemoteUpload::CleanupTimeout);
        auto remove = [&temporary, &gone](SftpChannel& cleaning) {
            gone = !cleaning.Exists(temporary);
            if (!gone) {
                cleaning.Remove(temporary);
            }
        };
        const std::optional<ConnectFailure> failure =
            co_await RunStepAsync(target, m_credentials, remove, m_stallTimeout, limit.Token());
        if (failure) {
            report.Remains = renameSent ? UploadRemains::CompleteCopyLeft : UploadRemains::TemporaryLeft;
            report.Leftover = temporary;
        }
    } catch (...) {
        report.Remains = renameSent ? UploadRemains::CompleteCopyLeft : UploadRemains::TemporaryLeft;
        report.Leftover = temporary;
    }
    if (gone && renameSent) {
        // The rename went through before the connection was cut.
        co_return SftpUploadResult{true, false, std::nullopt, {}};
    }
    co_return result;
}

QCoro::Task<SftpDownloadResult> SftpService::DownloadToAsync(SftpTarget target, QString remotePath, QIODevice& sink,
                                                             SftpProgress progress, Async::CancellationToken token)
{
    auto step = [&sink, &remotePath, &progress, token](SftpChannel& channel) {
        const int64_t size = channel.Size(remotePath);
        token.ThrowIfCancellationRequested();
        channel.Download(remotePath, sink, size, progress, token);
    };
    const std::optional<ConnectFailure> failure =
        co_await RunStepAsync(std::move(target), m_credentials, step, m_stallTimeout, token);
    if (failure) {
        SftpDownloadResult result{false, failure->HostKeyMismatch, failure->Message, std::nullopt};
        result.Kind = failure->Kind;
        result.Statement = failure->Statement;
        co_return result;
    }
    co_return SftpDownloadResult{true, false, std::nullopt, std::nullopt};
}

QCoro::Task<SftpDownloadResult> SftpService::DownloadAsync(SftpTarget target, QString remotePath, SftpProgress progress,
                                                           Async::CancellationToken token)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SftpDownloadResult result =
        co_await DownloadToAsync(std::move(target), std::move(remotePath), buffer, std::move(progress), token);
    if (result.Success) {
        result.Data = buffer.data();
    }
    co_return result;
}

} // namespace Tollgard::Core::Sftp
