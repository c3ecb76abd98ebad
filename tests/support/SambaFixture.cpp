#include "tests/support/SambaFixture.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/RunProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <iostream>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tollgard::Tests {

namespace {

constexpr const char* SmbdPath = "/usr/sbin/smbd";
constexpr const char* SmbpasswdPath = "/usr/bin/smbpasswd";
constexpr const char* UnsharePath = "/usr/bin/unshare";

// Runs the rest of the command line in a mount namespace of its own, with a
// tmpfs of $1 bytes mounted on the folder $2 first: only that process and
// its children see the mount, and it goes when the last of them ends.
QStringList OnSizedFolder(qint64 bytes, const QString& folder)
{
    return {QStringLiteral("--mount"),
            QStringLiteral("--propagation"),
            QStringLiteral("private"),
            QStringLiteral("/bin/sh"),
            QStringLiteral("-c"),
            QStringLiteral("mount -t tmpfs -o size=\"$1\",mode=0777 tmpfs \"$2\" && shift 2 && exec \"$@\""),
            QStringLiteral("sh"),
            QString::number(bytes),
            folder};
}

} // namespace

std::optional<QString> SambaFixture::UnavailableReason()
{
    if (::geteuid() != 0)
        return QStringLiteral("the tests must run as root to start smbd");
    if (!QFile::exists(QString::fromLatin1(SmbdPath)) || !QFile::exists(QString::fromLatin1(SmbpasswdPath)))
        return QStringLiteral("samba is not installed (see scripts/install-deps)");
    return std::nullopt;
}

std::optional<QString> SambaFixture::SizedShareUnavailableReason()
{
    if (auto reason = UnavailableReason())
        return reason;
    if (!QFile::exists(QString::fromLatin1(UnsharePath)))
        return QStringLiteral("unshare is not installed (util-linux)");
    QTemporaryDir folder;
    QStringList arguments = OnSizedFolder(65536, folder.path());
    arguments << QStringLiteral("/bin/true");
    const auto tried = RunProcess(QString::fromLatin1(UnsharePath), arguments);
    if (tried.ExitCode != 0)
        return QStringLiteral("no tmpfs can be mounted in a mount namespace here: ") + QString::fromUtf8(tried.StdErr);
    return std::nullopt;
}

SambaFixture::SambaFixture(Options options) : m_options(std::move(options)) {}

QString SambaFixture::ServedShareDirectory() const
{
    if (m_options.ShareBytes <= 0)
        return ShareDirectory();
    return QStringLiteral("/proc/%1/root").arg(m_pid) + ShareDirectory();
}

SambaFixture::~SambaFixture()
{
    // A failure against the server (a connection it closed, say) is
    // explained by its own log, which goes with the folder.
    if (::testing::Test::HasFailure() && m_pid > 0) {
        std::cerr << "smbd log of the failed test:\n" << Log().toStdString() << std::endl;
    }
    Stop();
}

