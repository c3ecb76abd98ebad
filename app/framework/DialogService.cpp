#include "app/framework/DialogService.h"

#include "core/async/EventLatch.h"

#include <QPointer>

#include <algorithm>

namespace Tollgard::App::Framework {

struct DialogService::Request {
    Question Asked;
    // The asking coroutine holds the request too, so the latch outlives the
    // service if the window goes first.
    Core::Async::EventLatch Answered;
};

DialogService::~DialogService()
{
    // Nobody can answer any more: the askers get "cancel".
    for (auto& request : m_queue) {
        request->Answered.Fire(0);
    }
}

QCoro::Task<> DialogService::AlertAsync(QString title, QString message, QString cancelText,
                                        Core::Async::CancellationToken token)
{
    Question question;
    question.Title = std::move(title);
    question.Message = std::move(message);
    question.CancelText = std::move(cancelText);
    co_await AskAsync(std::move(question), std::move(token));
}

QCoro::Task<bool> DialogService::ConfirmAsync(QString title, QString message, QString acceptText, QString cancelText,
                                              bool destructive, Core::Async::CancellationToken token)
{
    Question question;
    question.Title = std::move(title);
    question.Message = std::move(message);
    question.AcceptText = std::move(acceptText);
    question.CancelText = std::move(cancelText);
    question.Destructive = destructive;
    const bool accepted = co_await AskAsync(std::move(question), std::move(token));
    co_return accepted;
}

QCoro::Task<bool> DialogService::AskAsync(Question question, Core::Async::CancellationToken token)
{
    auto request = std::make_shared<Request>();
    request->Asked = std::move(question);
    if (token.IsCancellationRequested()) {
        co_return false;
    }
    m_queue.push_back(request);
    if (m_queue.size() == 1) {
        Q_EMIT changed();
    }
    // The service may go while this waits, also after the asker's cancel
    // reached the question and before this resumes: then it fires no latch
    // any more, and this must not touch it.
    const QPointer<DialogService> alive(this);
    const int code = co_await request->Answered.WaitAsync(token);
    if (code == Core::Async::EventLatch::Canceled) {
        // The asker went away: the question goes too.
        if (alive) {
            Withdraw(request);
        }
        co_return false;
    }
    co_return code == 1;
}

void DialogService::Withdraw(const std::shared_ptr<Request>& request)
{
    const auto found = std::find(m_queue.begin(), m_queue.end(), request);
    if (found == m_queue.end()) {
        return;
    }
    const bool wasOpen = found == m_queue.begin();
    m_queue.erase(found);
    if (wasOpen) {
        Q_EMIT changed();
    }
}

void DialogService::SetHeld(bool held)
{
    if (held == m_held) {
        return;
    }
    m_held = held;
    Q_EMIT heldChanged();
    Q_EMIT changed();
}

void DialogService::answer(bool accepted)
{
    if (!IsOpen()) {
        return;
    }
    auto request = m_queue.front();
    m_queue.pop_front();
    request->Answered.Fire(accepted && !request->Asked.AcceptText.isEmpty() ? 1 : 0);
    Q_EMIT changed();
}

bool DialogService::IsQuestion() const
{
    const auto* front = Front();
    return front && !front->Asked.AcceptText.isEmpty();
}

bool DialogService::IsDestructive() const
{
    const auto* front = Front();
    return front && front->Asked.Destructive;
}

QString DialogService::Title() const
{
    const auto* front = Front();
    return front ? front->Asked.Title : QString();
}

QString DialogService::Message() const
{
    const auto* front = Front();
    return front ? front->Asked.Message : QString();
}

QString DialogService::AcceptText() const
{
    const auto* front = Front();
    return front ? front->Asked.AcceptText : QString();
}

QString DialogService::CancelText() const
{
    const auto* front = Front();
    return front ? front->Asked.CancelText : QString();
}

} // namespace Tollgard::App::Framework
