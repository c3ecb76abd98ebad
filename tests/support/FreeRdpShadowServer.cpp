#include "tests/support/FreeRdpShadowServer.h"

#include "tests/support/LocalHttpServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

namespace Tollgard::Tests {

namespace {

const char* const XvfbPath = "/usr/bin/Xvfb";
const char* const ShadowPath = "/usr/bin/freerdp-shadow-cli";
const char* const WinprHashPath = "/usr/bin/winpr-hash";

void Stop(std::unique_ptr<QProcess>& process)
{
    if (process && process->state() != QProcess::NotRunning) {
        process->kill(); // SIGKILL to this process's own pid
        process->waitForFinished(5'000);
    }
    process.reset();
}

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

bool Accepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    const bool connected = socket.waitForConnected(200);
    socket.abort();
    return connected;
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

    // A display number nobody uses. X clients try the abstract socket first,
    // and abstract sockets are shared by every process in this network
    // namespace, also those that do not see our /tmp: a display whose
    // abstract name is taken would send the server to someone else's X.
    QByteArray displayNumber;
    for (int attempt = 0; attempt < 20 && displayNumber.isEmpty(); ++attempt) {
        const int candidate = 100 + static_cast<int>(QRandomGenerator::global()->bounded(800));
        const QString socketPath = QStringLiteral("/tmp/.X11-unix/X%1").arg(candidate);
        if (UnixSocketInUse(socketPath) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(candidate))) {
            continue;
        }
        fixture->m_display = std::make_unique<QProcess>();
        fixture->m_display->start(QString::fromLatin1(XvfbPath),
                                  {QStringLiteral(":%1").arg(candidate), QStringLiteral("-nolisten"),
                                   QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                   QStringLiteral("800x600x24")});
        QElapsedTimer timer;
        timer.start();
        while (fixture->m_display->state() != QProcess::NotRunning && timer.elapsed() < 10'000
               && !UnixSocketInUse(socketPath)) {
            fixture->m_display->waitForFinished(50);
        }
        if (fixture->m_display->state() == QProcess::Running && UnixSocketInUse(socketPath)) {
            displayNumber = QByteArray::number(candidate);
        } else {
            Stop(fixture->m_display);
        }
    }
    if (displayNumber.isEmpty()) {
        ADD_FAILURE() << "Xvfb did not start on any free display";
        return nullptr;
    }

    QStringList nlaArguments;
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
        nlaArguments = {QStringLiteral("+auth"), QStringLiteral("/sec:nla"), QStringLiteral("/sam-file:") + sam.fileName()};
    } else {
        nlaArguments = {QStringLiteral("-auth"), QStringLiteral("/sec:tls")};
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir);
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(displayNumber));

    // The port may be taken between the check and the server's bind: retry.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = FreeLoopbackPort();
        fixture->m_server = std::make_unique<QProcess>();
        fixture->m_server->setProcessEnvironment(environment);
        fixture->m_server->setProcessChannelMode(QProcess::MergedChannels);
        fixture->m_server->start(QString::fromLatin1(ShadowPath),
                                 QStringList{QStringLiteral("/port:%1").arg(port),
                                             QStringLiteral("/bind-address:127.0.0.1")}
                                     + nlaArguments);
        if (!fixture->m_server->waitForStarted(10'000)) {
            ADD_FAILURE() << "freerdp-shadow-cli did not start";
            return nullptr;
        }
        QElapsedTimer timer;
        timer.start();
        while (fixture->m_server->state() == QProcess::Running && timer.elapsed() < 15'000) {
            if (Accepts(port) && QFile::exists(fixture->CertificatePath())) {
                fixture->m_port = port;
                return fixture;
            }
            fixture->m_server->waitForReadyRead(100);
            fixture->m_output += fixture->m_server->readAll();
        }
        fixture->m_output += fixture->m_server->readAll();
        Stop(fixture->m_server);
    }
    ADD_FAILURE() << "freerdp-shadow-cli never listened: " << fixture->m_output.toStdString();
    return nullptr;
}

FreeRdpShadowServer::~FreeRdpShadowServer()
{
    Stop(m_server);
    Stop(m_display);
}

QString FreeRdpShadowServer::CertificatePath() const
{
    return m_dir.path() + QStringLiteral("/.config/freerdp/shadow/shadow.crt");
}

QByteArray FreeRdpShadowServer::Output()
{
    if (m_server) {
        m_output += m_server->readAll();
    }
    return m_output;
}

bool FreeRdpShadowServer::IsRunning() const
{
    return m_server && m_server->state() == QProcess::Running;
}

} // namespace Tollgard::Tests
