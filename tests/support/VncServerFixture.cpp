#include "tests/support/VncServerFixture.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/LocalHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace Tollgard::Tests {

namespace {

constexpr const char* ServerPath = "/usr/bin/Xtigervnc";
constexpr const char* PasswordTool = "/usr/bin/vncpasswd";

// A display number no X server uses (its lock file is missing).
int FreeDisplay()
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int display = 200 + static_cast<int>(QRandomGenerator::global()->bounded(600));
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display))) {
            return display;
        }
    }
    return 0;
}

} // namespace

std::optional<QString> VncServerFixture::UnavailableReason()
{
    for (const char* program : {ServerPath, PasswordTool}) {
        if (!QFileInfo(QString::fromLatin1(program)).isExecutable()) {
            return QStringLiteral("%1 is missing (package tigervnc-standalone-server)")
                .arg(QString::fromLatin1(program));
        }
    }
    return std::nullopt;
}

std::unique_ptr<VncServerFixture> VncServerFixture::Start(const QString& password)
{
    std::unique_ptr<VncServerFixture> server(new VncServerFixture());
    const QString passwordFile = server->m_dir.filePath(QStringLiteral("passwd"));
    QProcess tool;
    tool.start(QString::fromLatin1(PasswordTool), {QStringLiteral("-f")});
    tool.write(password.toUtf8() + '\n');
    tool.closeWriteChannel();
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0) {
        ADD_FAILURE() << "vncpasswd failed: " << tool.readAllStandardError().toStdString();
        return nullptr;
    }
    QFile file(passwordFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(tool.readAllStandardOutput()) <= 0) {
        ADD_FAILURE() << "cannot write the VNC password file";
        return nullptr;
    }
    file.close();
    QFile::setPermissions(passwordFile, QFile::ReadOwner | QFile::WriteOwner);

    // Another X server or listener can take the display or the port between
    // the choice and the server's start: it then exits, and the next attempt
    // takes another pair.
    for (int attempt = 0; attempt < 5 && server->m_pid == 0; ++attempt) {
        server->m_display = FreeDisplay();
        server->m_port = static_cast<int>(FreeLoopbackPort());
        const int port = server->m_port;
        server->m_pid = StartPeerProcess(
            QString::fromLatin1(ServerPath),
            {QStringLiteral(":%1").arg(server->m_display), QStringLiteral("-rfbport"), QString::number(port),
             QStringLiteral("-localhost"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
             QStringLiteral("-SecurityTypes"), QStringLiteral("VncAuth"), QStringLiteral("-PasswordFile"), passwordFile,
             QStringLiteral("-geometry"), QStringLiteral("640x480"), QStringLiteral("-depth"), QStringLiteral("24")},
            server->m_dir.filePath(QStringLiteral("vnc.log")), false,
            [port](qint64 pid) { return ListensOn(pid, port); }, std::chrono::seconds(15));
    }
    if (server->m_pid == 0) {
        QFile log(server->m_dir.filePath(QStringLiteral("vnc.log")));
        log.open(QIODevice::ReadOnly);
        ADD_FAILURE() << "Xtigervnc did not start: " << log.readAll().toStdString();
        return nullptr;
    }
    return server;
}

VncServerFixture::~VncServerFixture() { StopPeerProcess(m_pid); }

} // namespace Tollgard::Tests