QString SambaFixture::Log() const
{
    QString text;
    const QDir logs(m_dir.path() + QStringLiteral("/log"));
    for (const QString& name : logs.entryList(QDir::Files)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    QFile out(m_dir.path() + QStringLiteral("/smbd.out"));
    if (out.open(QIODevice::ReadOnly))
        text += QString::fromUtf8(out.readAll());
    return text;
}

std::unique_ptr<SambaFixture> SambaFixture::Start(Options options)
{
    std::unique_ptr<SambaFixture> fixture(new SambaFixture(std::move(options)));
    if (!fixture->m_dir.isValid()) {
        ADD_FAILURE() << "cannot make a temporary folder";
        return nullptr;
    }
    const QString t = fixture->m_dir.path();
    for (const char* sub : {"private", "lock", "state", "cache", "pid", "ncalrpc", "log", "share"})
        QDir(t).mkpath(QString::fromLatin1(sub));
    ::chmod(QFile::encodeName(t).constData(), 0755);
    ::chmod(QFile::encodeName(fixture->ShareDirectory()).constData(), 0777);

    for (int attempt = 0; attempt < 5; ++attempt) {
        fixture->m_port = static_cast<int>(FreeLoopbackPort());
        if (fixture->Launch())
            return fixture;
    }
    ADD_FAILURE() << "smbd did not start; log:\n" << fixture->Log().toStdString();
    return nullptr;
}

bool SambaFixture::Launch()
{
    const QString t = m_dir.path();
    QStringList lines{
        QStringLiteral("[global]"),
        QStringLiteral("server role = standalone server"),
        QStringLiteral("passdb backend = tdbsam:%1/private/passdb.tdb").arg(t),
        QStringLiteral("private dir = %1/private").arg(t),
        QStringLiteral("lock directory = %1/lock").arg(t),
        QStringLiteral("state directory = %1/state").arg(t),
        QStringLiteral("cache directory = %1/cache").arg(t),
        QStringLiteral("pid directory = %1/pid").arg(t),
        QStringLiteral("ncalrpc dir = %1/ncalrpc").arg(t),
        QStringLiteral("log file = %1/log/log.%m").arg(t),
        QStringLiteral("smb ports = %1").arg(m_port),
        QStringLiteral("interfaces = 127.0.0.1"),
        QStringLiteral("bind interfaces only = yes"),
        QStringLiteral("disable netbios = yes"),
        QStringLiteral("server min protocol = SMB2_02"),
        QStringLiteral("load printers = no"),
        QStringLiteral("printcap name = /dev/null"),
        QStringLiteral("disable spoolss = yes"),
    };
    lines << m_options.ExtraGlobal;
    if (m_options.GuestShare)
        lines << QStringLiteral("map to guest = bad user") << QStringLiteral("guest account = nobody");
    lines << QStringLiteral("[%1]").arg(QString::fromLatin1(Share)) << QStringLiteral("path = ") + ShareDirectory()
          << QStringLiteral("read only = no");
    if (m_options.GuestShare) {
        // The guest account must reach the folder through the fixture's own.
        QDir().mkpath(PublicDirectory());
        QFile::setPermissions(t, QFile::permissions(t) | QFileDevice::ExeOther | QFileDevice::ExeGroup);
        QFile::setPermissions(PublicDirectory(), QFileDevice::Permissions(0x7755));
        lines << QStringLiteral("[%1]").arg(QString::fromLatin1(PublicShare))
              << QStringLiteral("path = ") + PublicDirectory() << QStringLiteral("guest ok = yes")
              << QStringLiteral("read only = yes");
    }
    const QString config = ConfigPath();
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    const QByteArray password = QByteArray(Password) + '\n' + Password + '\n';
    const auto added = RunProcess(
        QString::fromLatin1(SmbpasswdPath),
        {QStringLiteral("-c"), config, QStringLiteral("-s"), QStringLiteral("-a"), QString::fromLatin1(User)},
        password);
    if (added.ExitCode != 0) {
        ADD_FAILURE() << "smbpasswd failed: " << added.StdErr.toStdString();
        return false;
    }

    // smbd signals its whole process group when it shuts down: it gets one
    // of its own, away from the test process. It is ready once it holds the
    // listening socket itself: when another server took the port first, smbd
    // fails to bind and exits, and the next attempt takes another port.
    QString program = QString::fromLatin1(SmbdPath);
    QStringList arguments{QStringLiteral("-F"), QStringLiteral("--no-process-group"),
                          QStringLiteral("-s"), config,
                          QStringLiteral("-d"), QStringLiteral("1")};
    if (m_options.ShareBytes > 0) {
        // The same process becomes smbd (unshare and sh exec it), so its
        // pid is smbd's.
        arguments = OnSizedFolder(m_options.ShareBytes, ShareDirectory()) + QStringList{program} + arguments;
        program = QString::fromLatin1(UnsharePath);
    }
    m_pid = StartPeerProcess(
        program, arguments, t + QStringLiteral("/smbd.out"), true,
        [this](qint64 pid) { return ListensOn(pid, m_port); }, std::chrono::seconds(15));
    return m_pid != 0;
}

void SambaFixture::Stop()
{
    if (m_pid <= 0)
        return;
    const auto pid = static_cast<pid_t>(m_pid);
    StopPeerProcess(m_pid);
    m_pid = 0;
    // smbd ends its helpers and connection processes itself, and they may
    // still write into the folder for a moment: wait until its process group
    // is empty, so the folder can be removed.
    QElapsedTimer timer;
    timer.start();
    while (::kill(-pid, 0) == 0 && timer.elapsed() < 10'000)
        QThread::msleep(10);
}

} // namespace Tollgard::Tests
