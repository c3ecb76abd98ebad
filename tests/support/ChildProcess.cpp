#include "tests/support/ChildProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace Tollgard::Tests {

qint64 StartPeerProcess(const QString& program, const QStringList& arguments, const QString& logPath,
                        bool ownProcessGroup, const std::function<bool()>& ready, std::chrono::milliseconds limit)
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
        if (ready())
            return pid;
        QThread::msleep(10);
    }
    StopPeerProcess(pid);
    return 0;
}

void StopPeerProcess(qint64 pid)
{
    if (pid <= 0)
        return;
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    int status = 0;
    ::waitpid(static_cast<pid_t>(pid), &status, 0);
}

} // namespace Tollgard::Tests
