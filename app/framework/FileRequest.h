#pragma once

#include "app/framework/DialogService.h"
#include "core/async/CancellationToken.h"
#include "core/async/EventLatch.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration>

#include <qcoro/qcorotask.h>

#include <memory>

namespace Tollgard::App::Framework {

// A page's ask for a file through the window's file dialogs
// (FileRequestDialogs.qml): the view model awaits AskAsync or SaveAsync, the
// window opens the open or save dialog for the request and answers with
// chosen, closed or failed. Every ask ends with one of them, so a page that
// is busy while it asks is never left busy. Tests answer in the dialogs'
// place when changed() shows a request.
class FileRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a page's view model")
    Q_PROPERTY(int kind READ KindValue NOTIFY changed)
    Q_PROPERTY(QUrl suggestedFile READ SuggestedFile NOTIFY changed)
    Q_PROPERTY(QUrl suggestedFolder READ SuggestedFolder NOTIFY changed)

public:
    enum class Kind : int { None = 0, Open = 1, Save = 2 };
    Q_ENUM(Kind)

    enum class Outcome { Chosen, Closed, Failed, Canceled };
    struct Answer {
        Outcome Result = Outcome::Closed;
        QUrl File;
    };

    // How a save ended; Path is the chosen file's, Error the system's reason
    // for a failed write.
    enum class SaveOutcome { Saved, NotChosen, DialogFailed, KeptExisting, WriteFailed, Canceled };
    struct SaveResult {
        SaveOutcome Result = SaveOutcome::NotChosen;
        QString Path;
        QString Error;
    };

    using QObject::QObject;

    Kind CurrentKind() const { return m_kind; }
    int KindValue() const { return static_cast<int>(m_kind); }
    QUrl SuggestedFile() const { return m_suggestedFile; }
    QUrl SuggestedFolder() const { return m_suggestedFolder; }

    // Asks the window for a file to open, or to save into. suggested: the
    // folder an open dialog starts in, the file (folder and name) a save
    // dialog starts with. A newer ask replaces an older one, which ends
    // Canceled, and so does the token.
    QCoro::Task<Answer> AskAsync(Kind kind, QString suggested, Core::Async::CancellationToken token);

    // Asks where to save, then writes data there in one piece (beside the
    // target, renamed over it once complete). A file that is already there is
    // replaced only when the user agrees to the question asked through
    // dialogs; its answer is the save dialog's too.
    QCoro::Task<SaveResult> SaveAsync(QString suggestedFile, QByteArray data, DialogService& dialogs,
                                      Core::Async::CancellationToken token);

    // The window's answers.
    Q_INVOKABLE void chosen(const QUrl& file);
    Q_INVOKABLE void closed();
    // The dialog could not be shown (its implementation did not load).
    Q_INVOKABLE void failed();

Q_SIGNALS:
    void changed();

private:
    struct Pending {
        Core::Async::EventLatch Answered;
        QUrl File;
    };
    void Reply(int code, const QUrl& file);
    void SetRequest(Kind kind, const QString& suggested);

    Kind m_kind = Kind::None;
    QUrl m_suggestedFile;
    QUrl m_suggestedFolder;
    std::shared_ptr<Pending> m_pending;
};

} // namespace Tollgard::App::Framework
