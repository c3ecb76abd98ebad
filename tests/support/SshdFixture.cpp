#include "tests/support/SshdFixture.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/RunProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Tollgard::Tests {

namespace {

constexpr const char* SshdPath = "/usr/sbin/sshd";
constexpr const char* KeygenPath = "/usr/bin/ssh-keygen";

// busybox runs the applet its name says: the ash login shell is a link.
constexpr const char* AshLink = "/var/lib/tollgard-tests/ash";

// The account of a login shell: "tgsh-" and the shell's name.
QString ShellAccount(const QString& shell) { return QStringLiteral("tgsh-") + QFileInfo(shell).fileName(); }

// Creates the test account once per machine and (re)sets its password. A file
// lock keeps parallel test processes from editing /etc/passwd at once.
// The account's home folder is made unless it is to be missing; a bash
// start-up file, when given, is written into it.
struct AccountHome {
    QString Path;
    bool Missing = false;
    QByteArray Bashrc;
};

bool EnsureTestAccount(QString& error, const QString& user = QString::fromLatin1(SshdFixture::User),
                       QString shell = QStringLiteral("/bin/sh"), AccountHome home = {})
{
    int lock = ::open("/tmp/tollgard-sshd-account.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0) {
        error = QStringLiteral("cannot open the account lock file");
        return false;
    }
    ::flock(lock, LOCK_EX);
    bool ok = true;
    if (shell == QLatin1String("ash")) {
        QDir().mkpath(QFileInfo(QString::fromLatin1(AshLink)).path());
        QFile::link(QStringLiteral("/usr/bin/busybox"), QString::fromLatin1(AshLink));
        shell = QString::fromLatin1(AshLink);
    }
    if (home.Path.isEmpty()) {
        home.Path = QStringLiteral("/home/") + user;
    }
    if (RunProcess(QStringLiteral("/usr/bin/id"), {user}).ExitCode != 0) {
        auto made = RunProcess(QStringLiteral("/usr/sbin/useradd"), {QStringLiteral("-M"), QStringLiteral("-d"),
                                                                     home.Path, QStringLiteral("-s"), shell, user});
        if (made.ExitCode != 0) {
            error = QStringLiteral("useradd failed: ") + QString::fromUtf8(made.StdErr);
            ok = false;
        }
    } else if (const passwd* entry = ::getpwnam(user.toUtf8().constData());
               entry && QString::fromUtf8(entry->pw_shell) != shell) {
        RunProcess(QStringLiteral("/usr/sbin/usermod"), {QStringLiteral("-s"), shell, user});
    }
    // sshd complains on standard error of every session whose home is
    // missing, and shells (fish) on starting up without one.
    if (ok && !home.Missing && !QFileInfo::exists(home.Path)) {
        QDir().mkpath(home.Path);
        RunProcess(QStringLiteral("/usr/bin/chown"), {user, home.Path});
    }
    if (ok && home.Missing && QFileInfo::exists(home.Path)) {
        error = home.Path + QStringLiteral(" exists, where the account is to have no home");
        ok = false;
    }
    if (ok && !home.Bashrc.isEmpty()) {
        QFile bashrc(home.Path + QStringLiteral("/.bashrc"));
        if (!bashrc.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            bashrc.write(home.Bashrc) != home.Bashrc.size()) {
            error = QStringLiteral("cannot write ") + bashrc.fileName();
            ok = false;
        }
    }
    if (ok) {
        auto set =
            RunProcess(QStringLiteral("/usr/sbin/chpasswd"), {}, user.toUtf8() + ':' + SshdFixture::Password + '\n');
        if (set.ExitCode != 0) {
            error = QStringLiteral("chpasswd failed: ") + QString::fromUtf8(set.StdErr);
            ok = false;
        }
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return ok;
}

} // namespace

std::optional<QString> SshdFixture::UnavailableReason()
{
    if (::geteuid() != 0) {
        return QStringLiteral("the tests must run as root to create the test account and start sshd");
    }
    if (!QFile::exists(QString::fromLatin1(SshdPath)) || !QFile::exists(QString::fromLatin1(KeygenPath))) {
        return QStringLiteral("openssh-server is not installed (see scripts/install-deps)");
    }
    return std::nullopt;
}

std::optional<QString> SshdFixture::EnsureTestAccount()
{
    QString error;
    if (::Tollgard::Tests::EnsureTestAccount(error)) {
        return std::nullopt;
    }
    return error;
}

SshdFixture::SshdFixture(Options options) : m_options(std::move(options)) {}

std::unique_ptr<SshdFixture> SshdFixture::Start(Options options)
{
    std::unique_ptr<SshdFixture> fixture(new SshdFixture(std::move(options)));
    if (!fixture->m_dir.isValid()) {
        ADD_FAILURE() << "cannot make a temporary folder";
        return nullptr;
    }
    // sshd reads the authorized keys as the test account and runs its tools.
    ::chmod(QFile::encodeName(fixture->Directory()).constData(), 0755);
    QDir(fixture->Directory()).mkpath(QStringLiteral("bin"));
    QDir(fixture->Directory()).mkpath(QStringLiteral("tmp"));
    ::chmod(QFile::encodeName(fixture->Directory() + QStringLiteral("/tmp")).constData(), 01777);
    QFile keys(fixture->Directory() + QStringLiteral("/authorized_keys"));
    keys.open(QIODevice::WriteOnly);
    keys.close();
    keys.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);

