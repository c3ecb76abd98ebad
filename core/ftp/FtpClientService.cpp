#include "core/ftp/FtpClientService.h"

#include "core/async/UploadCancelShield.h"
#include "core/common/ExceptionChainFormatter.h"
#include "core/ftp/FtpLog.h"
#include "core/ftp/FtpSession.h"
#include "core/tls/CertificateFingerprint.h"
#include "core/tls/TlsTexts.h"

#include <QBuffer>
#include <QDateTime>
#include <QSaveFile>
#include <QTimeZone>

#include <exception>
#include <functional>

namespace Tollgard::Core::Ftp {

namespace {

struct Login {
    QString Host;
    int Port = 0;
    FtpSecurityMode Mode = FtpSecurityMode::Plain;
    std::optional<QString> Pin;
    QString User;
    QString Password;
};

using SessionWork = std::function<QCoro::Task<>(FtpSession& session, Async::CancellationToken token)>;

// What goes into a command line must stay one line: a CR, LF or NUL would
// end it early and let the rest pass as a command of its own.
std::optional<UserText> RefuseLineBreaks(const Login& login, const QString& path)
{
    if (HasLineBreakOrNul(path)) {
        return UserText::Of("ftp.pathLineBreak");
    }
    if (HasLineBreakOrNul(login.User)) {
        return UserText::Of("ftp.userLineBreak");
    }
    if (HasLineBreakOrNul(login.Password)) {
        return UserText::Of("ftp.passwordLineBreak");
    }
    return std::nullopt;
}

// The failure the operations report as a result, as the token tells a
// deadline from the caller's cancel; any other failure is raised again.
Failure ExpectedFailureOf(const std::exception_ptr& failure, FailureStage stage, const Async::CancellationToken& token)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FtpProtocolException&) {
    } catch (const FtpConnectionError&) {
    } catch (const FtpTlsError&) {
    } catch (const Async::OperationCanceledError&) {
    }
    return token.FailureOf(failure, stage);
}

// Where a failure met before the session was ready happened: the session
// connects, checks the certificate and logs in.
FailureStage SessionStage(const std::exception_ptr& failure)
{
    switch (KindOf(failure)) {
    case FailureKind::IdentityChanged:
        return FailureStage::Identity;
    case FailureKind::LoginRefused:
        return FailureStage::Login;
    default:
        return FailureStage::Connect;
    }
}

// Logs in, runs the work, and closes the session whatever happened; the
// session is closed before a failure is turned into the result.
QCoro::Task<Result<>> RunOnSessionAsync(Login login, SessionWork work, Async::CancellationToken token)
{
    std::exception_ptr failure;
    bool ready = false;
    try {
        std::unique_ptr<FtpSession> session = co_await FtpSession::ConnectAsync(
            login.Host, login.Port, login.Mode, login.Pin, login.User, login.Password, token);
        ready = true;
        try {
            co_await work(*session, token);
        } catch (...) {
            failure = std::current_exception();
        }
        session->Close();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return Result<>();
    }
    Failure failed = ExpectedFailureOf(failure, ready ? FailureStage::Command : SessionStage(failure), token);
    if (!token.IsCancellationRequested()) {
        qCInfo(ftpLog).noquote()
            << QStringLiteral("FTP on %1 port %2 failed: %3").arg(login.Host).arg(login.Port).arg(failed.Message);
    }
    co_return Fail(std::move(failed));
}

using DataWork = std::function<QCoro::Task<>(FtpDataConnection& data, Async::CancellationToken token)>;

// One transfer the server must accept with 125 or 150: a passive data
// connection, the command, the bytes moved by `move`, the data connection
// closed, then the closing reply.
QCoro::Task<> TransferAsync(FtpSession& session, QString command, DataWork move, Async::CancellationToken token)
{
    std::unique_ptr<FtpDataConnection> data = co_await session.OpenPassiveDataConnectionAsync(token);
    co_await session.StartTransferExpectAsync(*data, std::move(command), token);
    co_await move(*data, token);
    data.reset();
    co_await session.ReadFinalTransferResponseAsync(token);
}

