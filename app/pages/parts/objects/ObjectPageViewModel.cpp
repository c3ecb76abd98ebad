#include "app/pages/parts/objects/ObjectPageViewModel.h"

#include "app/framework/Failure.h"
#include "app/localization/AppStrings.h"

namespace Tollgard::App::Pages {

ObjectPageViewModel::ObjectPageViewModel()
{
    m_timer.setInterval(AutoRefreshInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { Run(TickAsync()); });
}

void ObjectPageViewModel::OnAppearing()
{
    Run(PollAsync());
    m_timer.start();
}

void ObjectPageViewModel::OnDisappearing()
{
    // Hidden: no more ticks, and polls under way change nothing.
    m_timer.stop();
    m_polls.Invalidate();
}

QCoro::Task<> ObjectPageViewModel::TickAsync()
{
    // A poll given up after its budget no longer counts: its read may hang
    // on until its own bound, and the page polls afresh beside it.
    if (m_runningPoll != 0) {
        co_return;
    }
    co_await PollAsync();
}

QCoro::Task<> ObjectPageViewModel::PollAsync()
{
    auto guard = m_polls.Next();
    const quint64 serial = ++m_pollSerial;
    m_runningPoll = serial;
    QTimer::singleShot(m_pollBudget, this, [this, serial] { OnPollOverdue(serial); });
    Framework::ResetOnExit ended{Alive(), [this, serial] {
                                     if (m_runningPoll == serial) {
                                         m_runningPoll = 0;
                                     }
                                 }};
    co_await PollObjectAsync(guard);
}

void ObjectPageViewModel::OnPollOverdue(quint64 serial)
{
    if (m_runningPoll != serial || !IsShown()) {
        return;
    }
    // Its reply no longer lands, and the next tick polls afresh.
    m_runningPoll = 0;
    m_polls.Invalidate();
    const auto view = Framework::Failures::Describe({Framework::Outcome::TimedOut, {}});
    ShowMessage(view.Text, view.Tone);
}

void ObjectPageViewModel::ShowObject()
{
    ClearStatus();
    if (!m_objectShown) {
        m_objectShown = true;
        Q_EMIT objectShownChanged();
    }
}

void ObjectPageViewModel::ShowMessage(const QString& text, Theme::Tone tone)
{
    ShowStatus(text, tone);
    if (m_objectShown) {
        m_objectShown = false;
        Q_EMIT objectShownChanged();
    }
}

QCoro::Task<> ObjectPageViewModel::RunActionAsync(ObjectActionGroup& group, ObjectActionGroup::Request request)
{
    auto guard = Alive();
    // The action keeps this page allocated until it ends, so the failure
    // of one that outlived the page can still be told.
    co_await group.RunAsync(
        guard, std::move(request), [this] { return IsShown(); }, [this] { return PollAsync(); },
        [this](const Framework::StatusView& failure) {
            NotifyAfterClose(Localization::Text("object.failedAfterClose", {Title(), failure.Text}), failure.Tone);
        });
}

} // namespace Tollgard::App::Pages
