#include "app/framework/FileRequest.h"

#include "app/localization/AppStrings.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace Tollgard::App::Framework {

using Localization::Text;

namespace {

constexpr int ChosenCode = 1;
constexpr int ClosedCode = 2;
constexpr int FailedCode = 3;

} // namespace

void FileRequest::SetRequest(Kind kind, const QString& suggested)
{
    QUrl file;
    QUrl folder;
    if (!suggested.isEmpty()) {
        file = kind == Kind::Save ? QUrl::fromLocalFile(suggested) : QUrl();
        folder = QUrl::fromLocalFile(kind == Kind::Save ? QFileInfo(suggested).absolutePath() : suggested);
    }
    if (kind != m_kind || file != m_suggestedFile || folder != m_suggestedFolder) {
        m_kind = kind;
        m_suggestedFile = file;
        m_suggestedFolder = folder;
        Q_EMIT changed();
    }
}

QCoro::Task<FileRequest::Answer> FileRequest::AskAsync(Kind kind, QString suggested,
                                                       Core::Async::CancellationToken token)
{
    if (auto older = std::exchange(m_pending, {})) {
        older->Answered.Fire(Core::Async::EventLatch::Canceled);
    }
    auto pending = std::make_shared<Pending>();
    m_pending = pending;
    // Reset first: the window opens its dialog on each change to a request,
    // also when the same kind is asked again.
    SetRequest(Kind::None, {});
    SetRequest(kind, suggested);
    const int code = co_await pending->Answered.WaitAsync(token);
    // The request may have been replaced (and this object gone with the page)
    // meanwhile: only the newest request touches it.
    if (code != Core::Async::EventLatch::Canceled && m_pending == pending) {
        m_pending.reset();
        SetRequest(Kind::None, {});
    }
    switch (code) {
    case ChosenCode:
        co_return Answer{pending->File.isEmpty() ? Outcome::Closed : Outcome::Chosen, pending->File};
    case ClosedCode:
        co_return Answer{Outcome::Closed, {}};
    case FailedCode:
        co_return Answer{Outcome::Failed, {}};
    default:
        co_return Answer{Outcome::Canceled, {}};
    }
}

QCoro::Task<FileRequest::SaveResult> FileRequest::SaveAsync(QString suggestedFile, QByteArray data,
                                                            DialogService& dialogs,
                                                            Core::Async::CancellationToken token)
{
    const Answer answer = co_await AskAsync(Kind::Save, suggestedFile, token);
    switch (answer.Result) {
    case Outcome::Chosen:
        break;
    case Outcome::Closed:
        co_return SaveResult{SaveOutcome::NotChosen, {}, {}};
    case Outcome::Failed:
        co_return SaveResult{SaveOutcome::DialogFailed, {}, {}};
    case Outcome::Canceled:
        co_return SaveResult{SaveOutcome::Canceled, {}, {}};
    }
    if (!answer.File.isLocalFile()) {
        co_return SaveResult{SaveOutcome::WriteFailed, answer.File.toString(), Text("fileSave.notLocal")};
    }
    const QString path = answer.File.toLocalFile();
    if (QFileInfo::exists(path)) {
        const QString name = QFileInfo(path).fileName();
        const bool replace = co_await dialogs.ConfirmAsync(
            Text("fileSave.replaceTitle", {name}), Text("fileSave.replaceMessage", {name}),
            Text("fileSave.replaceAccept"), Text("common.cancel"), true, token);
        if (token.IsCancellationRequested()) {
            co_return SaveResult{SaveOutcome::Canceled, path, {}};
        }
        if (!replace) {
            co_return SaveResult{SaveOutcome::KeptExisting, path, {}};
        }
    }
    // Written beside the target and renamed over it once complete, so a
    // failed write never leaves half a file under the chosen name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        co_return SaveResult{SaveOutcome::WriteFailed, path, file.errorString()};
    }
    co_return SaveResult{SaveOutcome::Saved, path, {}};
}

void FileRequest::Reply(int code, const QUrl& file)
{
    if (auto pending = m_pending) {
        pending->File = file;
        pending->Answered.Fire(code);
    }
}

void FileRequest::chosen(const QUrl& file) { Reply(ChosenCode, file); }

void FileRequest::closed() { Reply(ClosedCode, {}); }

void FileRequest::failed() { Reply(FailedCode, {}); }

} // namespace Tollgard::App::Framework
