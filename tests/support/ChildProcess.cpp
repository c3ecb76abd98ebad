#include "tests/support/ChildProcess.h"

#include <QByteArrayList>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace Tollgard::Tests {

qint64 StartPeerProcess(const QString& program, const QStringList& arguments, const QString& logPath,
                        bool ownProcessGroup, const std::function<bool(qint64 pid)>& ready,
                        std::chrono::milliseconds limit)
{
    // Everything the child needs is made before the fork.
    const std::string path = QFile::encodeName(program).toStdString();
    const std::string log = QFile::encodeName(logPath).toStdString();
    std::vector<std::string> strings;
    for (const QString& argument : arguments)
        strings.push_back(argument.toStdString());
    std::vector<const char*> argv{path.c_str()};
    for (const std::string& s : strings)
        argv.push_back(s.c_str());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
        return 0;
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (ownProcessGroup)
            ::setpgid(0, 0);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, STDERR_FILENO);
            ::dup2(fd, STDOUT_FILENO);
        }
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0)
            ::dup2(devNull, STDIN_FILENO);
        ::execv(path.c_str(), const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < limit.count()) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return 0;
        if (ready(pid))
            return pid;
        QThread::msleep(10);
    }
    StopPeerProcess(pid);
    return 0;
}

namespace {

// The inodes of the TCP sockets (IPv4 and IPv6) on the local port in the
// state ("0A" listening, "01" established).
QSet<QByteArray> SocketInodes(int port, const char* state)
{
    QSet<QByteArray> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArrayList lines = file.readAll().split('\n');
        // "sl local_address rem_address st ... uid timeout inode", the
        // address as hex ADDRESS:PORT.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArrayList fields = lines.at(i).simplified().split(' ');
            if (fields.size() < 10 || fields.at(3) != state)
                continue;
            const QByteArray& local = fields.at(1);
            bool ok = false;
            if (local.mid(local.lastIndexOf(':') + 1).toInt(&ok, 16) == port && ok)
                inodes.insert(fields.at(9));
        }
    }
    return inodes;
}

// Whether the process holds one of the sockets.
bool HoldsSocket(qint64 pid, const QSet<QByteArray>& inodes)
{
    if (inodes.isEmpty())
        return false;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (dir == nullptr)
        return false;
    bool holds = false;
    while (const dirent* entry = ::readdir(dir)) {
        char target[64];
        const std::string link = fds + '/' + entry->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof(target));
        const QByteArray name(target, n > 0 ? n : 0); // socket:[INODE]
        if (name.startsWith("socket:[") && inodes.contains(name.mid(8, name.size() - 9))) {
            holds = true;
            break;
        }
    }
    ::closedir(dir);
    return holds;
}

qint64 ParentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The command name may hold spaces; the fields after its ")" do not.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

} // namespace

bool ListensOn(qint64 pid, int port) { return HoldsSocket(pid, SocketInodes(port, "0A")); }

void StopPeerProcess(qint64 pid)
{
    if (pid <= 0)
        return;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    int status = 0;
    ::waitpid(static_cast<pid_t>(pid), &status, 0);
}

QList<qint64> ProcessesServing(qint64 serverPid, int port)
{
    const QSet<QByteArray> connections = SocketInodes(port, "01");
    QList<qint64> serving;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == serverPid)
            continue;
        bool descendant = false;
        for (qint64 up = ParentOf(pid); up > 1 && !descendant; up = ParentOf(up))
            descendant = up == serverPid;
        if (descendant && HoldsSocket(pid, connections))
            serving.append(pid);
    }
    return serving;
}

} // namespace Tollgard::Tests
