#include "core/ssh/InteractiveSshSession.h"

#include "core/async/Resume.h"
#include "core/ssh/SshTexts.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace Tollgard::Core::Ssh {

// Shared by the session and its I/O thread; lives until both let go.
struct InteractiveSshSession::Io {
    enum Kind { WriteBytes, ResizeTerminal };
    struct Operation {
        Kind What;
        QByteArray Bytes;
        int Columns = 0;
        int Rows = 0;
    };

    std::shared_ptr<SshClient> Client;
    int Columns = 0;
    int Rows = 0;
    // Only valid while Stopping is false: Dispose sets it before the owner can go.
    InteractiveSshSession* Owner = nullptr;

    std::mutex Mutex;
    std::deque<Operation> Queue;
    std::atomic<bool> Stopping{false};
    std::atomic<bool> ShellOpen{false};
    bool HostClosed = false; // I/O thread only
    // Flow control: bytes raised and not yet acknowledged; 0 as the high mark is off.
    std::atomic<int64_t> Unacknowledged{0};
    int64_t HighWatermark = 0;
    int64_t LowWatermark = 0;
    bool ReadingPaused = false; // I/O thread only
    int WakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::thread Thread;

    // The outcome of opening the shell, read by ConnectAsync after it resumes.
    std::exception_ptr OpenError;
    Async::detail::ThreadResumer Resumer;

    ~Io()
    {
        if (WakeFd >= 0) {
            ::close(WakeFd);
        }
    }

    void Wake() const
    {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(WakeFd, &one, sizeof(one));
    }

    // With hysteresis, so a reader that keeps up does not toggle per chunk.
    bool ShouldPauseReading()
    {
        if (HighWatermark <= 0) {
            return false;
        }
        const int64_t unacknowledged = Unacknowledged.load();
        if (!ReadingPaused && unacknowledged >= HighWatermark) {
            ReadingPaused = true;
        } else if (ReadingPaused && unacknowledged <= LowWatermark) {
            ReadingPaused = false;
        }
        return ReadingPaused;
    }

    // The owner is announced to only while it is not being disposed.
    void Announce(State state)
    {
        if (!Stopping) {
            Owner->SetState(state);
        }
    }
};

// Starts the I/O thread, which opens the shell and then resumes the awaiting
// ConnectAsync on its own thread.
class InteractiveSshSession::ShellOpening {
public:
    explicit ShellOpening(std::shared_ptr<Io> io) : m_io(std::move(io)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_io->Resumer = Async::detail::ThreadResumer(handle);
        std::shared_ptr<Io> io = m_io;
        m_io->Thread = std::thread([io] { RunIo(io); });
    }
    void await_resume() const
    {
        if (m_io->OpenError) {
            std::rethrow_exception(m_io->OpenError);
        }
    }

private:
    std::shared_ptr<Io> m_io;
};

namespace {

// libssh's own words for the logs, and for the page behind a sentence of ours.
SshError ShellFailure(ssh_session session)
{
    const char* text = ssh_get_error(session);
    if (text && *text) {
        const QString words = QString::fromUtf8(text);
        return SshError(FailureKind::HostError, words, UserText::Reason("ssh.libraryReported", {words}));
    }
    return SshError(FailureKind::HostError, SshTexts::ShellNotOpened(), UserText::Reason("ssh.shellNotOpened"));
}

} // namespace

InteractiveSshSession::InteractiveSshSession(ISshConnector& connector, QObject* parent)
    : Console::ConsoleSession(parent), m_connector(connector)
{
}

InteractiveSshSession::~InteractiveSshSession() { Dispose(); }

