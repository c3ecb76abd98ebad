#include "tests/support/FreeRdpShadowServer.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/LocalHttpServer.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace Tollgard::Tests {

namespace {

using namespace std::chrono_literals;

const char* const XvfbPath = "/usr/bin/Xvfb";
const char* const ShadowPath = "/usr/bin/freerdp-shadow-cli";
const char* const WinprHashPath = "/usr/bin/winpr-hash";

// Whether a listening Unix socket of this name exists, abstract or not.
bool UnixSocketInUse(const QString& path)
{
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray name = path.toUtf8();
    for (const QByteArray& line : table.readAll().split('\n')) {
        if (line.endsWith(' ' + name) || line.endsWith(" @" + name)) {
            return true;
        }
    }
    return false;
}

// Whether the server at the port answers an RDP connection request with its
// confirm: a listening socket alone is not a server that serves yet, and a
// connection the server drops at once reads as a failed test of the client.
bool AnswersConnectionRequest(int port)
{
    // TPKT, X.224 connection request, RDP_NEG_REQ asking for TLS or CredSSP.
    static const QByteArray request("\x03\x00\x00\x13"
                                    "\x0E\xE0\x00\x00\x00\x00\x00"
                                    "\x01\x00\x08\x00\x03\x00\x00\x00",
                                    19);
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    if (!socket.waitForConnected(2000) || socket.write(request) != request.size()) {
        return false;
    }
    QByteArray reply;
    while (reply.size() < 6 && socket.waitForReadyRead(5000)) {
        reply += socket.readAll();
    }
    socket.abort();
    // A TPKT (version 3) carrying an X.224 connection confirm (code 0xD0).
    return reply.size() >= 6 && reply[0] == '\x03' && (static_cast<quint8>(reply[5]) & 0xF0) == 0xD0;
}

// Whether the X server with this pid holds the display (it writes its pid
// into the display's lock file before it listens).
bool HoldsDisplay(int display, qint64 pid)
{
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(display));
    return lock.open(QIODevice::ReadOnly) && lock.readAll().trimmed().toLongLong() == pid;
}

} // namespace

std::optional<QString> FreeRdpShadowServer::UnavailableReason()
{
    for (const char* path : {XvfbPath, ShadowPath, WinprHashPath}) {
        if (!QFile::exists(QString::fromLatin1(path))) {
            return QStringLiteral("%1 is missing (packages freerdp2-shadow-x11, winpr-utils, xvfb)")
                .arg(QString::fromLatin1(path));
        }
    }
    return std::nullopt;
}

