#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Errors.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

struct ssh_session_struct;
struct ssh_key_struct;

namespace Tollgard::Core::Ssh {

// A private key loaded into the SSH library, shared by the authentication
// methods that offer it. The library wipes it when the last holder lets go.
class SshPrivateKey {
public:
    // Reads an unencrypted OpenSSH private-key text (FormatError if unreadable).
    static std::shared_ptr<const SshPrivateKey> FromOpenSshText(QByteArrayView text);
    ~SshPrivateKey();
    SshPrivateKey(const SshPrivateKey&) = delete;
    SshPrivateKey& operator=(const SshPrivateKey&) = delete;

    ssh_key_struct* Native() const { return m_key; }

private:
    explicit SshPrivateKey(ssh_key_struct* key) : m_key(key) {}
    ssh_key_struct* m_key;
};

// Authentication methods, tried in list order until one is accepted.
struct NoneAuthentication {
    bool operator==(const NoneAuthentication&) const = default;
};
struct PasswordAuthentication {
    QString Password;
    bool operator==(const PasswordAuthentication&) const = default;
};
// Answers every prompt of every round with the password (rounds without
// prompts are answered with nothing).
struct KeyboardInteractiveAuthentication {
    QString Password;
    bool operator==(const KeyboardInteractiveAuthentication&) const = default;
};
struct PublicKeyAuthentication {
    std::shared_ptr<const SshPrivateKey> Key;
    bool operator==(const PublicKeyAuthentication&) const = default;
};
using SshAuthMethod = std::variant<NoneAuthentication, PasswordAuthentication, KeyboardInteractiveAuthentication,
                                   PublicKeyAuthentication>;

struct SshConnectionSettings {
    QString Host;
    int Port = 22;
    QString Username;
    QList<SshAuthMethod> AuthMethods;
    // Bounds the TCP connect, the key exchange and each authentication step.
    std::chrono::milliseconds ConnectTimeout{8000};
    // A connection whose server has sent nothing for this long, not even the
    // answer to a keepalive (asked for after a third of it), is given up: a
    // server process that stopped behind a live TCP connection never closes it.
    std::chrono::milliseconds IdleTimeout{30'000};
    // On a host with a POSIX shell, each command reaches sh as a script on
    // standard input (PosixShell::Script), whatever the login shell, and is
    // bounded on the host too: a read by ReadBound and a few seconds, a
    // command whose caller cannot call it off (an action, once sent) by the
    // longer ActionBound.
    bool PosixHost = false;
    // A read (a command whose caller can give it up) that has not finished
    // by this long after it was sent is given up here, on any host, with
    // SshCommandTimedOutError; a long read (ReadLength::Long) after
    // LongReadBound.
    std::chrono::seconds ReadBound{18};
    std::chrono::seconds ActionBound{1800};
    std::chrono::seconds LongReadBound{45};
};

// How long a read takes on a healthy host: seconds at most (Usual), or long
// all the same (a listing that asks the host once for each of its
// machines), which a shorter bound would give up every time.
enum class ReadLength { Usual, Long };

// What a finished remote command left behind. ExitStatus is absent when the
// server reported none (the command was killed by a signal, say).
struct SshCommandResult {
    QByteArray StandardOutput;
    // The command's own standard error. On a POSIX host, what the login
    // wrote there before the command began is apart, in LoginStandardError.
    QByteArray StandardError;
    std::optional<int> ExitStatus;
    // What the login wrote on standard error before the command began
    // (sshd's "Could not chdir to home directory", a line of the shell's
    // start-up files): never the command's words, so never its failure's;
    // kept for the log.
    QByteArray LoginStandardError;
};

// Failures of the SSH client. The message is the library's or our own, fit
// to show to the user.
class SshError : public Error {
public:
    using Error::Error;
};
class SshHostKeyRejectedError : public SshError {
public:
    SshHostKeyRejectedError(const QString& message, UserText reason)
        : SshError(FailureKind::IdentityChanged, message, std::move(reason))
    {
    }
};
class SshAuthenticationError : public SshError {
public:
    explicit SshAuthenticationError(const QString& message) : SshError(FailureKind::LoginRefused, message) {}
};
// The connection works, but the command did not finish within its bound,
// or an earlier copy of the same read still runs on the host.
class SshCommandTimedOutError : public SshError {
public:
    explicit SshCommandTimedOutError(const QString& message) : SshError(FailureKind::CommandTimedOut, message) {}
};
// The connection went away after the command had been sent and before it
// finished: the host may have run it (a reboot that took sshd down with it).
class SshConnectionLostError : public SshError {
public:
    using SshError::SshError;
};

// One SSH connection through libssh. Every method here blocks: callers run
// them on Async::SshThreadPool(). Calls are serialised internally, so the
// libssh session is never used by two threads at once.
//
// Nothing outside the settings shapes the connection: no ssh_config and no
// known_hosts file is read, and the host-key algorithms are offered in one
// fixed order, so a server always presents the same key type (and so the
// same fingerprint) to us.
class SshClient {
public:
    // Gets the presented host-key fingerprint (unpadded Base64 of SHA-256 of
    // the key blob) right after the key exchange, on the connecting thread;
    // false refuses the key, and then no authentication is attempted.
    using HostKeyCheck = std::function<bool(const QString& fingerprint)>;