// Refuses unsafe text before anything is sent, then runs the work on a session.
QCoro::Task<Result<>> RunCheckedAsync(Login login, QString path, SessionWork work, Async::CancellationToken token)
{
    if (std::optional<UserText> refused = RefuseLineBreaks(login, path)) {
        co_return Fail(Failure(FailureKind::InvalidInput, *refused, FailureStage::Connect));
    }
    co_return co_await RunOnSessionAsync(std::move(login), std::move(work), token);
}

// A folder's entries: MLSD where the server has it (hidden files
// included), else the long listing `list` asks for.
struct Listing {
    QList<FtpDirectoryEntry> Entries;
    bool MachineReadable = false;
};

QCoro::Task<Listing> ReadListingAsync(FtpSession& session, QString path, QString list, Async::CancellationToken token)
{
    std::unique_ptr<FtpDataConnection> data = co_await session.OpenPassiveDataConnectionAsync(token);
    const FtpReply machineReadable = co_await session.StartTransferAsync(*data, QStringLiteral("MLSD ") + path, token);
    if (machineReadable.Code == 125 || machineReadable.Code == 150) {
        const QStringList lines = co_await data->ReadAllLinesAsync(token);
        data.reset();
        co_await session.ReadFinalTransferResponseAsync(token);
        co_return Listing{ParseMlsdLines(lines), true};
    }
    // No MLSD (or not for this path): the long listing of ls instead.
    data.reset();
    QStringList lines;
    DataWork read = [&lines](FtpDataConnection& listing, Async::CancellationToken rt) -> QCoro::Task<> {
        lines = co_await listing.ReadAllLinesAsync(rt);
    };
    co_await TransferAsync(session, list + path, read, token);
    co_return Listing{ParseUnixListLines(lines), false};
}

QString Joined(const QString& folder, const QString& name)
{
    if (folder.isEmpty()) {
        return name;
    }
    return folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name;
}

// The time MDTM gives (RFC 3659: UTC, "213 YYYYMMDDHHMMSS[.sss]"); invalid
// when the server has no MDTM or the reply does not read.
QCoro::Task<QDateTime> LastWrittenAsync(FtpSession& session, QString path, Async::CancellationToken token)
{
    const FtpReply reply = co_await session.SendCommandAndReadResponseAsync(QStringLiteral("MDTM ") + path, token);
    if (reply.Code != 213) {
        co_return QDateTime();
    }
    const QString stamp = reply.Line.mid(4).trimmed().left(14);
    QDateTime written = QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmmss"));
    written.setTimeZone(QTimeZone::utc());
    co_return written;
}

// Removes the leftovers of cut-off uploads among a folder's entries
// (RemoteUpload::IsLeftover, by the server's MDTM) and gives the names of
// those removed. One that will not go (a drop box refuses DELE) stays: this
// is housekeeping, never the caller's failure; only a cancel goes on.
QCoro::Task<QStringList> RemoveLeftoversAsync(FtpSession& session, QString folder, QList<FtpDirectoryEntry> entries,
                                              Async::CancellationToken token)
{
    QStringList removed;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const FtpDirectoryEntry& entry : entries) {
        if (entry.IsDirectory || !RemoteUpload::IsTemporaryName(entry.Name)) {
            continue;
        }
        const QString path = Joined(folder, entry.Name);
        try {
            const QDateTime written = co_await LastWrittenAsync(session, path, token);
            if (!RemoteUpload::IsLeftover(entry.Name, written, now)) {
                continue;
            }
            const FtpReply deleted =
                co_await session.SendCommandAndReadResponseAsync(QStringLiteral("DELE ") + path, token);
            if (deleted.Code == 250) {
                qCInfo(ftpLog).noquote() << QStringLiteral("Removed the leftover upload \"%1\"").arg(path);
                removed.append(entry.Name);
            }
        } catch (const Async::OperationCanceledError&) {
            throw;
        } catch (const FtpProtocolException&) {
            break;
        }
    }
    co_return removed;
}

// A long listing that shows hidden files too (vsftpd and the other ls-like
// servers read "-a"), for the temporary names, which start with a dot. A
// server that refuses it leaves nothing to remove.
QCoro::Task<QStringList> RemoveHiddenLeftoversAsync(FtpSession& session, QString folder, Async::CancellationToken token)
{
    Listing listing;
    try {
        listing = co_await ReadListingAsync(session, folder, QStringLiteral("LIST -a "), token);
    } catch (const Async::OperationCanceledError&) {
        throw;
    } catch (const FtpProtocolException&) {
        co_return QStringList();
    }
    co_return co_await RemoveLeftoversAsync(session, folder, listing.Entries, token);
}