std::unique_ptr<FreeRdpShadowServer> FreeRdpShadowServer::Start(Options options)
{
    std::unique_ptr<FreeRdpShadowServer> fixture(new FreeRdpShadowServer());
    if (!fixture->m_dir.isValid()) {
        ADD_FAILURE() << "cannot make a temporary folder";
        return nullptr;
    }
    const QString dir = fixture->m_dir.path();

    QStringList security;
    if (options.Nla) {
        QProcess hash;
        hash.start(QString::fromLatin1(WinprHashPath),
                   {QStringLiteral("-u"), QString::fromLatin1(User), QStringLiteral("-p"),
                    QString::fromLatin1(Password), QStringLiteral("-f"), QStringLiteral("sam")});
        if (!hash.waitForFinished(10'000) || hash.exitCode() != 0) {
            ADD_FAILURE() << "winpr-hash failed";
            return nullptr;
        }
        QFile sam(dir + QStringLiteral("/SAM"));
        if (!sam.open(QIODevice::WriteOnly) || sam.write(hash.readAllStandardOutput()) < 0) {
            ADD_FAILURE() << "cannot write the SAM file";
            return nullptr;
        }
        sam.close();
        security = {QStringLiteral("+auth"), QStringLiteral("/sec:nla"), QStringLiteral("/sam-file:") + sam.fileName()};
    } else {
        security = {QStringLiteral("-auth"), QStringLiteral("/sec:tls")};
    }

    // A server that cannot open its display (an X server that went away
    // under a loaded machine) is started again on a new display.
    for (int round = 0; round < 3 && fixture->m_server == 0; ++round) {
        if (fixture->m_display != 0) {
            StopPeerProcess(fixture->m_display);
            fixture->m_display = 0;
        }
        // A display number nobody uses. X clients try the abstract socket first,
        // and abstract sockets are shared by every process in this network
        // namespace, also those that do not see our /tmp: a display whose
        // abstract name is taken would send the server to someone else's X.
        int display = 0;
        for (int attempt = 0; attempt < 20 && display == 0; ++attempt) {
            const int candidate = 100 + static_cast<int>(QRandomGenerator::global()->bounded(800));
            const QString socketPath = QStringLiteral("/tmp/.X11-unix/X%1").arg(candidate);
            if (UnixSocketInUse(socketPath) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(candidate))) {
                continue;
            }
            fixture->m_display = StartPeerProcess(
                QString::fromLatin1(XvfbPath),
                {QStringLiteral(":%1").arg(candidate), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                 QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24")},
                dir + QStringLiteral("/xvfb.log"), false, [&socketPath](qint64) { return UnixSocketInUse(socketPath); },
                10s);
            // Another server may have taken the number between the check and the
            // start: its socket then answers while ours has given up. The lock
            // file names the server that holds the display.
            if (fixture->m_display != 0 && !HoldsDisplay(candidate, fixture->m_display)) {
                StopPeerProcess(fixture->m_display);
                fixture->m_display = 0;
            }
            if (fixture->m_display != 0) {
                display = candidate;
                fixture->m_displayNumber = candidate;
            }
        }
        if (display == 0) {
            ADD_FAILURE() << "Xvfb did not start on any free display";
            return nullptr;
        }

        // The port may be taken between the check and the server's bind (the
        // server then exits, while the other listener would answer in its
        // place): it is ready once it listens itself and answers a connection
        // request. env gives the server its own home (for its certificate) and
        // display, and execs it in its own place.
        for (int attempt = 0; attempt < 5 && fixture->m_server == 0; ++attempt) {
            const int port = FreeLoopbackPort();
            const QStringList arguments =
                QStringList{QStringLiteral("HOME=") + dir, QStringLiteral("DISPLAY=:%1").arg(display),
                            QString::fromLatin1(ShadowPath), QStringLiteral("/port:%1").arg(port),
                            QStringLiteral("/bind-address:127.0.0.1")} +
                security;
            const QString certificate = fixture->CertificatePath();
            fixture->m_server = StartPeerProcess(
                QStringLiteral("/usr/bin/env"), arguments, dir + QStringLiteral("/shadow.log"), false,
                [port, certificate](qint64 pid) {
                    return QFile::exists(certificate) && ListensOn(pid, port) && AnswersConnectionRequest(port);
                },
                15s);
            if (fixture->m_server != 0) {
                fixture->m_port = port;
            }
        }
    }
    if (fixture->m_server == 0) {
        QFile xvfbLog(dir + QStringLiteral("/xvfb.log"));
        xvfbLog.open(QIODevice::ReadOnly);
        ADD_FAILURE() << "freerdp-shadow-cli never listened: " << fixture->Output().toStdString()
                      << "\nXvfb said: " << xvfbLog.readAll().toStdString();
        return nullptr;
    }
    return fixture;
}

FreeRdpShadowServer::~FreeRdpShadowServer()
{
    StopPeerProcess(m_server);
    StopPeerProcess(m_display);
}

QString FreeRdpShadowServer::CertificatePath() const
{
    return m_dir.path() + QStringLiteral("/.config/freerdp/shadow/shadow.crt");
}

QByteArray FreeRdpShadowServer::Output() const
{
    QFile log(m_dir.path() + QStringLiteral("/shadow.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

} // namespace Tollgard::Tests
