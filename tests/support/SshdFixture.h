#pragma once

#include "tests/support/PeerRequirement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace Tollgard::Tests {

// A throwaway OpenSSH server on a free loopback port, for tests and benchmarks
// that need a real SSH peer. Each instance has its own folder (config, host
// key, authorized keys, log, fake tools) and its own sshd process, stopped by
// its pid when the instance dies. Logins go to one local test account whose
// password is fixed; making that account needs root and is done once, under a
// file lock, so parallel test processes can share it.
class SshdFixture {
public:
    struct Options {
        bool PasswordAuthentication = true;
        bool KeyboardInteractiveAuthentication = true;
        bool PublicKeyAuthentication = true;
        // Runs instead of every command; the original command is in
        // $SSH_ORIGINAL_COMMAND (lets fakes log and answer from fixtures).
        std::optional<QString> ForceCommand;
        // Prepended to PATH of every session, so scripts written with
        // WriteTool() shadow real programs.
        bool FakeToolsFirstInPath = false;
        // The whole PATH of every session (the busybox tests leave only
        // busybox's applets on it); wins over FakeToolsFirstInPath.
        std::optional<QString> SessionPath;
        // Further sshd_config lines, e.g. "MaxStartups 300".
        QStringList ExtraConfig;
        // Logs in to an account of its own whose login shell is this
        // program (an absolute path; "ash" is busybox's ash), with the same
        // password, in place of the default account with /bin/sh.
        std::optional<QString> LoginShell;
        // Logs in to an account of its own whose login writes a line on
        // standard error before every command, as many a real account
        // does: one without a home folder (sshd says it could not change
        // into it), or one whose bash reads a ~/.bashrc that greets
        // ("welcome to the lab"). Wins over LoginShell.
        enum class Noise { None, NoHome, Bashrc };
        Noise LoginNoise = Noise::None;
    };

    // The line the Bashrc account's start-up file writes.
    static constexpr const char* BashrcGreeting = "welcome to the lab";

    static constexpr const char* User = "tgtest";
    static constexpr const char* Password = "Tg-Test-pw1";

    // Why no sshd can run here (not root, sshd or ssh-keygen missing), or
    // nothing when it can. Tests skip with this text.
    static std::optional<QString> UnavailableReason();

    // Makes the throwaway login account (User, Password) when it is missing
    // and sets its password; the reason when that failed. Needs root.
    static std::optional<QString> EnsureTestAccount();

    // Starts a server; fails the calling test (and returns null) when it
    // cannot. Call UnavailableReason() first to skip instead.
    static std::unique_ptr<SshdFixture> Start(Options options);
    static std::unique_ptr<SshdFixture> Start() { return Start(Options{}); }

    ~SshdFixture();
    SshdFixture(const SshdFixture&) = delete;
    SshdFixture& operator=(const SshdFixture&) = delete;

    int Port() const { return m_port; }
    // The listening server process: the CPU time of every session it served
    // adds up in its children's times.
    qint64 Pid() const { return m_pid; }
    // The account that logs in: User, or the login shell's own account.
    QString UserName() const { return m_user; }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString Directory() const { return m_dir.path(); }
    QString HostKeyPath() const;

    // The SHA-256 host-key fingerprint as ssh-keygen -l prints it, without
    // its "SHA256:" prefix.
    QString HostKeyFingerprint() const { return m_fingerprint; }

    QString LogPath() const;
    QString Log() const;
    // Waits until the log contains the text (sshd writes asynchronously).
    bool WaitForLog(const QString& text, std::chrono::milliseconds limit = std::chrono::seconds(5)) const;

    // Appends an OpenSSH public-key line to the authorized keys of the test account.
    void AddAuthorizedKey(const QString& publicKeyLine);

    // Writes an executable script into the fake-tools folder and returns its path.
    QString WriteTool(const QString& name, const QString& script);
    QString ToolsDirectory() const;

    // Replaces the host key with a new one and restarts on the same port.
    void RestartWithNewHostKey();

    // The per-session sshd processes of this server that run as the test
    // account (one per logged-in connection; internal-sftp runs inside it),
    // for tests that stop one to make a server that no longer answers.
    QList<qint64> SessionProcesses() const;

    // Stops the listening server process (SIGSTOP): the kernel still
    // accepts new connections, and nothing answers them, as on a host that
    // hangs. Resume lets it go on; Stop and the destructor resume it first.
    void Pause();
    void Resume();

    // Stops the server (also done by the destructor).
    void Stop();

    // Shell lines that end the SSH connection of the session they run in,
    // as a host going down does: they kill the session's sshd process (which
    // runs as the test account) and wait to be killed with it.
    static QString DropConnectionShell();

private:
    explicit SshdFixture(Options options);
    bool Launch();
    void MakeHostKey();
    void WriteConfig() const;

    Options m_options;
    QString m_user = QString::fromLatin1(User);
    QTemporaryDir m_dir;
    int m_port = 0;
    qint64 m_pid = 0;
    QString m_fingerprint;
};

// Skips a test that needs sshd when none can run; fails it under CI.
#define TOLLGARD_REQUIRE_SSHD() TOLLGARD_REQUIRE_PEER(::Tollgard::Tests::SshdFixture)

} // namespace Tollgard::Tests
