#include "app/pages/files/FileTransfer.h"

#include "app/localization/AppStrings.h"
#include "app/pages/files/RemotePaths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace Tollgard::App::Pages::Files {

using Core::Async::CancellationTokenSource;
using Framework::Failures::Describe;
using Framework::Guard;
using Framework::Outcome;
using Localization::Text;
using Theme::Tone;

QString FileTransfer::RemainsText(const QString& remotePath, const Core::UploadReport& report)
{
    switch (report.Remains) {
    case Core::UploadRemains::TemporaryLeft:
        return Text("files.remoteLeftover", {remotePath, report.Leftover});
    case Core::UploadRemains::CompleteCopyLeft:
        return Text("files.remoteCompleteCopy", {remotePath, Core::RemoteUpload::FileName(report.Leftover)});
    case Core::UploadRemains::TargetIncomplete:
        return Text("files.remoteIncomplete", {remotePath});
    case Core::UploadRemains::Unchanged:
        break;
    }
    return Text("files.remoteUnchanged", {remotePath});
}

QCoro::Task<bool> FileTransfer::UploadAsync(std::shared_ptr<RemoteTarget> target, Source picked, QString remotePath,
                                            Guard guard, std::shared_ptr<CancellationTokenSource> cancel,
                                            bool askOnChange)
{
    // What is sent and what the outcome names are the file picked when the
    // upload started.
    const QString name = picked.Name;
    QFile source(picked.Path);
    if (!source.open(QIODevice::ReadOnly)) {
        m_page.ShowFailure(
            Framework::Failures::FromKind(Outcome::Failed, source.errorString(), Text("files.readAction")));
        co_return false;
    }
    Core::UploadPlan plan;
    // A complete copy that an earlier attempt could neither put in place nor
    // remove (a drop box): what is shown at the end still says where it is.
    QString earlierCopy;
    const auto withEarlier = [&earlierCopy](const QString& text) {
        return earlierCopy.isEmpty() ? text : text + QLatin1Char(' ') + earlierCopy;
    };
    while (true) {
        m_page.ShowStatus(Text("files.uploading"), Tone::Neutral);
        m_page.SetProgress(0);
        source.seek(0);
        auto result =
            co_await target->UploadFromAsync(source, remotePath, plan, m_page.ProgressSink(), cancel->Token());
        if (!guard) {
            co_return false;
        }
        // A complete upload is a success, however late a cancel came.
        if (result.Outcome) {
            m_page.ShowStatus(withEarlier(Text("files.uploadDone", {name, remotePath})), Tone::Success);
            m_page.Uploaded();
            co_return false;
        }
        const Core::UploadRefusal refusal = result.Upload.Refusal;
        if (cancel->IsCancellationRequested()) {
            m_page.ShowStatus(withEarlier(Text("files.uploadCancelled", {RemainsText(remotePath, result.Upload)})),
                              Tone::Neutral);
            co_return false;
        }
        bool again = false;
        if (refusal == Core::UploadRefusal::Exists) {
            // Nothing is being sent while the question waits: no progress,
            // no Cancel, no "Uploading".
            m_page.Asking(true);
            again = co_await m_page.Dialogs.ConfirmAsync(
                Text("files.replaceTitle"), Text("files.replaceQuestion", {remotePath, name}), Text("files.replace"),
                Text("common.cancel"), true, guard.Token());
            plan.ReplaceExisting = true;
        } else if (refusal == Core::UploadRefusal::TemporaryRefused || refusal == Core::UploadRefusal::RenameRefused) {
            const QString why = Describe(Framework::Failure(result.Outcome.error())).Text;
            const QString copy = Core::RemoteUpload::FileName(result.Upload.Leftover);
            const bool copyLeft = result.Upload.Remains == Core::UploadRemains::CompleteCopyLeft;
            const QString question = refusal == Core::UploadRefusal::TemporaryRefused
                                         ? Text("files.temporaryRefused", {remotePath, why})
                                     : copyLeft ? Text("files.renameRefusedCopyLeft", {remotePath, why, copy})
                                                : Text("files.renameRefused", {remotePath, why});
            m_page.Asking(true);
            again =
                co_await m_page.Dialogs.ConfirmAsync(Text("files.inPlaceTitle"), question, Text("files.writeInPlace"),
                                                     Text("common.cancel"), true, guard.Token());
            // A file that is there is still asked about before it is written into.
            plan.InPlace = true;
            if (copyLeft && again) {
                earlierCopy = Text("files.earlierCopyLeft", {remotePath, copy});
            }
        } else {
            if (m_page.MetAnotherKey(*target, result.Outcome.error()) && askOnChange) {
                co_return true;
            }
            const auto view = Describe(Framework::Failure(result.Outcome.error(), Text("files.uploadAction")));
            m_page.ShowStatus(withEarlier(view.Text + QLatin1Char(' ') + RemainsText(remotePath, result.Upload)),
                              view.Tone);
            co_return false;
        }
        if (!guard) {
            co_return false;
        }
        m_page.Asking(false);
        if (!again || cancel->IsCancellationRequested()) {
            m_page.ShowStatus(withEarlier(Text("files.uploadDeclined", {RemainsText(remotePath, result.Upload)})),
                              Tone::Neutral);
            co_return false;
        }
    }
}

QCoro::Task<bool> FileTransfer::DownloadAsync(std::shared_ptr<RemoteTarget> target, QString folder, QString remotePath,
                                              Guard guard, std::shared_ptr<CancellationTokenSource> cancel,
                                              bool askOnChange)
{
    if (!QDir().mkpath(folder)) {
        m_page.ShowFailure(
            Framework::Failures::FromKind(Outcome::Failed, std::nullopt, Text("files.saveAction", {folder})));
        co_return false;
    }
    // Written beside its final name and renamed only once complete, so a
    // failed or cancelled download leaves nothing, and never a part of a file
    // under a name that looks whole. An existing file is never replaced.
    const QString localPath = RemotePaths::FreeLocalPath(folder, RemotePaths::LocalFileName(remotePath));
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly)) {
        m_page.ShowFailure(
            Framework::Failures::FromKind(Outcome::Failed, file.errorString(), Text("files.saveAction", {folder})));
        co_return false;
    }
    m_page.ShowStatus(Text("files.downloading"), Tone::Neutral);
    auto result = co_await target->DownloadToAsync(remotePath, file, m_page.ProgressSink(), cancel->Token());
    if (!guard) {
        file.cancelWriting();
        co_return false;
    }
    if (cancel->IsCancellationRequested()) {
        file.cancelWriting();
        m_page.ShowStatus(Text("files.cancelled"), Tone::Neutral);
    } else if (!result) {
        file.cancelWriting();
        if (m_page.MetAnotherKey(*target, result.error()) && askOnChange) {
            co_return true;
        }
        m_page.ShowFailure(Framework::Failure(result.error(), Text("files.downloadAction")));
    } else if (!file.commit()) {
        m_page.ShowFailure(
            Framework::Failures::FromKind(Outcome::Failed, file.errorString(), Text("files.saveAction", {folder})));
    } else {
        m_page.ShowStatus(Text("files.downloadDone", {QDir::toNativeSeparators(localPath)}), Tone::Success);
    }
    co_return false;
}

} // namespace Tollgard::App::Pages::Files
