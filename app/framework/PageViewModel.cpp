#include "app/framework/PageViewModel.h"

#include "app/framework/Notices.h"
#include "app/framework/PageHost.h"

namespace Tollgard::App::Framework {

namespace {

// Drives a page's task to its end while holding the page, and shows what it
// throws. A free coroutine: it must not live in the page it outlasts.
QCoro::Task<> RunHeld(QCoro::Task<> task, std::shared_ptr<void> hold, QPointer<PageViewModel> page,
                      std::function<void(const Failure&)> show)
{
    std::exception_ptr failure;
    try {
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && page && !page->IsClosed()) {
        show(Failures::FromException(failure));
    }
    hold.reset();
}

} // namespace

PageViewModel::~PageViewModel() = default;

void PageViewModel::Run(QCoro::Task<> task)
{
    QPointer<PageViewModel> self(this);
    RunHeld(std::move(task), m_lifetime.Hold(), self, [self](const Failure& failure) {
        if (self) {
            self->ShowFailure(failure);
        }
    });
}

void PageViewModel::ShowStatus(const QString& text, Theme::Tone tone)
{
    if (text != m_statusText) {
        m_statusText = text;
        Q_EMIT statusTextChanged();
    }
    if (tone != m_statusTone) {
        m_statusTone = tone;
        Q_EMIT statusToneChanged();
    }
}

void PageViewModel::ShowFailure(const Failure& failure)
{
    if (failure.Kind == Outcome::Cancelled) {
        return;
    }
    const auto view = Failures::Describe(failure);
    ShowStatus(view.Text, view.Tone);
}

void PageViewModel::CloseSelf()
{
    if (m_navigator) {
        m_navigator->Remove(this);
    }
}

void PageViewModel::NotifyAfterClose(const QString& text, Theme::Tone tone)
{
    if (m_navigator && m_navigator->GetNotices()) {
        m_navigator->GetNotices()->Post(text, tone);
    }
}

void PageViewModel::SetShown(bool shown)
{
    if (shown == m_shown) {
        return;
    }
    m_shown = shown;
    Q_EMIT ShownChanged();
    if (shown) {
        OnAppearing();
    } else {
        OnDisappearing();
    }
}

void PageViewModel::attachView(QObject* view) { m_view = view; }

void PageViewModel::Release()
{
    Close();
    // The stack keeps a popped page's items (hidden) as long as the stack
    // lives; they go now, while this view model is still whole. The stack
    // hears of their end and forgets them.
    if (m_view) {
        m_view->deleteLater();
    }
    QPointer<PageViewModel> self(this);
    m_lifetime.DisposeWhenIdle([self] {
        if (!self) {
            return;
        }
        // The QML page lets go first: its items may outlive the pop by a
        // frame (the stack deletes them later), and bindings that still run
        // must find their view model.
        if (QObject* view = self->m_view.data()) {
            QObject::connect(view, &QObject::destroyed, self, [self] {
                if (self) {
                    self->deleteLater();
                }
            });
            return;
        }
        self->deleteLater();
    });
}

} // namespace Tollgard::App::Framework