QCoro::Task<SshConnectResult> InteractiveSshSession::ConnectAsync(Endpoints::EndpointConfig endpoint, int columns,
                                                                  int rows, Async::CancellationToken token)
{
    // A caller's fault, never shown: a console makes a new session for each attempt.
    if (CurrentState() != State::Idle || *m_disposed) {
        throw InvalidOperationError(FailureKind::Failed, SshTexts::TerminalConnectsOnce());
    }
    SetState(State::Connecting);
    // The owner may dispose and delete the session while the connect runs:
    // only this flag, never `this`, is looked at until it says the session lives.
    const std::shared_ptr<bool> disposed = m_disposed;
    std::optional<SshConnectResult> connected;
    std::exception_ptr failure;
    try {
        connected = co_await m_connector.ConnectAsync(std::move(endpoint), token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || !*connected) {
        if (!*disposed) {
            SetState(State::Closed);
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        co_return *connected;
    }
    SshConnectResult result = std::move(*connected);
    if (*disposed) {
        // Disposed while connecting: nothing may be left open.
        co_await SshEndpointOperations::DisposeClientAsync(result->Client);
        co_return result;
    }

    auto io = std::make_shared<Io>();
    io->Client = result->Client;
    io->Columns = columns;
    io->Rows = rows;
    io->HighWatermark = m_highWatermark;
    io->LowWatermark = m_lowWatermark;
    io->Owner = this;
    m_io = io;
    // From here on only the I/O thread touches the connection. `this` is not
    // used after the wait, so a session disposed meanwhile is no trouble.
    ShellOpening opening(io);
    co_await Async::detail::AwaitRef<ShellOpening>{&opening};
    co_return result;
}

void InteractiveSshSession::RunIo(const std::shared_ptr<Io>& io)
{
    // Named for profiles and per-thread figures.
    ::pthread_setname_np(::pthread_self(), "ssh-terminal");
    ssh_session session = io->Client->NativeSession();
    ssh_channel channel = ssh_channel_new(session);

    ssh_channel_callbacks_struct callbacks{};
    callbacks.userdata = io.get();
    callbacks.channel_data_function = [](ssh_session, ssh_channel, void* data, uint32_t length, int,
                                         void* userdata) -> int {
        auto* state = static_cast<Io*>(userdata);
        if (!state->Stopping) {
            state->Unacknowledged += length;
            emit state->Owner->dataReceived(QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(length)));
        }
        return static_cast<int>(length);
    };
    callbacks.channel_close_function = [](ssh_session, ssh_channel, void* userdata) {
        static_cast<Io*>(userdata)->HostClosed = true;
    };
    ssh_callbacks_init(&callbacks);

    // Callbacks go on before the shell starts, so its first output (a prompt,
    // a banner) is delivered too.
    bool opened = channel != nullptr && ssh_channel_open_session(channel) == SSH_OK;
    if (opened) {
        ssh_set_channel_callbacks(channel, &callbacks);
        opened = ssh_channel_request_pty_size(channel, TerminalType, io->Columns, io->Rows) == SSH_OK &&
                 ssh_channel_request_shell(channel) == SSH_OK;
    }
    if (!opened) {
        io->OpenError = std::make_exception_ptr(ShellFailure(session));
        if (channel != nullptr) {
            ssh_channel_free(channel);
        }
        io->Client->Disconnect();
        io->Announce(State::Closed);
        io->Resumer.Post();
        return;
    }
    io->ShellOpen = true;
    io->Announce(State::Open);
    io->Resumer.Post();

    ssh_event event = ssh_event_new();
    ssh_event_add_session(event, session);
    ssh_event_add_fd(
        event, io->WakeFd, POLLIN,
        [](socket_t fd, int, void*) -> int {
            uint64_t count = 0;
            [[maybe_unused]] auto drained = ::read(fd, &count, sizeof(count));
            return 0;
        },
        nullptr);

    // Typed text waits here while the host's window is full: a blocking write
    // would stop the output from being read meanwhile.
    QByteArray pending;
    while (!io->Stopping) {
        std::deque<Io::Operation> operations;
        {
            std::lock_guard lock(io->Mutex);
            operations.swap(io->Queue);
        }
        for (const Io::Operation& operation : operations) {
            if (operation.What == Io::WriteBytes) {
                pending += operation.Bytes;
            } else {
                ssh_channel_change_pty_size(channel, operation.Columns, operation.Rows);
            }
        }
        while (!pending.isEmpty() && !io->HostClosed) {
            const uint32_t window = ssh_channel_window_size(channel);
            if (window == 0) {
                break;
            }
            const int written = ssh_channel_write(channel, pending.constData(),
                                                  static_cast<uint32_t>(std::min<qsizetype>(window, pending.size())));
            if (written < 0) {
                io->HostClosed = true;
                break;
            }
            pending.remove(0, written);
        }
        if (io->HostClosed || ssh_channel_is_closed(channel) || !ssh_is_connected(session)) {
            io->Announce(State::Closed);
            break;
        }
        if (io->ShouldPauseReading()) {
            // Not reading lets the host's window and the socket fill, so the
            // host stops sending instead of memory growing here. Writes,
            // resizes and acknowledgements still wake the loop.
            pollfd wake{io->WakeFd, POLLIN, 0};
            if (::poll(&wake, 1, 1000) > 0) {
                uint64_t count = 0;
                [[maybe_unused]] auto drained = ::read(io->WakeFd, &count, sizeof(count));
            }
            continue;
        }
        if (ssh_event_dopoll(event, 1000) == SSH_ERROR) {
            io->Announce(State::Closed);
            break;
        }
    }

    io->ShellOpen = false;
    ssh_event_remove_fd(event, io->WakeFd);
    ssh_event_remove_session(event, session);
    ssh_event_free(event);
    ssh_remove_channel_callbacks(channel, &callbacks);
    // Tearing down must not wait on the peer.
    ssh_set_blocking(session, 0);
    if (!ssh_channel_is_closed(channel)) {
        ssh_channel_close(channel);
    }
    ssh_channel_free(channel);
    io->Client->Disconnect();
}

void InteractiveSshSession::Enqueue(int kind, QByteArray bytes, int columns, int rows)
{
    if (!m_io || !m_io->ShellOpen) {
        return;
    }
    {
        std::lock_guard lock(m_io->Mutex);
        m_io->Queue.push_back({static_cast<Io::Kind>(kind), std::move(bytes), columns, rows});
    }
    m_io->Wake();
}

void InteractiveSshSession::Write(const QByteArray& data) { Enqueue(Io::WriteBytes, data, 0, 0); }

void InteractiveSshSession::Resize(int columns, int rows) { Enqueue(Io::ResizeTerminal, {}, columns, rows); }

void InteractiveSshSession::EnableFlowControl(qint64 high, qint64 low)
{
    m_highWatermark = high;
    m_lowWatermark = std::min(low, high);
}

void InteractiveSshSession::Acknowledge(qint64 bytes)
{
    if (!m_io || bytes <= 0) {
        return;
    }
    const int64_t before = m_io->Unacknowledged.fetch_sub(bytes);
    if (m_io->HighWatermark > 0 && before - bytes <= m_io->LowWatermark) {
        m_io->Wake();
    }
}

void InteractiveSshSession::Dispose()
{
    if (*m_disposed) {
        return;
    }
    *m_disposed = true;
    CloseSilently();
    std::shared_ptr<Io> io = std::move(m_io);
    if (!io) {
        return;
    }
    io->Stopping = true;
    io->Wake();
    if (io->Thread.joinable()) {
        // A handler running on the I/O thread itself may dispose the session.
        if (io->Thread.get_id() == std::this_thread::get_id()) {
            io->Thread.detach();
        } else {
            io->Thread.join();
        }
    }
}

} // namespace Tollgard::Core::Ssh