    QString error;
    bool made = false;
    switch (fixture->m_options.LoginNoise) {
    case Options::Noise::NoHome:
        fixture->m_user = QStringLiteral("tgnohome");
        made = ::Tollgard::Tests::EnsureTestAccount(error, fixture->m_user, QStringLiteral("/bin/sh"),
                                                    {QStringLiteral("/nonexistent/tgnohome"), true, {}});
        break;
    case Options::Noise::Bashrc:
        fixture->m_user = QStringLiteral("tgbashrc");
        made = ::Tollgard::Tests::EnsureTestAccount(error, fixture->m_user, QStringLiteral("/bin/bash"),
                                                    {{}, false, QByteArray("echo '") + BashrcGreeting + "' >&2\n"});
        break;
    case Options::Noise::None:
        if (fixture->m_options.LoginShell) {
            fixture->m_user = ShellAccount(*fixture->m_options.LoginShell);
            made = ::Tollgard::Tests::EnsureTestAccount(error, fixture->m_user, *fixture->m_options.LoginShell);
        } else {
            made = ::Tollgard::Tests::EnsureTestAccount(error);
        }
        break;
    }
    if (!made) {
        ADD_FAILURE() << error.toStdString();
        return nullptr;
    }
    QDir().mkpath(QStringLiteral("/run/sshd"));
    fixture->MakeHostKey();
    if (fixture->m_fingerprint.isEmpty()) {
        return nullptr;
    }
    // A free port can be taken by a parallel test between our probe and the
    // bind of sshd: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        fixture->m_port = static_cast<int>(FreeLoopbackPort());
        if (fixture->Launch()) {
            return fixture;
        }
    }
    ADD_FAILURE() << "sshd did not start; log:\n" << fixture->Log().toStdString();
    return nullptr;
}

SshdFixture::~SshdFixture() { Stop(); }

QString SshdFixture::HostKeyPath() const { return Directory() + QStringLiteral("/host_ed25519"); }

QString SshdFixture::LogPath() const { return Directory() + QStringLiteral("/sshd.log"); }

QString SshdFixture::ToolsDirectory() const { return Directory() + QStringLiteral("/bin"); }

