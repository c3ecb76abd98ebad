#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

namespace Tollgard::Core::Console {

// What every console (SSH terminal, Proxmox terminal and VNC, and the
// consoles that follow) offers the page that shows it: one state with its
// change signal, the bytes the peer sends, and writing, resizing and
// disposing. How a console connects differs by kind (each has its own
// ConnectAsync); once connected, pages treat them alike.
//
// The signals may come from a thread of the session's own (the SSH
// terminal's I/O thread); receivers in other threads get them queued.
class ConsoleSession : public QObject {
    Q_OBJECT

public:
    enum class State : std::int32_t {
        // Made, not yet asked to connect.
        Idle = 0,
        Connecting = 1,
        // Data flows both ways.
        Open = 2,
        // Ended for good: the connect failed, the peer ended the console, the
        // connection dropped, or the owner disposed it. A session connects once.
        Closed = 3,
    };
    Q_ENUM(State)

    ~ConsoleSession() override = default;

    State CurrentState() const { return m_state.load(); }

    // Sends the bytes to the peer (typed text as UTF-8 for terminals, the
    // protocol's own bytes for VNC); nothing unless the console is open.
    virtual void Write(const QByteArray& data) = 0;
    // Typed text, as UTF-8.
    void WriteText(const QString& text) { Write(text.toUtf8()); }
    // The terminal's new size in character cells; nothing unless the console
    // is open, and nothing for consoles whose peer sets the size itself.
    virtual void Resize(int columns, int rows) = 0;
    // The reader has finished with this many bytes of earlier dataReceived:
    // for consoles whose reading pauses while too much is unseen (the
    // terminals); nothing for the others.
    virtual void Acknowledge(qint64 bytes) { Q_UNUSED(bytes); }
    // Ends the console at once. The state becomes Closed, but no signal comes
    // after Dispose returns; calling it again does nothing.
    virtual void Dispose() = 0;

signals:
    void stateChanged(Tollgard::Core::Console::ConsoleSession::State state);
    void dataReceived(const QByteArray& data);

protected:
    explicit ConsoleSession(QObject* parent = nullptr) : QObject(parent) {}

    // Moves to the state and announces the change; false (and no signal) when
    // the session was there already or is closed. Safe from any thread.
    bool SetState(State state)
    {
        State current = m_state.load();
        do {
            if (current == state || current == State::Closed) {
                return false;
            }
        } while (!m_state.compare_exchange_weak(current, state));
        emit stateChanged(state);
        return true;
    }

    // Dispose: closed without a signal.
    void CloseSilently() { m_state.store(State::Closed); }

private:
    std::atomic<State> m_state{State::Idle};
};

} // namespace Tollgard::Core::Console
