#include "core/ssh/SshClient.h"

#include "core/ssh/PosixShell.h"

#include "core/ssh/HostKeyFingerprint.h"
#include "core/ssh/SshLog.h"
#include "core/ssh/SshTexts.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h> // ssh_send_keepalive, which clients use too

namespace Tollgard::Core::Ssh {

namespace {

// libssh's own default preference, written out: left unset, libssh would move
// the key types it finds in a known_hosts file to the front, and the server
// would then present a different key (and fingerprint) on some machines.
constexpr const char* HostKeyAlgorithms =
    "ssh-ed25519,ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,ecdsa-sha2-nistp256,rsa-sha2-512,rsa-sha2-256";

// How long one wait for the server lasts before the caller's token and the
// idle time are looked at again.
constexpr int PollSliceMilliseconds = 200;

// A server that keeps sending keyboard-interactive rounds is not going to
// accept the password.
constexpr int MaxKeyboardInteractiveRounds = 32;

// A read given up here at its bound ends on the host this much later at the
// latest, where the server passed it no signal: the give-up comes first and
// decides the outcome.
constexpr std::chrono::seconds ReadBoundSlack{5};

// The reads this process gave up on a POSIX host before they ended there,
// until their host bound has surely ended them: the same read sent to the
// same account meanwhile asks the host not to start while that copy still
// runs (a server that passes no signal keeps it), so polls of a hung host do
// not pile copies on it. Keyed by host, port, user and command.
class AbandonedReads {
public:
    using Clock = std::chrono::steady_clock;

    static AbandonedReads& Instance()
    {
        static AbandonedReads reads;
        return reads;
    }

    static QString Key(const SshConnectionSettings& settings, const QString& command)
    {
        return settings.Host + u'\n' + QString::number(settings.Port) + u'\n' + settings.Username + u'\n' + command;
    }

    bool Contains(const QString& key)
    {
        std::lock_guard lock(m_mutex);
        const Clock::time_point now = Clock::now();
        std::erase_if(m_until, [now](const auto& entry) { return entry.second <= now; });
        return m_until.contains(key);
    }
    void Add(const QString& key, Clock::time_point until)
    {
        std::lock_guard lock(m_mutex);
        m_until[key] = std::max(m_until[key], until);
    }
    void Remove(const QString& key)
    {
        std::lock_guard lock(m_mutex);
        m_until.erase(key);
    }

private:
    std::mutex m_mutex;
    std::map<QString, Clock::time_point> m_until;
};

QString LibraryError(ssh_session session)
{
    const char* text = ssh_get_error(session);
    QString message = text ? QString::fromUtf8(text) : QString();
    return message.isEmpty() ? SshTexts::ConnectFailed() : message;
}

// libssh's own words for the logs, and for the page behind a sentence of
// ours; made before the session that holds the words is closed.
SshError LibraryFailure(FailureKind kind, ssh_session session)
{
    const char* text = ssh_get_error(session);
    const QString words = text ? QString::fromUtf8(text) : QString();
    if (words.isEmpty()) {
        return SshError(kind, SshTexts::ConnectFailed(), UserText::Reason("ssh.connectFailed"));
    }
    return SshError(kind, words, UserText::Reason("ssh.libraryReported", {words}));
}

QString SystemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why a TCP connect failed, from its error number.
FailureKind KindOfConnectError(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return FailureKind::Refused;
    case ETIMEDOUT:
        return FailureKind::TimedOut;
    default:
        return FailureKind::Unreachable;
    }
}

void SetOption(ssh_session session, ssh_options_e option, const void* value)
{
    if (ssh_options_set(session, option, value) != SSH_OK) {
        throw LibraryFailure(FailureKind::HostError, session);
    }
}

struct CommandState {
    SshCommandResult Result;
    bool Closed = false;
};

int OnData(ssh_session, ssh_channel, void* data, uint32_t length, int isStderr, void* userdata)
{
    auto* state = static_cast<CommandState*>(userdata);
    (isStderr ? state->Result.StandardError : state->Result.StandardOutput)
        .append(static_cast<const char*>(data), static_cast<qsizetype>(length));
    return static_cast<int>(length);
}

void OnClose(ssh_session, ssh_channel, void* userdata) { static_cast<CommandState*>(userdata)->Closed = true; }

void OnExitStatus(ssh_session, ssh_channel, int status, void* userdata)
{
    static_cast<CommandState*>(userdata)->Result.ExitStatus = status;
}

struct ChannelDeleter {
    void operator()(ssh_channel channel) const
    {
        if (!ssh_channel_is_closed(channel)) {
            ssh_channel_close(channel);
        }
        ssh_channel_free(channel);
    }
};
using ChannelHandle = std::unique_ptr<ssh_channel_struct, ChannelDeleter>;

struct EventDeleter {
    ssh_session Session;
    void operator()(ssh_event event) const
    {
        ssh_event_remove_session(event, Session);
        ssh_event_free(event);
    }
};

} // namespace

