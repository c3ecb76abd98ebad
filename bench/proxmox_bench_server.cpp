// The fake Proxmox VE node of the Proxmox client benchmark, in a process of
// its own: HTTPS API answers (cluster status, node list, node status) and a VNC console that
// streams a fixed amount of bytes in 64 KiB binary messages, then closes.
// Prints one line for the script: port, pin, certificate path, API token,
// login ticket, console ticket. Runs until killed. Every completed TLS
// handshake prints "tls PROTOCOL CIPHER" on standard error.
// usage: bench_proxmox_bench_server [STREAM_BYTES] [keep|close]

#include "core/tls/CertificateFingerprint.h"
#include "tests/support/FakeProxmoxServer.h"
#include "tests/support/TestPki.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCipher>
#include <QSslSocket>
#include <QTimer>

#include <cstdio>
#include <memory>

using Tollgard::Tests::FakeProxmoxServer;

namespace {

QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(TOLLGARD_FIXTURES_DIR "/proxmox/") + QString::fromUtf8(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Keeps about a megabyte queued in the socket until the whole stream is out.
void Stream(FakeProxmoxServer::Console& console, qint64 total)
{
    const QByteArray chunk(64 * 1024, '\x5a');
    auto sent = std::make_shared<qint64>(0);
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [&console, chunk, sent, total, timer] {
        if (!console.IsOpen()) {
            timer->deleteLater();
            timer->stop();
            return;
        }
        while (*sent < total && console.BytesToWrite() < 1024 * 1024) {
            const qint64 size = std::min<qint64>(chunk.size(), total - *sent);
            console.SendBinary(chunk.left(size));
            *sent += size;
        }
        if (*sent >= total && console.BytesToWrite() == 0) {
            console.SendClose();
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 streamBytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100LL * 1000 * 1000;
    // "close" ends every connection after its reply (each request then pays
    // for a new TLS connection); otherwise connections are kept alive.
    const bool keepAlive = !(argc > 2 && QByteArray(argv[2]) == "close");

    Tollgard::Tests::TestPki pki;
    const auto identity = pki.SelfSigned({QStringLiteral("bench.pve.test")});
    FakeProxmoxServer server(FakeProxmoxServer::Kind::Pve, identity);
    server.SetKeepAlive(keepAlive);
    const QString token = QStringLiteral("root@pam!bench=7c0ffee0-bench");
    server.AddApiToken(token);
    // A standalone node: the cluster status names it as the one answering.
    server.SetCluster({{QStringLiteral("pve1")}}, 0);
    // Each connection's protocol and cipher on standard error, so the script
    // can show what each client negotiated on the wire.
    server.SetHandshakeObserver([](const QSslSocket& socket) {
        const QSslCipher cipher = socket.sessionCipher();
        std::fprintf(stderr, "tls %s %s\n", qPrintable(cipher.protocolString()), qPrintable(cipher.name()));
    });
    server.SetRoute("GET", "/api2/json/nodes/pve1/status",
                    FakeProxmoxServer::Reply{200, Fixture("pve-node-status.json")});
    const QString consoleTicket = QStringLiteral("PVEVNC:6553F100::YmVuY2g=");
    server.AllowConsoleTicket(consoleTicket);
    server.SetConsoleScript([streamBytes](FakeProxmoxServer::Console& console, const QByteArray&, bool opened) {
        if (opened) {
            Stream(console, streamBytes);
        }
    });
    const QString ticket = server.IssueTicket(QStringLiteral("root@pam"));

    std::printf("%u %s %s %s %s %s\n", server.Port(),
                qPrintable(Tollgard::Core::Tls::CertificateFingerprint::Compute(identity.Certificate)),
                qPrintable(identity.CertificatePath), qPrintable(token), qPrintable(ticket), qPrintable(consoleTicket));
    std::fflush(stdout);
    return app.exec();
}
