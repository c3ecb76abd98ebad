#include "tests/support/PtyShell.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace Tollgard::Tests {

namespace {

constexpr const char* ShellPath = "/bin/bash";

winsize WindowSize(int columns, int rows)
{
    winsize size{};
    size.ws_col = static_cast<unsigned short>(qBound(1, columns, 0xFFFF));
    size.ws_row = static_cast<unsigned short>(qBound(1, rows, 0xFFFF));
    return size;
}

} // namespace

std::optional<QString> PtyShell::UnavailableReason()
{
    if (!QFileInfo(QString::fromLatin1(ShellPath)).isExecutable()) {
        return QStringLiteral("%1 is missing").arg(QString::fromLatin1(ShellPath));
    }
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        return QStringLiteral("no pseudo-terminal can be opened: %1").arg(QString::fromLocal8Bit(::strerror(errno)));
    }
    ::close(master);
    return std::nullopt;
}

std::unique_ptr<PtyShell> PtyShell::Start(const Options& options)
{
    std::unique_ptr<PtyShell> shell(new PtyShell());
    if (!shell->m_home.isValid()) {
        return nullptr;
    }
    // Everything the child needs is made before the fork.
    const std::string home = QFile::encodeName(shell->m_home.path()).toStdString();
    const std::vector<std::string> arguments{ShellPath, "--norc", "--noprofile", "+m", "-i"};
    const std::vector<std::string> environment{
        "HOME=" + home,       "PATH=/usr/local/bin:/usr/bin:/bin",   "TERM=xterm-256color", "LANG=C.UTF-8",
        "HISTFILE=/dev/null", "PS1=" + options.Prompt.toStdString(),
    };
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment) {
        envp.push_back(const_cast<char*>(variable.c_str()));
    }
    envp.push_back(nullptr);
    winsize size = WindowSize(options.Columns, options.Rows);

    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        return nullptr;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::chdir(home.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(ShellPath, argv.data(), envp.data());
        ::_exit(127);
    }
    shell->m_pid = pid;
    shell->m_master = master;
    shell->m_running = true;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    shell->m_readNotifier = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Read);
    connect(shell->m_readNotifier.get(), &QSocketNotifier::activated, shell.get(), &PtyShell::OnReadable);
    shell->m_writeNotifier = std::make_unique<QSocketNotifier>(master, QSocketNotifier::Write);
    shell->m_writeNotifier->setEnabled(false);
    connect(shell->m_writeNotifier.get(), &QSocketNotifier::activated, shell.get(), &PtyShell::OnWritable);
    return shell;
}

PtyShell::~PtyShell()
{
    m_readNotifier.reset();
    m_writeNotifier.reset();
    if (m_pid > 0) {
        // The shell leads its own session and, without job control, the one
        // process group every command runs in.
        ::kill(-static_cast<pid_t>(m_pid), SIGKILL);
        ::kill(static_cast<pid_t>(m_pid), SIGKILL);
        int status = 0;
        ::waitpid(static_cast<pid_t>(m_pid), &status, 0);
    }
    if (m_master >= 0) {
        ::close(m_master);
    }
}

void PtyShell::Write(const QByteArray& bytes)
{
    if (!m_running) {
        return;
    }
    m_pending += bytes;
    OnWritable();
}

void PtyShell::Resize(int columns, int rows)
{
    if (!m_running) {
        return;
    }
    const winsize size = WindowSize(columns, rows);
    ::ioctl(m_master, TIOCSWINSZ, &size);
}

void PtyShell::SetReading(bool reading)
{
    m_reading = reading;
    if (m_readNotifier) {
        m_readNotifier->setEnabled(m_running && reading);
    }
}

void PtyShell::OnWritable()
{
    while (m_running && !m_pending.isEmpty()) {
        const ssize_t written = ::write(m_master, m_pending.constData(), static_cast<size_t>(m_pending.size()));
        if (written > 0) {
            m_pending.remove(0, written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        Stop();
        return;
    }
    if (m_writeNotifier) {
        m_writeNotifier->setEnabled(m_running && !m_pending.isEmpty());
    }
}

void PtyShell::OnReadable()
{
    char buffer[16384];
    const QPointer<PtyShell> alive(this);
    for (;;) {
        const ssize_t count = ::read(m_master, buffer, sizeof buffer);
        if (count > 0) {
            Q_EMIT output(QByteArray(buffer, static_cast<qsizetype>(count)));
            if (!alive || !m_reading) {
                return; // a receiver ended the shell, or paused reading
            }
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        // EIO (or end of file): nothing holds the terminal's other side any more.
        Stop();
        return;
    }
}

void PtyShell::Stop()
{
    if (!m_running) {
        return;
    }
    m_running = false;
    m_pending.clear();
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    Q_EMIT finished();
}

} // namespace Tollgard::Tests