QString SshdFixture::Log() const
{
    QFile file(LogPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

bool SshdFixture::WaitForLog(const QString& text, std::chrono::milliseconds limit) const
{
    QElapsedTimer timer;
    timer.start();
    while (!Log().contains(text)) {
        if (timer.elapsed() > limit.count()) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

void SshdFixture::AddAuthorizedKey(const QString& publicKeyLine)
{
    QFile file(Directory() + QStringLiteral("/authorized_keys"));
    if (!file.open(QIODevice::Append)) {
        ADD_FAILURE() << "cannot write authorized_keys";
        return;
    }
    file.write(publicKeyLine.trimmed().toUtf8() + '\n');
}

QString SshdFixture::WriteTool(const QString& name, const QString& script)
{
    QString path = ToolsDirectory() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }
    file.write(script.toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                        QFileDevice::ExeOther);
    return path;
}

void SshdFixture::MakeHostKey()
{
    QFile::remove(HostKeyPath());
    QFile::remove(HostKeyPath() + QStringLiteral(".pub"));
    auto made = RunProcess(QString::fromLatin1(KeygenPath),
                           {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                            QString(), QStringLiteral("-f"), HostKeyPath()});
    if (made.ExitCode != 0) {
        ADD_FAILURE() << "ssh-keygen failed: " << made.StdErr.toStdString();
        m_fingerprint.clear();
        return;
    }
    // "256 SHA256:<43 characters> root@host (ED25519)"
    auto listed = RunProcess(QString::fromLatin1(KeygenPath),
                             {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"),
                              QStringLiteral("-f"), HostKeyPath() + QStringLiteral(".pub")});
    const QList<QByteArray> fields = listed.StdOut.simplified().split(' ');
    if (listed.ExitCode != 0 || fields.size() < 2 || !fields[1].startsWith("SHA256:")) {
        ADD_FAILURE() << "ssh-keygen -l failed: " << listed.StdErr.toStdString();
        m_fingerprint.clear();
        return;
    }
    m_fingerprint = QString::fromLatin1(fields[1].mid(7));
}

void SshdFixture::WriteConfig() const
{
    auto yesNo = [](bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); };
    QStringList lines{
        QStringLiteral("Port %1").arg(m_port),
        QStringLiteral("ListenAddress 127.0.0.1"),
        QStringLiteral("HostKey ") + HostKeyPath(),
        QStringLiteral("PidFile ") + Directory() + QStringLiteral("/sshd.pid"),
        QStringLiteral("AuthorizedKeysFile ") + Directory() + QStringLiteral("/authorized_keys"),
        QStringLiteral("StrictModes no"),
        QStringLiteral("UsePAM yes"),
        QStringLiteral("UseDNS no"),
        QStringLiteral("PrintMotd no"),
        QStringLiteral("PrintLastLog no"),
        QStringLiteral("MaxStartups 300"),
        QStringLiteral("MaxSessions 300"),
        QStringLiteral("MaxAuthTries 20"),
        QStringLiteral("LogLevel VERBOSE"),
        QStringLiteral("Subsystem sftp internal-sftp"),
        QStringLiteral("PasswordAuthentication ") + yesNo(m_options.PasswordAuthentication),
        QStringLiteral("KbdInteractiveAuthentication ") + yesNo(m_options.KeyboardInteractiveAuthentication),
        QStringLiteral("PubkeyAuthentication ") + yesNo(m_options.PublicKeyAuthentication),
    };
    // Each server stands for a host of its own, with a temporary folder of
    // its own (where reads keep their locks). sshd takes one SetEnv line.
    QString environment = QStringLiteral("SetEnv TMPDIR=") + Directory() + QStringLiteral("/tmp");
    if (m_options.SessionPath) {
        environment += QStringLiteral(" PATH=") + *m_options.SessionPath;
    } else if (m_options.FakeToolsFirstInPath) {
        environment += QStringLiteral(" PATH=") + ToolsDirectory() + QStringLiteral(":/usr/bin:/bin");
    }
    lines << environment;
    if (m_options.ForceCommand) {
        lines << QStringLiteral("ForceCommand ") + *m_options.ForceCommand;
    }
    lines << m_options.ExtraConfig;
    QFile file(Directory() + QStringLiteral("/sshd_config"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
}

bool SshdFixture::Launch()
{
    WriteConfig();
    const QString config = Directory() + QStringLiteral("/sshd_config");
    m_pid = StartPeerProcess(
        QString::fromLatin1(SshdPath), {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config},
        LogPath(), false,
        [this](qint64 pid) { return ListensOn(pid, m_port) && Log().contains(QStringLiteral("Server listening")); },
        std::chrono::seconds(10));
    return m_pid != 0;
}

void SshdFixture::RestartWithNewHostKey()
{
    Stop();
    MakeHostKey();
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Launch()) {
            return;
        }
        QThread::msleep(100);
    }
    ADD_FAILURE() << "sshd did not restart; log:\n" << Log().toStdString();
}

QString SshdFixture::DropConnectionShell()
{
    // Up the parents to the first sshd: the session's own process.
    return QStringLiteral("p=$PPID; while [ \"$p\" -gt 1 ] && [ \"$(cat /proc/$p/comm)\" != sshd ]; do "
                          "p=$(cut -d' ' -f4 /proc/$p/stat); done\n"
                          "[ \"$p\" -gt 1 ] && kill -9 \"$p\"; sleep 10\n");
}

QList<qint64> SshdFixture::SessionProcesses() const
{
    const struct passwd* account = ::getpwnam(User);
    QList<qint64> sessions;
    if (account == nullptr || m_pid == 0) {
        return sessions;
    }
    auto parentOf = [](qint64 pid) -> qint64 {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            return 0;
        }
        // The command name may hold spaces; the fields after its ")" do not.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 1 ? fields[1].toLongLong() : 0;
    };
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFileInfo info(QStringLiteral("/proc/") + entry);
        if (!isPid || info.ownerId() != account->pw_uid) {
            continue;
        }
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "sshd") {
            continue;
        }
        for (qint64 up = parentOf(pid); up > 1; up = parentOf(up)) {
            if (up == m_pid) {
                sessions << pid;
                break;
            }
        }
    }
    return sessions;
}

void SshdFixture::Pause()
{
    if (m_pid > 0) {
        ::kill(static_cast<pid_t>(m_pid), SIGSTOP);
    }
}

void SshdFixture::Resume()
{
    if (m_pid > 0) {
        ::kill(static_cast<pid_t>(m_pid), SIGCONT);
    }
}

void SshdFixture::Stop()
{
    // A paused server would hold the signal that ends it, and the wait.
    Resume();
    StopPeerProcess(m_pid);
    m_pid = 0;
}

} // namespace Tollgard::Tests
