#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/consoles/ConsoleBridgeObject.h"
#include "core/common/Errors.h"
#include "core/common/Result.h"
#include "core/console/ConsoleSession.h"

#include <QQmlWebChannel>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>

namespace Tollgard::App::Pages {

// How a session's connect ended: connected, or why not.
using ConsoleConnectOutcome = Core::Result<>;

// What every console page shares: the status line, the web client's asset,
// the web channel with the one bridge object, the script requests the view
// runs in its web view, and the one session the page owns. Each appearing
// starts a connect attempt; each disappearing disposes the session, and an
// attempt still running then disposes the session it made instead of keeping it.
// The commands that act on the remote side work only while a session is live;
// once an attempt failed or the session ended, the page offers to try again.
class ConsoleViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A console page's base")
    Q_PROPERTY(QUrl assetUrl READ AssetUrl CONSTANT)
    Q_PROPERTY(QQmlWebChannel* webChannel READ WebChannel CONSTANT)
    Q_PROPERTY(bool live READ IsLive NOTIFY liveChanged)
    Q_PROPERTY(bool retryOffered READ RetryOffered NOTIFY liveChanged)
    // The status line says why there is no session (it ended, was refused
    // or failed), rather than that one is on its way: the page gives the
    // keyboard back to its own controls.
    Q_PROPERTY(bool ended READ Ended NOTIFY endedChanged)

public:
    explicit ConsoleViewModel(QUrl assetUrl, QObject* parent = nullptr);
    ~ConsoleViewModel() override;

    QUrl AssetUrl() const { return m_assetUrl; }
    QQmlWebChannel* WebChannel() { return &m_channel; }
    ConsoleBridgeObject* Bridge() { return &m_bridge; }

    // One connect attempt; started by each appearing.
    virtual QCoro::Task<> ConnectAsync() = 0;
    // A session is connected and has not ended: the remote side can be acted on.
    bool IsLive() const { return m_live; }
    // The last attempt failed or its session ended; a new attempt withdraws it.
    bool RetryOffered() const { return m_finished; }
    // A new attempt after a failure or an end.
    Q_INVOKABLE void retry();
    bool HasSession() const { return m_session != nullptr; }
    // The web client has said something, so it listens on the channel.
    bool IsClientAttached() const { return m_clientAttached; }

    // A console's content keeps every key: Escape belongs to the remote
    // side, and only the back button leaves the page.
    bool KeepsKeys() const override { return true; }
    bool Ended() const { return m_ended; }
    // Leaves the page, as its back button does (Escape on the page's own
    // controls, outside the web view).
    Q_INVOKABLE void leave() { CloseSelf(); }

    using PageViewModel::ClearStatus;
    using PageViewModel::ShowStatus;
    void ShowConnecting();
    void ShowClosed();
    // The failure of its kind with its message as the detail; a changed
    // certificate or host key says where the new one can be accepted.
    void ShowConnectFailure(const Core::Failure& failure);

Q_SIGNALS:
    void liveChanged();
    // The view evaluates the script in its web view; the result is not read.
    void scriptRequested(const QString& script);
    void endedChanged();

protected:
    using ConnectOutcome = ConsoleConnectOutcome;

    void OnAppearing() override;
    void OnDisappearing() override;

    // Until the client has said anything, its page may still be loading and
    // not yet listening on the channel: what is sent meanwhile waits here
    // (a VNC server speaks first, a shell prints its prompt at once).
    void SendToClient(const QString& message);
    // A client that has spoken is loaded and may still run what the page
    // started before it was covered: it is told to drop that and say Ready
    // again. One still loading says Ready by itself once it has loaded.
    void RestartClient();
    virtual void OnRawMessageReceived(const QString& message) = 0;

    // A new attempt: the connecting text, and a guard that fails once the page
    // disappears or a newer attempt starts.
    Framework::Guard BeginAttempt();
    // The new session's output and end reach the page while it is the page's
    // (queued ones of a disposed session are dropped); its serial for Finish.
    quint64 Watch(Core::Console::ConsoleSession& session);
    // Ends a current attempt's connect: a success makes the session the
    // page's (disposing the one before it), a failure shows its text and
    // disposes it. True when the session became the page's.
    bool Finish(std::unique_ptr<Core::Console::ConsoleSession> session, quint64 serial, const ConnectOutcome& outcome);
    // A new session for an attempt, connected by `connect` (a callable
    // returning QCoro::Task<ConnectOutcome> for the session): watched from the
    // start, so nothing it says while connecting is lost; what the connect
    // raises (a shell that would not open, a store that failed) is a failure
    // like any refused connect. If the attempt is still current it ends in
    // Finish; otherwise the session is nobody's and is disposed without
    // touching the page, which may be gone. True when it became the page's.
    template<typename Session, typename Connect>
    QCoro::Task<bool> ConnectSessionAsync(Framework::Guard guard, std::unique_ptr<Session> session, Connect connect)
    {
        const quint64 serial = Watch(*session);
        ConnectOutcome outcome;
        try {
            QCoro::Task<ConnectOutcome> connecting = connect(*session, guard.Token());
            outcome = co_await std::move(connecting);
        } catch (const std::exception&) {
            // The kind and the reason the session raised, as a returned failure would carry them.
            outcome = Core::Fail(Core::Failure::Of(std::current_exception(), Core::FailureStage::Connect));
        }
        if (!guard) {
            session->Dispose();
            co_return false;
        }
        co_return Finish(std::move(session), serial, outcome);
    }
    // The session Finish made the page's is in place.
    virtual void OnSessionStarted() {}
    Core::Console::ConsoleSession* Session() const { return m_session.get(); }
    // Watch's serial of the page's session; 0 while it has none.
    quint64 CurrentSessionSerial() const { return m_currentSerial; }
    void DisposeSession();

    // The connection failed or ended after a connect seemed to succeed (a
    // refused handshake, a client that reported an error): the commands stop
    // and Try again is offered.
    void ShowEnded(const Framework::Failure& failure);
    // The same without a failure: the session ended as the peer meant it.
    void EndLive() { SetLive(false, true); }

    virtual void OnSessionOutput(const QByteArray& data);
    virtual void OnSessionClosed() { ShowClosed(); }
    // Whether the identity this page's session is held to is a stored
    // endpoint's, which the endpoint editor's Test shows and takes anew when
    // it changed; a page that asks about a change itself says no.
    virtual bool EditorTakesChangedIdentity() const { return false; }

private:
    void SetLive(bool live, bool finished);

    bool m_live = false;
    // The last attempt failed or its session ended.
    bool m_finished = false;
    QUrl m_assetUrl;
    ConsoleBridgeObject m_bridge;
    QQmlWebChannel m_channel;
    bool m_clientAttached = false;
    QStringList m_beforeAttach;
    std::unique_ptr<Core::Console::ConsoleSession> m_session;
    quint64 m_sessionSerial = 0;
    quint64 m_currentSerial = 0;
    // What the session being connected said before its connect ended (a
    // banner, the first prompt): handed on when it becomes the page's.
    quint64 m_attemptSerial = 0;
    QByteArray m_earlyOutput;
    bool m_ended = false;
    Framework::Generation m_connects{PageLifetime()};
};

} // namespace Tollgard::App::Pages
