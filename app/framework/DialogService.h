#pragma once

#include "core/async/CancellationToken.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>

namespace Tollgard::App::Framework {

// The only way view models ask the user something: an alert or a confirm
// question that the window answers with its in-window dialog (DialogLayer.qml).
// Questions queue up and are shown one at a time, in the order asked. Tests
// answer them by calling answer() when changed() reports one open.
//
// Await, then check the page's guard: the page may have closed meanwhile.
// Pass the page's token so that a question of a closed page is withdrawn.
//
// While held (the privacy cover or the lock page is up) no dialog shows and
// none can be answered; questions asked or pending meanwhile wait and show
// once it is released.
class DialogService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell makes the dialog service")
    Q_PROPERTY(bool open READ IsOpen NOTIFY changed)
    Q_PROPERTY(bool held READ IsHeld WRITE SetHeld NOTIFY heldChanged)
    Q_PROPERTY(bool isQuestion READ IsQuestion NOTIFY changed)
    Q_PROPERTY(bool destructive READ IsDestructive NOTIFY changed)
    Q_PROPERTY(QString title READ Title NOTIFY changed)
    Q_PROPERTY(QString message READ Message NOTIFY changed)
    Q_PROPERTY(QString acceptText READ AcceptText NOTIFY changed)
    Q_PROPERTY(QString cancelText READ CancelText NOTIFY changed)

public:
    struct Question {
        QString Title;
        QString Message;
        // Empty: an alert, answered only by dismissing it.
        QString AcceptText;
        QString CancelText;
        // Accepting destroys or risks something: the accept button takes the
        // danger tone.
        bool Destructive = false;
    };

    using QObject::QObject;
    ~DialogService() override;

    // Completes when the user dismisses the alert.
    QCoro::Task<> AlertAsync(QString title, QString message, QString cancelText, Core::Async::CancellationToken token);
    // True when the user chose accept. A destructive question (Delete ...?)
    // shows its accept button in the danger tone.
    QCoro::Task<bool> ConfirmAsync(QString title, QString message, QString acceptText, QString cancelText,
                                   bool destructive, Core::Async::CancellationToken token);
    // Any question; true when accepted. A fired token withdraws it (false).
    QCoro::Task<bool> AskAsync(Question question, Core::Async::CancellationToken token);

    // A dialog is shown and can be answered.
    bool IsOpen() const { return !m_queue.empty() && !m_held; }
    // Questions are waiting (shown or held).
    bool IsPending() const { return !m_queue.empty(); }
    bool IsHeld() const { return m_held; }
    void SetHeld(bool held);
    bool IsQuestion() const;
    bool IsDestructive() const;
    QString Title() const;
    QString Message() const;
    QString AcceptText() const;
    QString CancelText() const;

    // The user's answer to the open dialog (an alert takes any answer);
    // nothing while held.
    Q_INVOKABLE void answer(bool accepted);

Q_SIGNALS:
    // What is shown changed (a request came, went, or was held or released).
    void changed();
    void heldChanged();

private:
    struct Request;
    void Withdraw(const std::shared_ptr<Request>& request);
    // The shown request; none while held, so nothing of it can be read.
    const Request* Front() const { return IsOpen() ? m_queue.front().get() : nullptr; }

    std::deque<std::shared_ptr<Request>> m_queue;
    bool m_held = false;
};

} // namespace Tollgard::App::Framework
