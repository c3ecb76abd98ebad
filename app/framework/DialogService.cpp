#include "app/framework/DialogService.h"

#include "core/async/EventLatch.h"

namespace Tollgard::App::Framework {

struct DialogService::Request {
    bool IsQuestion = false;
    QString Title;
    QString Message;
    QString AcceptText;
    QString CancelText;
    bool Destructive = false;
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

QCoro::Task<> DialogService::AlertAsync(QString title, QString message, QString cancelText)
{
    auto request = std::make_shared<Request>();
    request->Title = std::move(title);
    request->Message = std::move(message);
    request->CancelText = std::move(cancelText);
    co_await AskAsync(std::move(request));
}

QCoro::Task<bool> DialogService::ConfirmAsync(QString title, QString message, QString acceptText,
                                              QString cancelText, bool destructive)
{
    auto request = std::make_shared<Request>();
    request->IsQuestion = true;
    request->Title = std::move(title);
    request->Message = std::move(message);
    request->AcceptText = std::move(acceptText);
    request->CancelText = std::move(cancelText);
    request->Destructive = destructive;
    const bool accepted = co_await AskAsync(std::move(request));
    co_return accepted;
}

QCoro::Task<bool> DialogService::AskAsync(std::shared_ptr<Request> request)
{
    m_queue.push_back(request);
    if (m_queue.size() == 1) {
        Q_EMIT changed();
    }
    const int code = co_await request->Answered.WaitAsync();
    co_return code == 1;
}

void DialogService::answer(bool accepted)
{
    if (m_queue.empty()) {
        return;
    }
    auto request = m_queue.front();
    m_queue.pop_front();
    request->Answered.Fire(accepted && request->IsQuestion ? 1 : 0);
    Q_EMIT changed();
}

bool DialogService::IsQuestion() const
{
    const auto* front = Front();
    return front && front->IsQuestion;
}

QString DialogService::Title() const
{
    const auto* front = Front();
    return front ? front->Title : QString();
}

QString DialogService::Message() const
{
    const auto* front = Front();
    return front ? front->Message : QString();
}

QString DialogService::AcceptText() const
{
    const auto* front = Front();
    return front ? front->AcceptText : QString();
}

QString DialogService::CancelText() const
{
    const auto* front = Front();
    return front ? front->CancelText : QString();
}

bool DialogService::IsDestructive() const
{
    const auto* front = Front();
    return front && front->Destructive;
}

} // namespace Tollgard::App::Framework
