#include "core/sftp/SftpService.h"

#include "core/async/BlockingPool.h"
#include "core/async/UploadCancelShield.h"
#include "core/common/Errors.h"
#include "core/common/PinMismatchMessage.h"
#include "core/sftp/SftpChannel.h"
#include "core/sftp/SftpLog.h"
#include "core/ssh/SshClient.h"
#include "core/ssh/SshConnector.h"
#include "core/ssh/SshWatchdog.h"

#include <QBuffer>

#include <memory>

namespace Tollgard::Core::Sftp {

namespace {

using Ssh::SshClient;

struct HostKeyObservation {
    std::optional<QString> Presented;
    bool Mismatch = false;
};

// The open channel, or why there is none.
using Connected = Result<std::shared_ptr<SftpChannel>>;

// The failure of a step, for the result, at the stage it met; cancellation
// and unexpected errors are raised again.
Failure StepFailure(const std::exception_ptr& failure, FailureStage stage, const Async::CancellationToken& token)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Async::OperationCanceledError&) {
        throw;
    } catch (const Error&) {
    }
    return token.FailureOf(failure, stage);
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
        co_return channel;
    }
    auto close = [channel] { channel->Close(); };
    co_await Async::RunBlocking(Async::SshThreadPool(), close, Async::CancellationToken::None());
    if (observation->Mismatch) {
        qCWarning(sftpLog).noquote() << QStringLiteral(
                                            "SFTP host key %1 of %2 differs from the confirmed %3; nothing was sent")
                                            .arg(observation->Presented.value_or(QString()), target.Host, expected);
        const QString presented = observation->Presented.value_or(QString());
        co_return Fail(PinMismatchFailure(expected, presented));
    }
    // The connect and the login run as one step: a refused credential is
    // the login's, anything else the connection's.
    const FailureStage stage =
        Core::KindOf(failure) == FailureKind::LoginRefused ? FailureStage::Login : FailureStage::Connect;
    Failure failed = StepFailure(failure, stage, token);
    qCInfo(sftpLog).noquote()
        << QStringLiteral("SFTP to %1 port %2 failed: %3").arg(target.Host).arg(target.Port).arg(failed.Message);
    co_return Fail(std::move(failed));
}

// Runs the step on the pool over a fresh connection and always closes it.
template<typename Step>
QCoro::Task<Result<>> RunStepAsync(SftpTarget target, Credentials::ICredentialStore& credentials, Step& step,
                                   std::chrono::milliseconds stallLimit, Async::CancellationToken token)
{
    const Connected connected = co_await ConnectAsync(target, credentials, stallLimit, token);
    if (!connected) {
        co_return Fail(connected.error());
    }
    std::shared_ptr<SftpChannel> channel = *connected;
    const GuardedOutcome ran = co_await RunGuardedAsync(channel, step, stallLimit, token);
    const std::exception_ptr failure = ran.Failure;
    // A server that stopped answering has had its socket cut already, so
    // closing does not wait for it.
    auto close = [channel] { channel->Close(); };
    co_await Async::RunBlocking(Async::SshThreadPool(), close, Async::CancellationToken::None());
    if (!failure) {
        co_return Result<>();
    }
    Failure failed = StepFailure(failure, FailureStage::Command, token);
    qCInfo(sftpLog).noquote() << QStringLiteral("SFTP on %1 failed: %2").arg(target.Host, failed.Message);
    co_return Fail(std::move(failed));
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
    const Result<> ran = co_await RunStepAsync(std::move(target), m_credentials, step, m_stallTimeout, token);
    if (!ran) {
        co_return Fail(ran.error());
    }
    co_return SftpListing{entries, listed};
}

QCoro::Task<SftpUploadResult> SftpService::UploadAsync(SftpTarget target, QIODevice& content, QString remotePath,
                                                       UploadPlan plan, SftpProgress progress,
                                                       Async::CancellationToken token)
{
    UploadResult result;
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
    const Connected connected = co_await ConnectAsync(target, m_credentials, m_stallTimeout, token);
    if (!connected) {
        co_return UploadResult{Fail(connected.error()), {}};
    }
    std::shared_ptr<SftpChannel> channel = *connected;
    const GuardedOutcome ran = co_await RunGuardedAsync(channel, step, m_stallTimeout, shield.Token());
    auto close = [channel] { channel->Close(); };
    co_await Async::RunBlocking(Async::SshThreadPool(), close, Async::CancellationToken::None());
    if (!ran.Failure) {
        if (report.Refusal == UploadRefusal::Exists) {
            co_return RemoteUpload::Kept(remotePath);
        }
        co_return result;
    }
    // Unlike the other operations, the caller's cancel is a result here, so
    // that it can say what is left.
    try {
        std::rethrow_exception(ran.Failure);
    } catch (const Async::OperationCanceledError&) {
    } catch (const Error&) {
    }
    const Failure failed = Failure::Of(ran.Failure, FailureStage::Command);
    qCInfo(sftpLog).noquote()
        << QStringLiteral("SFTP upload to %1 on %2 failed: %3").arg(remotePath, target.Host, failed.Message);
    result.Outcome = Fail(failed);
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
        const Result<> removed = co_await RunStepAsync(target, m_credentials, remove, m_stallTimeout, limit.Token());
        if (!removed) {
            report.Remains = renameSent ? UploadRemains::CompleteCopyLeft : UploadRemains::TemporaryLeft;
            report.Leftover = temporary;
        }
    } catch (...) {
        report.Remains = renameSent ? UploadRemains::CompleteCopyLeft : UploadRemains::TemporaryLeft;
        report.Leftover = temporary;
    }
    if (gone && renameSent) {
        // The rename went through before the connection was cut.
        co_return UploadResult{};
    }
    co_return result;
}

QCoro::Task<Result<>> SftpService::DownloadToAsync(SftpTarget target, QString remotePath, QIODevice& sink,
                                                   SftpProgress progress, Async::CancellationToken token)
{
    auto step = [&sink, &remotePath, &progress, token](SftpChannel& channel) {
        const int64_t size = channel.Size(remotePath);
        token.ThrowIfCancellationRequested();
        channel.Download(remotePath, sink, size, progress, token);
    };
    co_return co_await RunStepAsync(std::move(target), m_credentials, step, m_stallTimeout, token);
}

QCoro::Task<SftpDownloadResult> SftpService::DownloadAsync(SftpTarget target, QString remotePath, SftpProgress progress,
                                                           Async::CancellationToken token)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const Result<> result =
        co_await DownloadToAsync(std::move(target), std::move(remotePath), buffer, std::move(progress), token);
    if (!result) {
        co_return Fail(result.error());
    }
    co_return buffer.data();
}

} // namespace Tollgard::Core::Sftp