std::shared_ptr<const SshPrivateKey> SshPrivateKey::FromOpenSshText(QByteArrayView text)
{
    QByteArray terminated(text.data(), text.size());
    ssh_key key = nullptr;
    int rc = ssh_pki_import_privkey_base64(terminated.constData(), nullptr, nullptr, nullptr, &key);
    terminated.fill('\0');
    if (rc != SSH_OK || key == nullptr) {
        throw FormatError(FailureKind::InvalidInput, SshTexts::UnreadablePrivateKey(),
                          UserText::Of("ssh.privateKeyUnreadable"));
    }
    return std::shared_ptr<const SshPrivateKey>(new SshPrivateKey(key));
}

SshPrivateKey::~SshPrivateKey() { ssh_key_free(m_key); }

SshClient::SshClient(SshConnectionSettings settings) : m_settings(std::move(settings)) {}

SshClient::~SshClient()
{
    std::lock_guard lock(m_mutex);
    CloseLocked();
}

void SshClient::CloseLocked()
{
    if (m_session == nullptr) {
        return;
    }
    {
        // The socket is closed below; Abort must not reach a number the
        // process may hand out again.
        std::lock_guard abortLock(m_abortMutex);
        m_abortSocket = -1;
    }
    // libssh leaves a socket it was handed open, except where a failure on
    // the connection (the peer gone, a read timed out) made it close the
    // socket itself. Closing the number again then could close whatever
    // another thread has opened under it since (a file being written, a web
    // view's shared memory), so the socket is closed only while libssh
    // still holds it (asked before the goodbye, which lets go of it), or
    // before it was handed over.
    const bool stillOpen = !m_socketHandedOver || ssh_get_fd(m_session) == m_socket;
    // Also after the peer went away: it only sends the goodbye when it can.
    ssh_disconnect(m_session);
    ssh_free(m_session);
    m_session = nullptr;
    if (m_socket >= 0 && stillOpen) {
        ::close(m_socket);
    }
    m_socket = -1;
    m_socketHandedOver = false;
}

void SshClient::FailAndClose(const SshError& error)
{
    CloseLocked();
    throw error;
}

bool SshClient::Aborted()
{
    std::lock_guard abortLock(m_abortMutex);
    return m_aborted;
}

int SshClient::ConnectSocket(const QByteArray& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(m_settings.Port);
    const int resolved = ::getaddrinfo(host.constData(), service.constData(), &hints, &found);
    if (resolved != 0) {
        const QString reason =
            resolved == EAI_SYSTEM ? SystemText(errno) : QString::fromLocal8Bit(gai_strerror(resolved));
        throw SshError(FailureKind::HostNotFound, SshTexts::NotResolved(QString::fromUtf8(host), reason));
    }
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, &::freeaddrinfo);
    // One deadline for all the addresses, as for a single one.
    const auto deadline = std::chrono::steady_clock::now() + m_settings.ConnectTimeout;
    int error = EHOSTUNREACH;
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        const int fd =
            ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) {
            error = errno;
            continue;
        }
        {
            // Abort cuts this socket too, so a cancel does not wait for the
            // connect time-out.
            std::lock_guard abortLock(m_abortMutex);
            m_abortSocket = fd;
            if (m_aborted) {
                ::shutdown(fd, SHUT_RDWR);
            }
        }
        error = ::connect(fd, address->ai_addr, address->ai_addrlen) == 0 ? 0 : errno;
        while (error == EINPROGRESS || error == EINTR) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (Aborted()) {
                error = ECONNABORTED;
            } else if (left.count() <= 0) {
                error = ETIMEDOUT;
            } else {
                pollfd waiting{fd, POLLOUT, 0};
                const int ready =
                    ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), PollSliceMilliseconds)));
                if (ready < 0) {
                    error = errno;
                } else if (ready > 0) {
                    auto length = static_cast<socklen_t>(sizeof(error));
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                        error = errno;
                    }
                    if (error == 0 && Aborted()) {
                        error = ECONNABORTED;
                    }
                }
            }
        }
        if (error == 0) {
            // libssh's own connect would set it: commands and keystrokes are
            // small packets that Nagle must not hold.
            int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        {
            std::lock_guard abortLock(m_abortMutex);
            m_abortSocket = -1;
        }
        ::close(fd);
        if (error == ETIMEDOUT || error == ECONNABORTED) {
            break;
        }
    }
    // The system's words for the error stand verbatim in the reason.
    throw SshError(KindOfConnectError(error),
                   SshTexts::NoTcpConnection(QString::fromUtf8(host), m_settings.Port, SystemText(error)),
                   UserText::Reason("ssh.noTcpConnection",
                                    {QString::fromUtf8(host), QString::number(m_settings.Port), SystemText(error)}));
}

