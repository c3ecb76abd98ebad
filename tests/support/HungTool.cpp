#include "tests/support/HungTool.h"

#include <QDir>
#include <QFile>

#include <signal.h>
#include <sys/stat.h>

namespace Tollgard::Tests {

HungTool::HungTool(SshdFixture& sshd, const QString& name)
{
    // The tool runs as the test account, which must be able to record itself.
    const QString folder = sshd.Directory() + QStringLiteral("/hung-") + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    m_pids = folder + QStringLiteral("/pids");
    // exec: the recorded id is the sleep's, which ends with its session.
    sshd.WriteTool(name, QStringLiteral("#!/bin/sh\necho $$ >> '%1'\nexec sleep 300\n").arg(m_pids));
}

HungTool::~HungTool()
{
    for (const qint64 pid : Running()) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

QList<qint64> HungTool::Calls() const
{
    QList<qint64> pids;
    QFile file(m_pids);
    if (!file.open(QIODevice::ReadOnly)) {
        return pids;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.trimmed().toLongLong() > 0) {
            pids.append(line.trimmed().toLongLong());
        }
    }
    return pids;
}

QList<qint64> HungTool::Running() const
{
    QList<qint64> running;
    for (const qint64 pid : Calls()) {
        // A process that ended but whose parent has not reaped it yet is
        // not running: its state in /proc is Z.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close >= 0 && text.mid(close + 2, 1) != "Z") {
            running.append(pid);
        }
    }
    return running;
}

} // namespace Tollgard::Tests
