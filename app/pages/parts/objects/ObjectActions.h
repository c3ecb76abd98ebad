#pragma once

#include "app/framework/DialogService.h"
#include "app/framework/Failure.h"
#include "app/framework/Lifetime.h"
#include "app/theme/Tone.h"
#include "core/async/CancellationToken.h"
#include "core/monitoring/EndpointPollResult.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace Tollgard::App::Pages {

// The start, stop and restart buttons of one object on an object page (a
// container, a site, an application pool, a virtual machine) and the status
// line under them. Polls set the buttons from the object's state unless an
// action runs; an action asks first when it destroys something, disables the
// buttons, shows its progress and outcome in the line (never in an alert),
// lets the object settle and polls again, which sets the buttons anew.
//
// Once sent, an action runs to its end whatever the page does (the services
// let the token stop only the connect), and the line always ends in its
// outcome: success, failure, or a notice in the warning tone. A page that is
// hidden meanwhile shows the outcome when it shows again.
class ObjectActionGroup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its page")
    Q_PROPERTY(bool startEnabled READ StartEnabled NOTIFY buttonsChanged)
    Q_PROPERTY(bool stopEnabled READ StopEnabled NOTIFY buttonsChanged)
    Q_PROPERTY(bool running READ Running NOTIFY buttonsChanged)
    Q_PROPERTY(QString statusText READ StatusText NOTIFY statusChanged)
    Q_PROPERTY(int statusTone READ StatusToneValue NOTIFY statusChanged)

public:
    using Result = Core::Monitoring::EndpointPollResult<QString>;
    using Action = std::function<QCoro::Task<Result>(Core::Async::CancellationToken)>;

    struct Request {
        // The button's caption, named in the progress and outcome texts and
        // on the confirmation's accept button.
        QString Label;
        // Set for actions that stop something: asked first, as destructive.
        std::optional<QString> ConfirmTitle;
        std::optional<QString> ConfirmMessage;
        // The line while the action runs, when it says more than "in progress".
        std::optional<QString> RunningText;
        Action Run;
        // A success that is not quite one (a reboot that had to reset the
        // machine): the text shown in the warning tone instead.
        std::function<std::optional<QString>(const Result&)> Notice;
    };

    // A result known before anything is sent, as an action's task.
    static QCoro::Task<Result> Ready(Result result) { co_return result; }

    // How long an object is given to settle after an action before it is
    // polled again.
    static constexpr std::chrono::milliseconds DefaultSettleDelay{2000};

    explicit ObjectActionGroup(Framework::DialogService& dialogs, QObject* parent = nullptr,
                               std::chrono::milliseconds settleDelay = DefaultSettleDelay)
        : QObject(parent), m_dialogs(dialogs), m_settleDelay(settleDelay)
    {
    }

    bool StartEnabled() const { return m_startEnabled; }
    bool StopEnabled() const { return m_stopEnabled; }
    bool Running() const { return m_running; }
    QString StatusText() const { return m_statusText; }
    Theme::Tone StatusTone() const { return m_statusTone; }
    int StatusToneValue() const { return static_cast<int>(m_statusTone); }

    // A poll found the object: start while it is not started, stop and
    // restart while it is. Left alone while an action runs.
    void FollowState(bool started);

    // No action can run (a demonstration endpoint): the buttons stay
    // disabled and the line says why.
    void Disable(const QString& note);
    bool Disabled() const { return m_disabled; }

    // Runs one action. `shown` tells whether the page is still the visible
    // one when the answer comes (a hidden page reports nothing and does not
    // poll); `repoll` is the page's poll, awaited after the settle delay.
    // The running flag is cleared on every way out.
    // `closed` tells the user of a failure that came after the page was
    // closed (the page stays allocated while the action runs).
    QCoro::Task<> RunAsync(Framework::Guard guard, Request request, std::function<bool()> shown,
                           std::function<QCoro::Task<>()> repoll,
                           std::function<void(const Framework::StatusView&)> closed = {});

Q_SIGNALS:
    void buttonsChanged();
    void statusChanged();

private:
    void SetButtons(bool start, bool stop);
    void SetRunning(bool running);
    void SetStatus(const QString& text, Theme::Tone tone);

    Framework::DialogService& m_dialogs;
    std::chrono::milliseconds m_settleDelay;
    bool m_startEnabled = true;
    bool m_stopEnabled = true;
    bool m_running = false;
    bool m_disabled = false;
    QString m_statusText;
    Theme::Tone m_statusTone = Theme::Tone::None;
};

} // namespace Tollgard::App::Pages