std::optional<int64_t> RemainingLength(const QIODevice& device)
{
    if (device.isSequential()) {
        return std::nullopt;
    }
    return device.size() - device.pos();
}

} // namespace

QCoro::Task<FtpTlsProbeResult> FtpClientService::ProbeTlsFingerprintAsync(QString host, int port,
                                                                          Async::CancellationToken token)
{
    auto timeout = Async::CancellationTokenSource::CreateLinked({token});
    timeout.CancelAfter(TlsProbeTimeout);
    const Async::CancellationToken limited = timeout.Token();

    FtpControlChannel channel;
    std::optional<FtpTlsProbeResult> result;
    std::exception_ptr failure;
    try {
        co_await channel.ConnectAsync(host, port, limited);
        (void)co_await channel.ReadReplyAsync(limited);
        channel.SendCommand(QStringLiteral("AUTH TLS"));
        const FtpReply auth = co_await channel.ReadReplyAsync(limited);
        if (auth.Code != 234) {
            result = Fail(Failure(FailureKind::HostError, TlsRefusedText() + auth.Line,
                                  UserText::Reason("ftp.noTls", {auth.Line}), FailureStage::Connect));
        } else {
            const QSslCertificate certificate = co_await channel.StartTlsCapturingAsync(host, limited);
            if (certificate.isNull()) {
                result = Fail(Failure(FailureKind::ProtocolError, Tls::TlsTexts::NoCertificateMessage(),
                                      UserText::Reason("ftp.noCertificate"), FailureStage::Connect));
            } else {
                result = Tls::CertificateFingerprint::Compute(certificate);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The probe never logs in, so there is no QUIT to send.
    channel.Close();
    if (result) {
        if (!result->has_value()) {
            qCInfo(ftpLog).noquote() << QStringLiteral("TLS probe of %1 port %2 failed: %3")
                                            .arg(host)
                                            .arg(port)
                                            .arg(result->error().Message);
        }
        co_return *result;
    }
    if (!token.IsCancellationRequested()) {
        qCInfo(ftpLog).noquote() << QStringLiteral("TLS probe of %1 port %2 failed: %3")
                                        .arg(host)
                                        .arg(port)
                                        .arg(ExceptionChainFormatter::Describe(failure));
    }
    // The probe's own deadline, not the caller's cancel.
    const bool deadline = KindOf(failure) == FailureKind::Cancelled && !token.IsCancellationRequested();
    Failure failed = ExpectedFailureOf(failure, FailureStage::Connect, token);
    if (deadline) {
        failed.Message = QStringLiteral("The FTP server did not complete the TLS handshake within %1 seconds.")
                             .arg(TlsProbeTimeout.count() / 1000);
    }
    co_return Fail(std::move(failed));
}

QCoro::Task<FtpListResult> FtpClientService::ListDirectoryAsync(QString host, int port, FtpSecurityMode mode,
                                                                std::optional<QString> pinnedFingerprint, QString user,
                                                                QString password, QString path,
                                                                Async::CancellationToken token)
{
    const Login login{host, port, mode, std::move(pinnedFingerprint), std::move(user), std::move(password)};
    QList<FtpDirectoryEntry> entries;
    SessionWork work = [&entries, &path](FtpSession& session, Async::CancellationToken t) -> QCoro::Task<> {
        const Listing listing = co_await ReadListingAsync(session, path, QStringLiteral("LIST "), t);
        entries = listing.Entries;
        // Leftovers of cut-off uploads go with the listing that finds them;
        // a plain long listing hides them.
        QStringList removed;
        if (listing.MachineReadable) {
            removed = co_await RemoveLeftoversAsync(session, path, entries, t);
        } else {
            removed = co_await RemoveHiddenLeftoversAsync(session, path, t);
        }
        entries.removeIf([&removed](const FtpDirectoryEntry& entry) { return removed.contains(entry.Name); });
    };
    const Result<> listed = co_await RunCheckedAsync(login, path, work, token);
    if (!listed) {
        co_return Fail(listed.error());
    }
    co_return entries;
}

QCoro::Task<Result<>> FtpClientService::DownloadToAsync(QString host, int port, FtpSecurityMode mode,
                                                        std::optional<QString> pinnedFingerprint, QString user,
                                                        QString password, QString remotePath, QIODevice& sink,
                                                        TransferProgress progress, Async::CancellationToken token)
{
    const Login login{host, port, mode, std::move(pinnedFingerprint), std::move(user), std::move(password)};
    SessionWork work = [&](FtpSession& session, Async::CancellationToken t) -> QCoro::Task<> {
        const std::optional<int64_t> size = co_await session.TryGetSizeAsync(remotePath, t);
        DataWork receive = [&sink, size, &progress](FtpDataConnection& data, Async::CancellationToken rt) {
            return data.ReceiveAsync(sink, size, progress, rt);
        };
        co_await TransferAsync(session, QStringLiteral("RETR ") + remotePath, receive, t);
    };
    co_return co_await RunCheckedAsync(login, remotePath, work, token);
}

QCoro::Task<Result<>> FtpClientService::DownloadToFileAsync(QString host, int port, FtpSecurityMode mode,
                                                            std::optional<QString> pinnedFingerprint, QString user,
                                                            QString password, QString remotePath, QString localPath,
                                                            TransferProgress progress, Async::CancellationToken token)
{
    QSaveFile file(localPath);
    // The local file is no peer's: its failure is the work's own.
    if (!file.open(QIODevice::WriteOnly)) {
        co_return Fail(Failure(FailureKind::Failed, file.errorString()));
    }
    Result<> result =
        co_await DownloadToAsync(std::move(host), port, mode, std::move(pinnedFingerprint), std::move(user),
                                 std::move(password), std::move(remotePath), file, std::move(progress), token);
    if (!result) {
        file.cancelWriting();
        co_return result;
    }
    if (!file.commit()) {
        co_return Fail(Failure(FailureKind::Failed, file.errorString()));
    }
    co_return result;
}

QCoro::Task<FtpDownloadResult> FtpClientService::DownloadAsync(QString host, int port, FtpSecurityMode mode,
                                                               std::optional<QString> pinnedFingerprint, QString user,
                                                               QString password, QString remotePath,
                                                               TransferProgress progress,
                                                               Async::CancellationToken token)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const Result<> result =
        co_await DownloadToAsync(std::move(host), port, mode, std::move(pinnedFingerprint), std::move(user),
                                 std::move(password), std::move(remotePath), buffer, std::move(progress), token);
    if (!result) {
        co_return Fail(result.error());
    }
    co_return buffer.data();
}

QCoro::Task<UploadResult> FtpClientService::UploadFromAsync(QString host, int port, FtpSecurityMode mode,
                                                            std::optional<QString> pinnedFingerprint, QString user,
                                                            QString password, QString remotePath, UploadPlan plan,
                                                            QIODevice& source, TransferProgress progress,
                                                            Async::CancellationToken token)
{
    const Login login{host, port, mode, std::move(pinnedFingerprint), std::move(user), std::move(password)};
    const std::optional<int64_t> total = RemainingLength(source);
    const QString written = plan.InPlace ? remotePath : RemoteUpload::TemporaryPath(remotePath);
    // No listing or upload of this process takes the file for a leftover
    // while this one writes it.
    const RemoteUpload::Hold held(written);
    UploadReport report;
    // Set once the server accepted STOR (the file exists from then on), and
    // once RNTO was sent (the file may be in place even if no answer came).
    bool stored = false;
    bool complete = false;
    bool renameSent = false;
    // Once the last byte is handed to the connection, a cancel no longer stops it.
    Async::UploadCancelShield shield(token);
    const TransferProgress reporting = [&shield, &progress](double fraction) {
        if (fraction >= 1.0) {
            shield.MarkAllSent();
        }
        if (progress) {
            progress(fraction);
        }
    };
    SessionWork work = [&](FtpSession& session, Async::CancellationToken t) -> QCoro::Task<> {
        if (!plan.ReplaceExisting && (co_await session.TryGetSizeAsync(remotePath, t)).has_value()) {
            report.Refusal = UploadRefusal::Exists;
            co_return;
        }
        const QStringList swept = co_await RemoveHiddenLeftoversAsync(session, RemoteUpload::FolderOf(remotePath), t);
        Q_UNUSED(swept);
        std::unique_ptr<FtpDataConnection> data = co_await session.OpenPassiveDataConnectionAsync(t);
        const FtpReply accepted = co_await session.StartTransferAsync(*data, QStringLiteral("STOR ") + written, t);
        if (accepted.Code != 125 && accepted.Code != 150) {
            if (!plan.InPlace) {
                report.Refusal = UploadRefusal::TemporaryRefused;
            }
            throw FtpProtocolException(KindOfFtpReply(accepted.Code), accepted.Line);
        }
        stored = true;
        co_await data->SendAsync(source, total, reporting, t);
        data.reset();
        // Every byte is sent: the server's confirmation and the rename run to
        // their end under a deadline of their own, so a late cancel keeps a
        // complete upload.
        Async::CancellationTokenSource commit(RemoteUpload::CleanupTimeout);
        co_await session.ReadFinalTransferResponseAsync(commit.Token());
        complete = true;
        if (plan.InPlace) {
            co_return;
        }
        const FtpReply from =
            co_await session.SendCommandAndReadResponseAsync(QStringLiteral("RNFR ") + written, commit.Token());
        FtpReply to;
        if (from.Code == 350) {
            renameSent = true;
            to = co_await session.SendCommandAndReadResponseAsync(QStringLiteral("RNTO ") + remotePath, commit.Token());
        }
        if (from.Code != 350 || to.Code != 250) {
            report.Refusal = UploadRefusal::RenameRefused;
            renameSent = false;
            // The connection still works: the complete copy goes at once.
            const FtpReply removed =
                co_await session.SendCommandAndReadResponseAsync(QStringLiteral("DELE ") + written, commit.Token());
            if (removed.Code == 250) {
                stored = false;
            }
            throw FtpProtocolException(KindOfFtpReply(from.Code != 350 ? from.Code : to.Code),
                                       from.Code != 350 ? from.Line : to.Line);
        }
    };
    const Result<> sent = co_await RunCheckedAsync(login, remotePath, work, shield.Token());
    if (sent && report.Refusal == UploadRefusal::Exists) {
        co_return RemoteUpload::Kept(remotePath);
    }
    UploadResult result{sent, report};
    if (sent || !stored) {
        co_return result;
    }
    if (plan.InPlace) {
        report.Remains = UploadRemains::TargetIncomplete;
        result.Upload = report;
        co_return result;
    }
    // A cut transfer: the temporary file goes over a session of its own,
    // under a deadline of its own (the caller's token may have fired).
    bool removed = false;
    bool absent = false;
    Async::CancellationTokenSource limit(RemoteUpload::CleanupTimeout);
    SessionWork remove = [&](FtpSession& session, Async::CancellationToken t) -> QCoro::Task<> {
        const FtpReply deleted = co_await session.SendCommandAndReadResponseAsync(QStringLiteral("DELE ") + written, t);
        if (deleted.Code == 250) {
            removed = true;
        } else if (!(co_await session.TryGetSizeAsync(written, t)).has_value()) {
            absent = true;
        } else {
            throw FtpProtocolException(KindOfFtpReply(deleted.Code), deleted.Line);
        }
    };
    const Result<> cleanup = co_await RunOnSessionAsync(login, remove, limit.Token());
    if (absent && renameSent) {
        // The rename went through before the connection was cut.
        co_return UploadResult{};
    }
    if (!cleanup || (!removed && !absent)) {
        report.Remains = complete ? UploadRemains::CompleteCopyLeft : UploadRemains::TemporaryLeft;
        report.Leftover = written;
    }
    result.Upload = report;
    co_return result;
}

QCoro::Task<UploadResult> FtpClientService::UploadAsync(QString host, int port, FtpSecurityMode mode,
                                                        std::optional<QString> pinnedFingerprint, QString user,
                                                        QString password, QString remotePath, QByteArray data,
                                                        TransferProgress progress, Async::CancellationToken token)
{
    QBuffer source(&data);
    source.open(QIODevice::ReadOnly);
    co_return co_await UploadFromAsync(std::move(host), port, mode, std::move(pinnedFingerprint), std::move(user),
                                       std::move(password), std::move(remotePath), UploadPlan{true, false}, source,
                                       std::move(progress), token);
}

} // namespace Tollgard::Core::Ftp
