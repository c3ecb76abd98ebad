#include "core/sftp/SftpChannel.h"

#include "core/common/RemoteUpload.h"
#include "core/sftp/SftpLog.h"
#include "core/ssh/SshClient.h"
#include "core/ssh/SshWatchdog.h"

#include <fcntl.h>

#include <algorithm>
#include <deque>

namespace Tollgard::Core::Sftp {

namespace {

using Step = SftpChannel::Step;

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

} // namespace

void SftpChannel::Open()
{
    m_sftp = sftp_new(m_client->NativeSession());
    if (m_sftp == nullptr || sftp_init(m_sftp) != SSH_OK) {
        const QString detail = SessionError();
        // libssh's words stay in the log: they say only which request
        // of its own failed.
        throw SftpStepError(FailureKind::HostError, QStringLiteral("The server refused the SFTP subsystem: ") + detail,
                            UserText::Reason("sftp.subsystemRefused"));
    }
}

void SftpChannel::Close()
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

void SftpChannel::Fail(Step step, const QString& path) const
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

QString SftpChannel::Home()
{
    char* real = sftp_canonicalize_path(m_sftp, ".");
    if (real == nullptr) {
        Fail(Step::Home, QStringLiteral("."));
    }
    const QString home = QString::fromUtf8(real);
    ssh_string_free_char(real);
    return home;
}

bool SftpChannel::LeadsToDirectory(const QString& folder, const QString& name)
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

std::optional<SftpChannel::Candidate> SftpChannel::CandidateOf(const QString& name, sftp_attributes attributes)
{
    if (attributes->type != SSH_FILEXFER_TYPE_REGULAR || !RemoteUpload::IsTemporaryName(name) ||
        (attributes->flags & SSH_FILEXFER_ATTR_ACMODTIME) == 0) {
        return std::nullopt;
    }
    return Candidate{name, QDateTime::fromSecsSinceEpoch(attributes->mtime, Qt::UTC)};
}

QString SftpChannel::Joined(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || folder == QLatin1String(".")) {
        return name;
    }
    return folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name;
}

QStringList SftpChannel::RemoveLeftovers(const QString& folder, const QList<Candidate>& candidates)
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

void SftpChannel::SweepLeftovers(const QString& folder, const Async::CancellationToken& token)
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
        if (++seen > MaxListingEntries || token.IsCancellationRequested()) {
            break;
        }
    }
    sftp_closedir(dir);
    token.ThrowIfCancellationRequested();
    RemoveLeftovers(listed, candidates);
}

QList<SftpDirectoryEntry> SftpChannel::List(const QString& path, const Async::CancellationToken& token)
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
        if (entries.size() > MaxListingEntries) {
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
        const QString limit = QString::number(MaxListingEntries);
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

int64_t SftpChannel::Size(const QString& path)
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

void SftpChannel::Upload(QIODevice& content, const QString& path, bool fresh, const SftpProgress& progress,
                         bool& opened, Async::UploadCancelShield& shield, const Async::CancellationToken& token)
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
        while (!end && inFlight.size() < static_cast<size_t>(WritesInFlight)) {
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

bool SftpChannel::Exists(const QString& path)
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

void SftpChannel::Rename(const QString& from, const QString& to)
{
    if (sftp_extension_supported(m_sftp, "posix-rename@openssh.com", "1") == 1) {
        const uint32_t id = ++m_sftp->id_counter;
        const QByteArray head = SshString(QByteArrayLiteral("posix-rename@openssh.com")) + SshString(PathBytes(from)) +
                                SshString(PathBytes(to));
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

void SftpChannel::Remove(const QString& path)
{
    if (sftp_unlink(m_sftp, PathBytes(path).constData()) != SSH_OK) {
        const int code = sftp_get_error(m_sftp);
        if (code != SSH_FX_NO_SUCH_FILE && code != SSH_FX_NO_SUCH_PATH) {
            Fail(Step::Remove, path);
        }
    }
}

void SftpChannel::Download(const QString& path, QIODevice& sink, int64_t size, const SftpProgress& progress,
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
        const int id = sftp_async_read_begin(file, static_cast<uint32_t>(ReadBlock));
        if (id < 0) {
            Fail(Step::Read, path);
        }
        inFlight.push_back({static_cast<uint32_t>(id), nextOffset});
        nextOffset += ReadBlock;
    };
    QByteArray block(ReadBlock, Qt::Uninitialized);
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
        while (!endSeen && inFlight.size() < static_cast<size_t>(ReadsInFlight)) {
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
        if (count < ReadBlock) {
            // A short answer: the rest of this block comes by plain
            // reads (the reads in flight are already at their offsets),
            // or the file ends here.
            sftp_seek64(file, request.Offset + static_cast<uint64_t>(count));
            qsizetype missing = ReadBlock - count;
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

void SftpChannel::FailRefused(Step step, const QString& path) const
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

void SftpChannel::FailStatus(Step step, const QString& path, int code) const
{
    const bool lost = ssh_is_connected(m_client->NativeSession()) == 0;
    throw SftpStepError(lost ? FailureKind::ConnectionLost : KindOfStatus(code),
                        StepMessage(step, path, StatusText(code)) + QLatin1Char('.'), StatusReason(code, step, path));
}

void SftpChannel::FailRaw(Step step, const QString& path, Garbled why) const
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

void SftpChannel::WriteAll(const char* data, qsizetype length, const QString& path)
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

void SftpChannel::ReadExactly(char* data, qsizetype length, const QString& path)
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

void SftpChannel::SendPacket(uint8_t type, uint32_t id, const QByteArray& head, QByteArrayView data,
                             const QString& path)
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

QByteArray SftpChannel::SshString(QByteArrayView bytes)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(bytes.size()), out.data());
    out.append(bytes.data(), bytes.size());
    return out;
}

void SftpChannel::SendWrite(uint32_t id, const QByteArray& fileHandle, uint64_t offset, QByteArrayView data,
                            const QString& path)
{
    QByteArray head = SshString(fileHandle);
    QByteArray tail(12, Qt::Uninitialized);
    qToBigEndian<quint64>(offset, tail.data());
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), tail.data() + 8);
    head += tail;
    SendPacket(SSH_FXP_WRITE, id, head, data, path);
}

SftpChannel::Reply SftpChannel::ReadReply(const QString& path)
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

qsizetype SftpChannel::WriteSize()
{
    if (m_writeSize > 0) {
        return m_writeSize;
    }
    m_writeSize = DefaultWriteBlock;
    if (sftp_extension_supported(m_sftp, "limits@openssh.com", "1") == 1) {
        const uint32_t id = ++m_sftp->id_counter;
        const QString what = QStringLiteral("limits@openssh.com");
        SendPacket(SSH_FXP_EXTENDED, id, SshString(what.toLatin1()), {}, what);
        const Reply reply = ReadReply(what);
        // max-packet-length, max-read-length, max-write-length, max-open-handles
        if (reply.Type == SSH_FXP_EXTENDED_REPLY && reply.Id == id) {
            const uint64_t maxWrite = reply.Long(16);
            if (maxWrite >= 1024) {
                m_writeSize = static_cast<qsizetype>(std::min<uint64_t>(maxWrite, MaxWriteBlock));
            }
        }
    }
    return m_writeSize;
}

void SftpChannel::Touch()
{
    if (m_watchdog) {
        m_watchdog->Touch();
    }
}

QString SftpChannel::SessionError() const
{
    const char* text = ssh_get_error(m_client->NativeSession());
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace Tollgard::Core::Sftp
