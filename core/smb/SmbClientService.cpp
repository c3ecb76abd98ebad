#include "core/smb/SmbClientService.h"

#include "core/common/ControlCharacters.h"
#include "core/smb/SmbLog.h"

#include <QFile>
#include <QSaveFile>

#include <exception>
#include <functional>

namespace Tollgard::Core::Smb {

using Async::CancellationToken;
using Async::OperationCanceledError;

namespace {

// The job on an open handle: a listing, a read or a write.
using FileJob = std::function<QCoro::Task<>(Smb2Session&, const SmbOpenFile&)>;

struct FileRun {
    Result<> Done;
    bool JobFailed = false; // the handle was open and the job itself failed
    SmbNotice Notice;
};

UserText MappedToGuestNotice() { return UserText::Of("smb.mappedToGuest"); }

// The server, the share and the path go into the tree connect and into
// every CREATE as names: a line break or a NUL would be sent as part of the
// name and refused with a bare status, or name another file. Nothing is
// sent then.
std::optional<UserText> RefusedName(const SmbConnection& connection, const QString& path)
{
    if (ControlCharacters::In(connection.Host)) {
        return UserText::Of("input.controlCharacter.address");
    }
    if (ControlCharacters::In(connection.Share)) {
        return UserText::Of("input.controlCharacter.share");
    }
    if (ControlCharacters::In(path)) {
        return UserText::Of("input.controlCharacter.path");
    }
    return std::nullopt;
}

QString Joined(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

// Removes the leftovers of cut-off uploads among the entries of `folder`
// (RemoteUpload::IsLeftover, by the write time the server gives when the
// file is opened) and gives the names of those removed. One that will not go
// (no right, open elsewhere) stays: this is housekeeping, never the caller's
// failure; only a cancel goes on.
QCoro::Task<QStringList> RemoveLeftoversAsync(Smb2Session& session, QString folder, QList<SmbDirectoryEntry> entries,
                                              CancellationToken token)
{
    QStringList removed;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const SmbDirectoryEntry& entry : entries) {
        if (entry.IsDirectory || !RemoteUpload::IsTemporaryName(entry.Name)) {
            continue;
        }
        const QString path = Joined(folder, entry.Name);
        try {
            const SmbCreateOutcome seen = co_await session.TryCreateAsync(path, SmbOpenKind::Attributes, token);
            if (seen.Status != NtStatus::Success) {
                continue;
            }
            co_await session.CloseAsync(seen.File.FileId, token);
            if (!RemoteUpload::IsLeftover(entry.Name, seen.LastWritten, now)) {
                continue;
            }
            const SmbCreateOutcome doomed = co_await session.TryCreateAsync(path, SmbOpenKind::DeleteOnClose, token);
            if (doomed.Status != NtStatus::Success) {
                continue;
            }
            co_await session.CloseAsync(doomed.File.FileId, token);
            qCInfo(smbLog).noquote() << QStringLiteral("Removed the leftover upload \"%1\"").arg(path);
            removed.append(entry.Name);
        } catch (const OperationCanceledError&) {
            throw;
        } catch (const Error&) {
            break;
        }
    }
    co_return removed;
}

// Before an upload: the leftovers in the folder it writes into go.
QCoro::Task<> SweepFolderAsync(Smb2Session& session, QString folder, CancellationToken token)
{
    QList<SmbDirectoryEntry> entries;
    try {
        const SmbOpenFile directory = co_await session.CreateAsync(folder, true, false, token);
        std::exception_ptr failure;
        try {
            entries = co_await session.QueryDirectoryAsync(directory.FileId, token);
        } catch (...) {
            failure = std::current_exception();
        }
        co_await session.CloseAsync(directory.FileId, token);
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const OperationCanceledError&) {
        throw;
    } catch (const Error&) {
        co_return;
    }
    const QStringList removed = co_await RemoveLeftoversAsync(session, folder, entries, token);
    Q_UNUSED(removed);
}

std::optional<Failure> RefusedFailure(const SmbConnection& connection, const QString& path)
{
    const std::optional<UserText> refused = RefusedName(connection, path);
    if (!refused) {
        return std::nullopt;
    }
    return Failure(FailureKind::InvalidInput, *refused, FailureStage::Connect);
}

// A failure of the kinds that become results, as the token tells a deadline
// from the caller's cancel; any other failure is raised again.
Failure ResultFailureOf(const std::exception_ptr& error, FailureStage stage, const CancellationToken& token)
{
    try {
        std::rethrow_exception(error);
    } catch (const SmbProtocolException&) {
    } catch (const SmbIoError&) {
    } catch (const OperationCanceledError&) {
    }
    return token.FailureOf(error, stage);
}

// Where a failure met before the session was ready happened: it connects,
// logs in and connects to the share.
FailureStage SessionStage(const std::exception_ptr& error)
{
    return KindOf(error) == FailureKind::LoginRefused ? FailureStage::Login : FailureStage::Connect;
}

} // namespace

SmbClientService::SmbClientService(std::chrono::milliseconds exchangeTimeout) : m_exchangeTimeout(exchangeTimeout) {}

QString SmbClientService::NormalizePath(const QString& path)
{
    const auto separator = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    qsizetype begin = 0;
    qsizetype end = path.size();
    while (begin < end && separator(path.at(begin)))
        ++begin;
    while (end > begin && separator(path.at(end - 1)))
        --end;
    return path.sliced(begin, end - begin);
}

QCoro::Task<std::unique_ptr<Smb2Session>> SmbClientService::ConnectAsync(SmbConnection connection,
                                                                         CancellationToken token)
{
    auto session = co_await Smb2Session::ConnectAsync(connection.Host, connection.Port, token, m_exchangeTimeout);
    std::exception_ptr failure;
    try {
        co_await session->LoginAsync(connection.User, connection.Password, connection.Domain, token);
        const QString unc = QStringLiteral("\\\\") + connection.Host + QLatin1Char('\\') + connection.Share;
        co_await session->TreeConnectAsync(unc, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await session->DisposeAsync();
        std::rethrow_exception(failure);
    }
    co_return session;
}

SmbClientService::SessionOpener SmbClientService::Opener(SmbConnection connection, CancellationToken token)
{
    return [=, this] { return ConnectAsync(connection, token); };
}

namespace {

QCoro::Task<FileRun> RunOnFile(SmbClientService::SessionOpener connect, QString path, bool directory, bool write,
                               FileJob job, CancellationToken token)
{
    FileRun outcome;
    std::exception_ptr failure;
    std::unique_ptr<Smb2Session> session;
    try {
        session = co_await connect();
        if (session->IsMappedToGuest())
            outcome.Notice = MappedToGuestNotice();
        const QString normalized = SmbClientService::NormalizePath(path);
        const SmbOpenFile file = co_await session->CreateAsync(normalized, directory, write, token);
        std::exception_ptr jobFailure;
        try {
            co_await job(*session, file);
        } catch (...) {
            jobFailure = std::current_exception();
        }
        try {
            co_await session->CloseAsync(file.FileId, token);
        } catch (...) {
            // The job's own failure is the one worth reporting; a CLOSE that
            // fails after it (typically on the same broken connection) is not.
            if (!jobFailure)
                failure = std::current_exception();
        }
        if (jobFailure) {
            failure = jobFailure;
            outcome.JobFailed = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (session)
        co_await session->DisposeAsync();
    if (failure) {
        outcome.Done = Fail(ResultFailureOf(failure, session ? FailureStage::Command : SessionStage(failure), token));
    }
    co_return outcome;
}

} // namespace

QCoro::Task<SmbListResult> SmbClientService::ListDirectoryAsync(SmbConnection connection, QString path,
                                                                CancellationToken token)
{
    if (auto refused = RefusedFailure(connection, path)) {
        co_return SmbListResult{Fail(*refused), std::nullopt};
    }
    QList<SmbDirectoryEntry> entries;
    const QString folder = NormalizePath(path);
    FileJob job = [&entries, &folder, token](Smb2Session& session, const SmbOpenFile& file) -> QCoro::Task<> {
        entries = co_await session.QueryDirectoryAsync(file.FileId, token);
        // Leftovers of cut-off uploads go with the listing that finds them.
        const QStringList removed = co_await RemoveLeftoversAsync(session, folder, entries, token);
        entries.removeIf([&removed](const SmbDirectoryEntry& entry) { return removed.contains(entry.Name); });
    };
    const SessionOpener connect = Opener(connection, token);
    const FileRun outcome = co_await RunOnFile(connect, path, true, false, job, token);
    if (!outcome.Done)
        co_return SmbListResult{Fail(outcome.Done.error()), outcome.Notice};
    co_return SmbListResult{entries, outcome.Notice};
}

QCoro::Task<SmbTransferResult> SmbClientService::DownloadToAsync(SmbConnection connection, QString path, SmbSink sink,
                                                                 SmbProgress progress, CancellationToken token)
{
    if (auto refused = RefusedFailure(connection, path)) {
        co_return SmbTransferResult{Fail(*refused)};
    }
    FileJob job = [&sink, &progress, token](Smb2Session& session, const SmbOpenFile& file) -> QCoro::Task<> {
        const std::int64_t read = co_await session.ReadFileAsync(file.FileId, file.EndOfFile, sink, progress, token);
        Q_UNUSED(read);
    };
    const SessionOpener connect = Opener(connection, token);
    const FileRun outcome = co_await RunOnFile(connect, path, false, false, job, token);
    co_return SmbTransferResult{outcome.Done, outcome.Notice};
}

QCoro::Task<SmbDownloadResult> SmbClientService::DownloadAsync(SmbConnection connection, QString path,
                                                               SmbProgress progress, CancellationToken token)
{
    QByteArray data;
    SmbSink sink = [&data](QByteArrayView piece) { data.append(piece); };
    const SmbTransferResult result = co_await DownloadToAsync(connection, path, sink, progress, token);
    if (!result.Outcome)
        co_return SmbDownloadResult{Fail(result.Outcome.error()), result.Notice};
    co_return SmbDownloadResult{data, result.Notice};
}

QCoro::Task<SmbTransferResult> SmbClientService::UploadInPlaceAsync(SmbConnection connection, QString path,
                                                                    SmbSource source, SmbProgress progress,
                                                                    CancellationToken token)
{
    if (auto refused = RefusedFailure(connection, path)) {
        co_return SmbTransferResult{Fail(*refused)};
    }
    FileJob job = [&source, &progress, token](Smb2Session& session, const SmbOpenFile& file) -> QCoro::Task<> {
        const std::int64_t written = co_await session.WriteFileAsync(file.FileId, source, progress, token);
        Q_UNUSED(written);
    };
    const SessionOpener connect = Opener(connection, token);
    const FileRun outcome = co_await RunOnFile(connect, path, false, true, job, token);
    SmbTransferResult result{outcome.Done, outcome.Notice};
    if (outcome.JobFailed)
        result.Upload.Remains = UploadRemains::TargetIncomplete;
    co_return result;
}

QCoro::Task<bool> SmbClientService::RemoveLeftoverAsync(SmbConnection connection, QString path)
{
    Async::CancellationTokenSource limit(RemoteUpload::CleanupTimeout);
    const CancellationToken token = limit.Token();
    std::unique_ptr<Smb2Session> session;
    bool removed = false;
    try {
        session = co_await ConnectAsync(connection, token);
        const SmbCreateOutcome opened = co_await session->TryCreateAsync(path, SmbOpenKind::DeleteOnClose, token);
        if (opened.Status == NtStatus::Success) {
            co_await session->CloseAsync(opened.File.FileId, token);
            removed = true;
        } else {
            removed = opened.Status == NtStatus::ObjectNameNotFound;
        }
    } catch (const Error&) {
        // The connection, the time limit or the server failed: the file stays.
    }
    if (session)
        co_await session->DisposeAsync();
    co_return removed;
}

QCoro::Task<SmbTransferResult> SmbClientService::UploadFromAsync(SmbConnection connection, QString path,
                                                                 UploadPlan plan, SmbSource source,
                                                                 SmbProgress progress, CancellationToken token)
{
    if (auto refused = RefusedFailure(connection, path)) {
        co_return SmbTransferResult{Fail(*refused)};
    }
    const QString target = NormalizePath(path);
    const QString temporary = RemoteUpload::TemporaryPath(target);
    // No listing or upload of this process takes the file for a leftover
    // while this one writes it.
    const RemoteUpload::Hold held(temporary);
    SmbTransferResult result;
    std::exception_ptr failure;
    std::unique_ptr<Smb2Session> session;
    bool written = false;
    bool complete = false;
    bool inPlace = false;
    bool connected = false;
    try {
        session = co_await ConnectAsync(connection, token);
        connected = true;
        if (session->IsMappedToGuest())
            result.Notice = MappedToGuestNotice();
        if (!plan.ReplaceExisting) {
            const SmbCreateOutcome there = co_await session->TryCreateAsync(target, SmbOpenKind::Attributes, token);
            if (there.Status == NtStatus::Success) {
                co_await session->CloseAsync(there.File.FileId, token);
                if (there.IsDirectory)
                    throw SmbProtocolException(FailureKind::InvalidInput,
                                               UserText::Of("files.targetIsFolder", {target}));
                result.Upload.Refusal = UploadRefusal::Exists;
            }
        }
        if (result.Upload.Refusal == UploadRefusal::None) {
            QString folder = RemoteUpload::FolderOf(target);
            folder.chop(folder.isEmpty() ? 0 : 1);
            co_await SweepFolderAsync(*session, folder, token);
        }
        if (result.Upload.Refusal == UploadRefusal::None && plan.InPlace) {
            inPlace = true;
        } else if (result.Upload.Refusal == UploadRefusal::None) {
            const SmbCreateOutcome created =
                co_await session->TryCreateAsync(temporary, SmbOpenKind::NewRenamable, token);
            if (created.Status == NtStatus::ObjectPathNotFound || created.Status == NtStatus::ObjectNameNotFound) {
                // No folder to write into: no other way would work either.
                Smb2Session::ThrowCreateFailure(target, created.Status);
            } else if (created.Status != NtStatus::Success) {
                result.Upload.Refusal = UploadRefusal::TemporaryRefused;
                // Refused as any other request: a full disk, a missing
                // right or a name taken, by its status.
                result.Outcome = Fail(Failure(KindOfNtStatus(created.Status),
                                              Smb2Session::CreateFailureText(temporary, created.Status),
                                              Smb2Session::CreateFailureReason(temporary, created.Status)));
            } else {
                const QByteArray fileId = created.File.FileId;
                written = true;
                const std::int64_t sent = co_await session->WriteFileAsync(fileId, source, progress, token);
                Q_UNUSED(sent);
                complete = true;
                // Every byte is on the server: the rename is not cancelled any more (the
                // exchange time-out still bounds it), so a late cancel keeps a complete upload.
                const std::uint32_t renamed =
                    co_await session->RenameAsync(fileId, target, true, CancellationToken::None());
                if (renamed == NtStatus::Success) {
                    written = false;
                } else {
                    result.Upload.Refusal = UploadRefusal::RenameRefused;
                    result.Outcome = Fail(Failure(
                        KindOfNtStatus(renamed),
                        QStringLiteral("Could not rename to '%1' (status %2).").arg(target, FormatStatus(renamed)),
                        UserText::Reason("smb.renameFailed", {target, FormatStatus(renamed)})));
                }
                try {
                    co_await session->CloseAsync(fileId, CancellationToken::None());
                } catch (...) {
                    // Once renamed, the file is in place: a handle the server
                    // drops with the connection changes nothing.
                    if (written || result.Upload.Refusal != UploadRefusal::None)
                        throw;
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (session)
        co_await session->DisposeAsync();
    if (failure) {
        result.Outcome =
            Fail(ResultFailureOf(failure, connected ? FailureStage::Command : SessionStage(failure), token));
    }
    if (inPlace && !failure)
        co_return co_await UploadInPlaceAsync(connection, target, std::move(source), std::move(progress), token);
    // The temporary file goes once its connection is closed (a cut transfer
    // leaves that one out of step), over a session of its own.
    if (written && !co_await RemoveLeftoverAsync(connection, temporary)) {
        result.Upload.Remains = complete ? UploadRemains::CompleteCopyLeft : UploadRemains::TemporaryLeft;
        result.Upload.Leftover = temporary;
    }
    if (result.Outcome && result.Upload.Refusal == UploadRefusal::Exists) {
        SmbTransferResult kept{RemoteUpload::Kept(target).Outcome, result.Notice, result.Upload};
        co_return kept;
    }
    co_return result;
}

QCoro::Task<SmbTransferResult> SmbClientService::UploadAsync(SmbConnection connection, QString path, QByteArray data,
                                                             SmbProgress progress, CancellationToken token)
{
    SmbSource source = SmbSource::FromBytes(data);
    SmbTransferResult result =
        co_await UploadFromAsync(connection, path, UploadPlan{true, false}, source, progress, token);
    co_return result;
}

QCoro::Task<SmbTransferResult> SmbClientService::DownloadToFileAsync(SmbConnection connection, QString path,
                                                                     QString localPath, SmbProgress progress,
                                                                     CancellationToken token)
{
    // Written beside the target and renamed over it only when complete.
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly)) {
        co_return SmbTransferResult{Fail(Failure(FailureKind::Failed, file.errorString()))};
    }
    SmbSink sink = [&file](QByteArrayView piece) {
        if (file.write(piece.data(), piece.size()) != piece.size())
            throw SmbIoError(FailureKind::Failed, file.errorString());
    };
    SmbTransferResult result = co_await DownloadToAsync(connection, path, sink, progress, token);
    if (!result.Outcome) {
        file.cancelWriting();
        co_return result;
    }
    if (!file.commit()) {
        result.Outcome = Fail(Failure(FailureKind::Failed, file.errorString()));
    }
    co_return result;
}

QCoro::Task<SmbTransferResult> SmbClientService::UploadFileAsync(SmbConnection connection, QString path,
                                                                 QString localPath, SmbProgress progress,
                                                                 CancellationToken token)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        co_return SmbTransferResult{Fail(Failure(FailureKind::Failed, file.errorString()))};
    }
    SmbSource source{file.size(), [&file](char* dest, qsizetype max) -> qsizetype {
                         const qint64 n = file.read(dest, max);
                         if (n < 0)
                             throw SmbIoError(FailureKind::Failed, file.errorString());
                         return static_cast<qsizetype>(n);
                     }};
    SmbTransferResult result =
        co_await UploadFromAsync(connection, path, UploadPlan{true, false}, source, progress, token);
    co_return result;
}

} // namespace Tollgard::Core::Smb
