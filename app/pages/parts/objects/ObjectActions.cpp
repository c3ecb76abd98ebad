#include "app/pages/parts/objects/ObjectActions.h"

#include "app/framework/Failure.h"
#include "app/localization/AppStrings.h"
#include "core/async/Delay.h"

namespace Tollgard::App::Pages {

using Localization::Text;

void ObjectActionGroup::FollowState(bool started)
{
    if (!m_running && !m_disabled) {
        SetButtons(!started, started);
    }
}

void ObjectActionGroup::Disable(const QString& note)
{
    m_disabled = true;
    SetButtons(false, false);
    SetStatus(note, Theme::Tone::Neutral);
}

QCoro::Task<> ObjectActionGroup::RunAsync(Framework::Guard guard, Request request, std::function<bool()> shown,
                                          std::function<QCoro::Task<>()> repoll,
                                          std::function<void(const Framework::StatusView&)> closed)
{
    if (m_disabled) {
        co_return;
    }
    if (request.ConfirmMessage) {
        Framework::DialogService::Question question;
        question.Title = request.ConfirmTitle.value_or(request.Label);
        question.Message = *request.ConfirmMessage;
        question.AcceptText = request.Label;
        question.CancelText = Text("common.cancel");
        question.Destructive = true;
        const bool accepted = co_await m_dialogs.AskAsync(question, guard.Token());
        if (!guard || !accepted) {
            co_return;
        }
    }
    // Whatever happens from here (the page hidden or closed, a throw), the
    // buttons are not left locked by a flag nobody clears.
    Framework::ResetOnExit clear{guard, [this] { SetRunning(false); }};

    SetRunning(true);
    SetButtons(false, false);
    SetStatus(request.RunningText.value_or(Text("object.actionRunning", {request.Label})), Theme::Tone::Neutral);
    // The page's token stops the connect only: once sent, the action runs to
    // its end, also when the page is left or closed meanwhile.
    const Result result = co_await request.Run(guard.Token());
    const bool failed = result.State != Core::Monitoring::ConnectivityState::Reachable;
    const auto failure = Framework::Failures::Describe(Framework::Failures::FromPoll(result, request.Label));
    if (!guard) {
        // Nobody sees this page again; a failure must still be heard.
        if (failed && closed) {
            closed(failure);
        }
        co_return;
    }
    // A hidden page takes its outcome too: it shows when the page shows again.
    if (failed) {
        SetStatus(failure.Text, failure.Tone);
    } else if (const auto notice = request.Notice ? request.Notice(result) : std::nullopt) {
        SetStatus(*notice, Theme::Tone::Warning);
    } else {
        SetStatus(Text("object.actionSucceeded", {request.Label}), Theme::Tone::Success);
    }
    if (!shown()) {
        // Appearing polls again, which sets the buttons.
        co_return;
    }
    co_await Core::Async::Delay(m_settleDelay, guard.Token());
    if (!guard) {
        co_return;
    }
    SetRunning(false);
    if (shown()) {
        co_await repoll();
    }
}

void ObjectActionGroup::SetButtons(bool start, bool stop)
{
    if (start != m_startEnabled || stop != m_stopEnabled) {
        m_startEnabled = start;
        m_stopEnabled = stop;
        Q_EMIT buttonsChanged();
    }
}

void ObjectActionGroup::SetRunning(bool running)
{
    if (running != m_running) {
        m_running = running;
        Q_EMIT buttonsChanged();
    }
}

void ObjectActionGroup::SetStatus(const QString& text, Theme::Tone tone)
{
    m_statusText = text;
    m_statusTone = tone;
    Q_EMIT statusChanged();
}

} // namespace Tollgard::App::Pages