void SshClient::Connect()
{
    std::lock_guard lock(m_mutex);
    CloseLocked();
    m_serverFingerprint.reset();
    // The password and the key serve this one login: whatever its outcome,
    // they go when Connect returns rather than live as long as the client.
    const QList<SshAuthMethod> methods = std::exchange(m_settings.AuthMethods, {});
    // libssh keeps only the low 16 bits of a port: 65536 + 22 would quietly
    // reach port 22.
    if (m_settings.Port < 1 || m_settings.Port > 65535) {
        throw SshError(FailureKind::InvalidInput, SshTexts::PortOutOfRange(m_settings.Port),
                       UserText::Of("files.portOutOfRange", {QString::number(m_settings.Port)}));
    }
    m_session = ssh_new();
    if (m_session == nullptr) {
        throw SshError(FailureKind::Failed, SshTexts::NoSession(), UserText::Reason("ssh.noSession"));
    }
    try {
        int off = 0;
        int on = 1;
        SetOption(m_session, SSH_OPTIONS_PROCESS_CONFIG, &off);
        // Host first: libssh takes a "user@" in the host text as the login
        // user, and the user set next must win over it.
        SetOption(m_session, SSH_OPTIONS_HOST, m_settings.Host.toUtf8().constData());
        SetOption(m_session, SSH_OPTIONS_USER, m_settings.Username.toUtf8().constData());
        unsigned int port = static_cast<unsigned int>(m_settings.Port);
        SetOption(m_session, SSH_OPTIONS_PORT, &port);
        long seconds = static_cast<long>(m_settings.ConnectTimeout.count() / 1000);
        long microseconds = static_cast<long>((m_settings.ConnectTimeout.count() % 1000) * 1000);
        SetOption(m_session, SSH_OPTIONS_TIMEOUT, &seconds);
        SetOption(m_session, SSH_OPTIONS_TIMEOUT_USEC, &microseconds);
        SetOption(m_session, SSH_OPTIONS_HOSTKEYS, HostKeyAlgorithms);
        SetOption(m_session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
        SetOption(m_session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
        // Commands and keystrokes are small packets; do not let Nagle hold them.
        SetOption(m_session, SSH_OPTIONS_NODELAY, &on);
    } catch (...) {
        CloseLocked();
        throw;
    }

    // The host libssh took from the text (after any "user@").
    char* host = nullptr;
    if (ssh_options_get(m_session, SSH_OPTIONS_HOST, &host) != SSH_OK || host == nullptr) {
        CloseLocked();
        throw SshError(FailureKind::Failed, SshTexts::ConnectFailed(), UserText::Reason("ssh.connectFailed"));
    }
    const QByteArray hostName(host);
    ssh_string_free_char(host);
    socket_t fd = -1;
    try {
        fd = ConnectSocket(hostName);
    } catch (...) {
        CloseLocked();
        throw;
    }
    // The session runs on it; closing the session closes it.
    m_socket = fd;
    if (ssh_options_set(m_session, SSH_OPTIONS_FD, &fd) != SSH_OK) {
        CloseLocked();
        throw SshError(FailureKind::Failed, SshTexts::ConnectFailed(), UserText::Reason("ssh.connectFailed"));
    }
    const auto handshakeStarted = std::chrono::steady_clock::now();
    // From here on libssh may close the socket itself.
    m_socketHandedOver = true;
    if (ssh_connect(m_session) != SSH_OK) {
        // The TCP connection stood; the server said nothing in time, or
        // the handshake failed. libssh tells the two apart only in words,
        // so the clock does: it waited the whole time-out (give or take the
        // library's rounding of its own clock), or it did not.
        const auto waited = std::chrono::steady_clock::now() - handshakeStarted;
        const bool timedOut = waited + m_settings.ConnectTimeout / 10 >= m_settings.ConnectTimeout;
        const SshError failure = LibraryFailure(timedOut ? FailureKind::TimedOut : FailureKind::Unreachable, m_session);
        CloseLocked();
        throw failure;
    }
    {
        std::lock_guard abortLock(m_abortMutex);
        m_abortSocket = ssh_get_fd(m_session);
        if (m_aborted && m_abortSocket >= 0) {
            ::shutdown(m_abortSocket, SHUT_RDWR);
        }
    }

    ssh_key serverKey = nullptr;
    char* blobBase64 = nullptr;
    if (ssh_get_server_publickey(m_session, &serverKey) != SSH_OK ||
        ssh_pki_export_pubkey_base64(serverKey, &blobBase64) != SSH_OK) {
        ssh_key_free(serverKey);
        FailAndClose(LibraryFailure(FailureKind::Failed, m_session));
    }
    m_serverFingerprint = HostKeyFingerprint(QByteArray::fromBase64(QByteArray(blobBase64)));
    ssh_string_free_char(blobBase64);
    ssh_key_free(serverKey);

    // The key is settled before a single authentication byte leaves: a
    // refused key must not see the user name, let alone a password.
    if (m_hostKeyCheck && !m_hostKeyCheck(*m_serverFingerprint)) {
        CloseLocked();
        throw SshHostKeyRejectedError(SshTexts::HostKeyRefused(), UserText::Reason("ssh.hostKeyRefused"));
    }

    Authenticate(methods);
}

void SshClient::Authenticate(const QList<SshAuthMethod>& methods)
{
    int rc = ssh_userauth_none(m_session, nullptr);
    if (rc == SSH_AUTH_SUCCESS) {
        return;
    }
    if (rc == SSH_AUTH_ERROR) {
        FailAndClose(LibraryFailure(FailureKind::Failed, m_session));
    }
    // A method the server does not offer is skipped; 0 means it did not say.
    int offered = ssh_userauth_list(m_session, nullptr);
    auto isOffered = [&](int flag) { return offered == 0 || (offered & flag) != 0; };

    QStringList tried;
    for (const SshAuthMethod& method : methods) {
        rc = SSH_AUTH_DENIED;
        if (std::holds_alternative<NoneAuthentication>(method)) {
            continue; // already asked above: every session starts with it
        }
        if (const auto* password = std::get_if<PasswordAuthentication>(&method)) {
            if (!isOffered(SSH_AUTH_METHOD_PASSWORD)) {
                continue;
            }
            tried << QStringLiteral("password");
            QByteArray secret = password->Password.toUtf8();
            rc = ssh_userauth_password(m_session, nullptr, secret.constData());
            secret.fill('\0');
        } else if (const auto* interactive = std::get_if<KeyboardInteractiveAuthentication>(&method)) {
            if (!isOffered(SSH_AUTH_METHOD_INTERACTIVE)) {
                continue;
            }
            tried << QStringLiteral("keyboard-interactive");
            rc = TryKeyboardInteractive(interactive->Password) ? SSH_AUTH_SUCCESS : SSH_AUTH_DENIED;
        } else if (const auto* key = std::get_if<PublicKeyAuthentication>(&method)) {
            if (!isOffered(SSH_AUTH_METHOD_PUBLICKEY)) {
                continue;
            }
            tried << QStringLiteral("publickey");
            rc = ssh_userauth_publickey(m_session, nullptr, key->Key->Native());
        }
        if (rc == SSH_AUTH_SUCCESS) {
            return;
        }
        if (rc == SSH_AUTH_ERROR) {
            FailAndClose(LibraryFailure(FailureKind::Failed, m_session));
        }
        if (rc == SSH_AUTH_PARTIAL) {
            offered = ssh_userauth_list(m_session, nullptr);
        }
    }

    const QString message = SshTexts::PermissionDenied(m_settings.Username, tried);
    CloseLocked();
    throw SshAuthenticationError(message);
}

bool SshClient::TryKeyboardInteractive(const QString& password)
{
    QByteArray secret = password.toUtf8();
    int rc = ssh_userauth_kbdint(m_session, nullptr, nullptr);
    // Servers may send rounds with no prompt at all (OpenSSH with PAM does
    // after the password): they are answered with an empty response.
    for (int round = 0; rc == SSH_AUTH_INFO && round < MaxKeyboardInteractiveRounds; ++round) {
        int prompts = ssh_userauth_kbdint_getnprompts(m_session);
        for (int i = 0; i < prompts; ++i) {
            if (ssh_userauth_kbdint_setanswer(m_session, static_cast<unsigned int>(i), secret.constData()) < 0) {
                rc = SSH_AUTH_ERROR;
                break;
            }
        }
        if (rc != SSH_AUTH_ERROR) {
            rc = ssh_userauth_kbdint(m_session, nullptr, nullptr);
        }
    }
    secret.fill('\0');
    if (rc == SSH_AUTH_ERROR) {
        FailAndClose(LibraryFailure(FailureKind::Failed, m_session));
    }
    return rc == SSH_AUTH_SUCCESS;
}

std::optional<QString> SshClient::ServerFingerprint() const
{
    std::lock_guard lock(m_mutex);
    return m_serverFingerprint;
}

bool SshClient::IsConnected() const
{
    std::lock_guard lock(m_mutex);
    return m_session != nullptr && ssh_is_connected(m_session);
}

void SshClient::Disconnect()
{
    std::lock_guard lock(m_mutex);
    CloseLocked();
}

void SshClient::Abort()
{
    std::lock_guard abortLock(m_abortMutex);
    m_aborted = true;
    if (m_abortSocket >= 0) {
        // Unlike close, shutdown is safe while another thread blocks on the
        // socket: its poll wakes and its read ends.
        ::shutdown(m_abortSocket, SHUT_RDWR);
    }
}

void SshClient::SendKeepalive()
{
    // Without blocking: the answer is whatever arrives next, and a server
    // that does not answer must not hold this thread.
    ssh_set_blocking(m_session, 0);
    ssh_send_keepalive(m_session);
    ssh_set_blocking(m_session, 1);
}

SshCommandResult SshClient::Execute(const QString& command, ReadLength length, const Async::CancellationToken& token)
{
    std::lock_guard lock(m_mutex);
    if (m_session == nullptr || !ssh_is_connected(m_session)) {
        throw SshError(FailureKind::Failed, SshTexts::NotConnected(), UserText::Reason("ssh.notConnected"));
    }
    // Callbacks take every byte as it arrives on either stream, so a chatty
    // standard error can never fill the window while we wait for output.
    // They and their state are declared before the channel: closing a
    // channel that is still open (when the exec request fails) reads
    // pending packets, and with them calls the callbacks.
    CommandState state;
    ssh_channel_callbacks_struct callbacks{};
    callbacks.userdata = &state;
    callbacks.channel_data_function = OnData;
    callbacks.channel_close_function = OnClose;
    callbacks.channel_exit_status_function = OnExitStatus;
    ssh_callbacks_init(&callbacks);

    ChannelHandle channel(ssh_channel_new(m_session));
    if (!channel || ssh_channel_open_session(channel.get()) != SSH_OK) {
        throw LibraryFailure(FailureKind::HostError, m_session);
    }
    ssh_set_channel_callbacks(channel.get(), &callbacks);

    // On a POSIX host the login shell gets a fixed command line that every
    // shell reads alike and sh gets the script on standard input, bounded on
    // the host: where the server passes no signal (a forced command), giving
    // up here would otherwise leave it running there.
    const bool read = token.CanBeCanceled();
    const std::chrono::seconds readBound =
        length == ReadLength::Long ? std::max(m_settings.LongReadBound, m_settings.ReadBound) : m_settings.ReadBound;
    const QString readKey = AbandonedReads::Key(m_settings, command);
    const bool again = m_settings.PosixHost && read && AbandonedReads::Instance().Contains(readKey);
    const PosixShell::RunKind kind =
        !read ? PosixShell::RunKind::Action : (again ? PosixShell::RunKind::ReadAgain : PosixShell::RunKind::Read);
    const std::chrono::seconds hostBound = read ? readBound + ReadBoundSlack : m_settings.ActionBound;
    const QString sent = m_settings.PosixHost ? PosixShell::CommandLine() : command;
    // Where the login's words on standard error end and the run's begin.
    const QByteArray runMark = m_settings.PosixHost ? PosixShell::NewRunMark() : QByteArray();
    if (ssh_channel_request_exec(channel.get(), sent.toUtf8().constData()) != SSH_OK) {
        throw LibraryFailure(FailureKind::HostError, m_session);
    }
    if (m_settings.PosixHost) {
        const QByteArray script = PosixShell::Script(command, hostBound, kind, runMark);
        qsizetype written = 0;
        while (written < script.size()) {
            const int n = ssh_channel_write(channel.get(), script.constData() + written,
                                            static_cast<uint32_t>(script.size() - written));
            if (n == SSH_ERROR) {
                QString message = LibraryError(m_session);
                throw SshConnectionLostError(FailureKind::ConnectionLost, SshTexts::LostDuringCommand(message));
            }
            written += n;
        }
    }
    ssh_channel_send_eof(channel.get());

    // Waiting through an event rather than a channel read: reads are bounded
    // by the connect time-out, which would end a command that is silent for
    // longer as if it had finished.
    std::unique_ptr<ssh_event_struct, EventDeleter> event(ssh_event_new(), EventDeleter{m_session});
    if (!event || ssh_event_add_session(event.get(), m_session) != SSH_OK) {
        throw SshError(FailureKind::Failed, SshTexts::CannotWait(), UserText::Reason("ssh.cannotWait"));
    }
    using Clock = std::chrono::steady_clock;
    const auto idleLimit = m_settings.IdleTimeout;
    const auto keepaliveAfter = idleLimit / 3;
    Clock::time_point lastHeard = Clock::now();
    Clock::time_point lastKeepalive = lastHeard;
    const Clock::time_point sentAt = Clock::now();
    const Clock::time_point giveUpAt = sentAt + readBound;
    while (!state.Closed && !ssh_channel_is_closed(channel.get())) {
        const bool cancelled = token.IsCancellationRequested();
        if (cancelled || (read && Clock::now() >= giveUpAt)) {
            // The remote command would otherwise run on after the channel
            // closes (a docker that never returns keeps its process).
            ssh_channel_request_send_signal(channel.get(), "TERM");
            event.reset();
            ssh_remove_channel_callbacks(channel.get(), &callbacks);
            channel.reset();
            if (m_settings.PosixHost && read) {
                // Its watchdog ends it long before (TERM at the bound, KILL
                // 2 s later, counted on a host that may be slow); until a
                // read sent again finds it gone, the host is asked.
                AbandonedReads::Instance().Add(readKey, sentAt + 2 * hostBound + std::chrono::seconds(60));
            }
            if (cancelled) {
                throw Async::OperationCanceledError();
            }
            throw SshCommandTimedOutError(SshTexts::CommandDidNotFinish(readBound.count()));
        }
        const int rc = ssh_event_dopoll(event.get(), PollSliceMilliseconds);
        if (rc == SSH_ERROR || !ssh_is_connected(m_session)) {
            QString message = LibraryError(m_session);
            event.reset();
            throw SshConnectionLostError(FailureKind::ConnectionLost, SshTexts::LostDuringCommand(message));
        }
        const Clock::time_point now = Clock::now();
        if (rc != SSH_AGAIN) {
            lastHeard = now;
            continue;
        }
        if (now - lastHeard >= idleLimit) {
            // A server process that stopped keeps the TCP connection up; cut
            // it so that closing the channel does not wait for it either.
            Abort();
            event.reset();
            throw SshConnectionLostError(FailureKind::ConnectionLost,
                                         SshTexts::LostDuringCommand(SshTexts::NoAnswer(
                                             std::chrono::duration_cast<std::chrono::seconds>(idleLimit).count())));
        }
        if (now - lastHeard >= keepaliveAfter && now - lastKeepalive >= keepaliveAfter) {
            lastKeepalive = now;
            SendKeepalive();
        }
    }
    event.reset();
    ssh_remove_channel_callbacks(channel.get(), &callbacks);
    if (m_settings.PosixHost) {
        PosixShell::StandardErrorParts parts = PosixShell::SplitStandardError(state.Result.StandardError, runMark);
        state.Result.StandardError = std::move(parts.Run);
        state.Result.LoginStandardError = std::move(parts.Login);
        if (!state.Result.LoginStandardError.trimmed().isEmpty()) {
            qCDebug(sshLog).noquote() << QStringLiteral(
                                             "The login on %1 wrote on standard error before the command: %2")
                                             .arg(m_settings.Host,
                                                  QString::fromUtf8(state.Result.LoginStandardError).trimmed());
        }
    }
    if (again) {
        if (PosixShell::EarlierRunRefused(state.Result.ExitStatus, state.Result.StandardError)) {
            throw SshCommandTimedOutError(SshTexts::EarlierRunStillRuns());
        }
        // It ran: the copy given up before has gone.
        AbandonedReads::Instance().Remove(readKey);
    }
    return std::move(state.Result);
}

} // namespace Tollgard::Core::Ssh