    explicit SshClient(SshConnectionSettings settings);
    ~SshClient();
    SshClient(const SshClient&) = delete;
    SshClient& operator=(const SshClient&) = delete;

    const SshConnectionSettings& Settings() const { return m_settings; }
    void SetHostKeyCheck(HostKeyCheck check) { m_hostKeyCheck = std::move(check); }

    // TCP connect, key exchange, host-key check, then authentication with the
    // methods in their order. On failure the connection is already closed.
    // The methods (and the secrets in them) are dropped from the settings
    // whatever the outcome: a client connects once.
    // Raises SshHostKeyRejectedError, SshAuthenticationError or SshError.
    void Connect();

    // The fingerprint of the host key seen during the last key exchange.
    std::optional<QString> ServerFingerprint() const;

    bool IsConnected() const;
    void Disconnect();

    // Runs one command to its end: reads standard output and standard error
    // together until the channel closes. A command may be silent for as long
    // as it likes while the server answers keepalives. Standard input is
    // closed at once (on a POSIX host, once the script is on it). A
    // connection lost once the command was sent, or a server silent for the
    // idle time-out, raises SshConnectionLostError.
    // The token is checked several times a second: when it fires, the remote
    // command is sent SIGTERM (its whole process group, where the server
    // honours signals), the channel is closed and OperationCanceledError
    // raised, so neither the calling thread nor the remote command outlives
    // the caller's interest. A read (a token that can fire) past ReadBound
    // ends the same way with SshCommandTimedOutError (a long read past
    // LongReadBound), and so does a read the host refused to start twice.
    SshCommandResult Execute(const QString& command, const Async::CancellationToken& token)
    {
        return Execute(command, ReadLength::Usual, token);
    }
    SshCommandResult Execute(const QString& command, ReadLength length, const Async::CancellationToken& token);

    // Cuts the connection from any thread: every call blocked on it (a
    // transfer waiting for a server that stopped answering) returns with an
    // error at once. The client is unusable afterwards, and still needs
    // Disconnect (or its destructor) to free it.
    void Abort();

    // The libssh session, for a caller that takes over all further use of
    // this client on one thread of its own (the interactive terminal).
    ssh_session_struct* NativeSession() const { return m_session; }

private:
    void Authenticate(const QList<SshAuthMethod>& methods);
    bool TryKeyboardInteractive(const QString& password);
    [[noreturn]] void FailAndClose(const SshError& error);
    // A TCP connection to the first of the host's addresses that takes one
    // within the connect time-out, for libssh to run the protocol on: the
    // system's error numbers then say why none came, where libssh's own
    // connect gives only English text. Raises SshError with that kind.
    int ConnectSocket(const QByteArray& host);
    bool Aborted();
    void CloseLocked();
    void SendKeepalive();

    SshConnectionSettings m_settings;
    HostKeyCheck m_hostKeyCheck;
    mutable std::mutex m_mutex;
    ssh_session_struct* m_session = nullptr;
    std::optional<QString> m_serverFingerprint;
    // The socket Abort shuts down; -1 when none. Its own lock, as Abort must
    // not wait for a call that holds m_mutex while blocked.
    std::mutex m_abortMutex;
    int m_abortSocket = -1;
    bool m_aborted = false;
    // The connected socket the session runs on, ours to close unless libssh
    // closed it on a failure of the connection.
    int m_socket = -1;
    // Whether ssh_connect has run on m_socket (and so may have closed it).
    bool m_socketHandedOver = false;
};

} // namespace Tollgard::Core::Ssh
