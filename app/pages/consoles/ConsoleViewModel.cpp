#include "app/pages/consoles/ConsoleViewModel.h"

#include "app/framework/AppLog.h"
#include "app/localization/AppStrings.h"
#include "core/console/ConsoleBridge.h"

#include <utility>

namespace Tollgard::App::Pages {

using Core::Console::ConsoleSession;
using Localization::AppStrings;

ConsoleViewModel::ConsoleViewModel(QUrl assetUrl, QObject* parent)
    : PageViewModel(parent), m_assetUrl(std::move(assetUrl))
{
    m_channel.registerObject(QStringLiteral("bridge"), &m_bridge);
    connect(&m_bridge, &ConsoleBridgeObject::messageFromClient, this, [this](const QString& message) {
        if (!m_clientAttached) {
            m_clientAttached = true;
            const QStringList waiting = std::exchange(m_beforeAttach, {});
            for (const QString& earlier : waiting) {
                Q_EMIT m_bridge.messageToClient(earlier);
            }
        }
        OnRawMessageReceived(message);
    });
    // Every way a console ends (closed, refused, failed) says so in the
    // status line; connecting says so too, and a session that runs clears it.
    connect(this, &PageViewModel::statusTextChanged, this, [this] {
        const bool ended =
            !StatusText().isEmpty() && StatusText() != AppStrings::Get(QStringLiteral("console.connecting"));
        if (ended != m_ended) {
            m_ended = ended;
            Q_EMIT endedChanged();
        }
    });
}

ConsoleViewModel::~ConsoleViewModel()
{
    // Nothing is announced from here: whoever bound to the page is gone.
    m_live = false;
    DisposeSession();
}

void ConsoleViewModel::OnAppearing() { Run(ConnectAsync()); }

void ConsoleViewModel::retry()
{
    if (RetryOffered() && IsShown()) {
        // As if the page had been covered and shown again: the ended session
        // goes, the client drops its run, and a new attempt starts.
        OnDisappearing();
        OnAppearing();
    }
}

void ConsoleViewModel::SetLive(bool live, bool finished)
{
    if (live != m_live || finished != m_finished) {
        m_live = live;
        m_finished = finished;
        Q_EMIT liveChanged();
    }
}

void ConsoleViewModel::ShowEnded(const Framework::Failure& failure)
{
    // Try again is offered before the line changes: the page moves the
    // keyboard to it when the line says the console ended.
    SetLive(false, true);
    ShowFailure(failure);
}

void ConsoleViewModel::OnDisappearing()
{
    m_connects.Invalidate();
    DisposeSession();
}

void ConsoleViewModel::SendToClient(const QString& message)
{
    if (m_clientAttached) {
        Q_EMIT m_bridge.messageToClient(message);
    } else {
        m_beforeAttach.append(message);
    }
}

void ConsoleViewModel::RestartClient()
{
    if (m_clientAttached) {
        Q_EMIT m_bridge.messageToClient(QString::fromLatin1(Core::Console::ConsoleBridge::Commands::Restart));
    }
}

Framework::Guard ConsoleViewModel::BeginAttempt()
{
    SetLive(false, false);
    ShowConnecting();
    return m_connects.Next();
}

quint64 ConsoleViewModel::Watch(ConsoleSession& session)
{
    const quint64 serial = ++m_sessionSerial;
    m_attemptSerial = serial;
    m_earlyOutput.clear();
    // The SSH terminal emits on its own I/O thread: queued here one event per
    // chunk, so frames reach the client in the order the peer sent them.
    // Output may come before the connect has ended; it waits for Finish, or
    // the session would have counted it as sent and the page dropped it.
    connect(&session, &ConsoleSession::dataReceived, this, [this, serial](const QByteArray& data) {
        if (serial == m_currentSerial) {
            OnSessionOutput(data);
        } else if (serial == m_attemptSerial) {
            m_earlyOutput += data;
        }
    });
    connect(&session, &ConsoleSession::stateChanged, this, [this, serial](ConsoleSession::State state) {
        if (state == ConsoleSession::State::Closed && serial == m_currentSerial) {
            SetLive(false, true);
            OnSessionClosed();
        }
    });
    return serial;
}

bool ConsoleViewModel::Finish(std::unique_ptr<ConsoleSession> session, quint64 serial, const ConnectOutcome& outcome)
{
    if (!outcome) {
        const bool changed = outcome.error().Kind == Framework::Outcome::IdentityChanged;
        qCInfo(appLog).noquote() << QStringLiteral("Console \"%1\": connect failed%2")
                                        .arg(Title(), changed ? QStringLiteral(" (identity changed)") : QString());
        session->Dispose();
        m_earlyOutput.clear();
        ShowConnectFailure(outcome.error());
        return false;
    }
    qCDebug(appLog).noquote() << QStringLiteral("Console \"%1\": connected").arg(Title());
    DisposeSession();
    m_session = std::move(session);
    m_currentSerial = serial;
    ClearStatus();
    SetLive(true, false);
    OnSessionStarted();
    if (serial == m_attemptSerial && !m_earlyOutput.isEmpty()) {
        OnSessionOutput(std::exchange(m_earlyOutput, {}));
    }
    return true;
}

void ConsoleViewModel::DisposeSession()
{
    m_currentSerial = 0;
    if (m_live) {
        SetLive(false, true);
    }
    if (auto session = std::move(m_session)) {
        session->Dispose();
    }
}

void ConsoleViewModel::OnSessionOutput(const QByteArray& data)
{
    SendToClient(Core::Console::ConsoleBridge::DataFrame(data));
}

void ConsoleViewModel::ShowConnecting()
{
    ShowStatus(AppStrings::Get(QStringLiteral("console.connecting")), Theme::Tone::Neutral);
}

void ConsoleViewModel::ShowClosed()
{
    SetLive(false, true);
    ShowStatus(AppStrings::Get(QStringLiteral("console.closed")), Theme::Tone::Neutral);
}

void ConsoleViewModel::ShowConnectFailure(const Core::Failure& cause)
{
    Framework::Failure failure(cause, AppStrings::Get(QStringLiteral("console.action")));
    if (failure.Kind == Framework::Outcome::IdentityChanged && EditorTakesChangedIdentity()) {
        failure.Advice = Core::UserText::Of("trust.acceptInEditor");
    }
    ShowEnded(failure);
}

} // namespace Tollgard::App::Pages
