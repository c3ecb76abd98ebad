#pragma once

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
class DialogService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell makes the dialog service")
    Q_PROPERTY(bool open READ IsOpen NOTIFY changed)
    Q_PROPERTY(bool isQuestion READ IsQuestion NOTIFY changed)
    Q_PROPERTY(QString title READ Title NOTIFY changed)
    Q_PROPERTY(QString message READ Message NOTIFY changed)
    Q_PROPERTY(QString acceptText READ AcceptText NOTIFY changed)
    Q_PROPERTY(QString cancelText READ CancelText NOTIFY changed)
    // The question's accept destroys something: its button takes the danger tone.
    Q_PROPERTY(bool destructive READ IsDestructive NOTIFY changed)

public:
    using QObject::QObject;
    ~DialogService() override;

    // Completes when the user dismisses the alert.
    QCoro::Task<> AlertAsync(QString title, QString message, QString cancelText);
    // True when the user chose accept. A destructive question (Delete ...?)
    // shows its accept button in the danger tone.
    QCoro::Task<bool> ConfirmAsync(QString title, QString message, QString acceptText, QString cancelText,
                                   bool destructive = false);

    bool IsOpen() const { return !m_queue.empty(); }
    bool IsQuestion() const;
    QString Title() const;
    QString Message() const;
    QString AcceptText() const;
    QString CancelText() const;
    bool IsDestructive() const;

    // The user's answer to the open dialog (an alert takes any answer).
    Q_INVOKABLE void answer(bool accepted);

Q_SIGNALS:
    void changed();

private:
    struct Request;
    QCoro::Task<bool> AskAsync(std::shared_ptr<Request> request);
    const Request* Front() const { return m_queue.empty() ? nullptr : m_queue.front().get(); }

    std::deque<std::shared_ptr<Request>> m_queue;
};

} // namespace Tollgard::App::Framework
