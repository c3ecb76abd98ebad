// Relay throughput of the RDP bridge: an RDP listener in another process
// (bench/rdp_relay_server.py: X.224 exchange, then TLS, then bulk bytes)
// sends the given amount, and the bridge session reads it off TLS and raises
// it as DataReceived, as it does for the console page. The script beside it
// prints socat's TLS transfer of the same size over loopback for comparison.
// Prints the median of the rounds in MiB/s, from the start-up's answer to the
// last byte.
#include "core/async/Delay.h"
#include "core/async/WaitFor.h"
#include "core/rdp/InteractiveRdpSession.h"
#include "core/rdp/Der.h"
#include "tests/support/TestPki.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Rdp;

namespace {

QByteArray CleanPathRequest(int port)
{
    DerWriter writer;
    writer.PushSequence();
    writer.WriteExplicitUtf8String(2, QStringLiteral("127.0.0.1:%1").arg(port));
    writer.WriteExplicitOctetString(
        6, QByteArray("\x03\x00\x00\x13\x0E\xE0\x00\x00\x00\x00\x00\x01\x00\x08\x00\x01\x00\x00\x00", 19));
    writer.PopSequence();
    return writer.Encode();
}

double RoundMiBPerSecond(int port, qint64 totalBytes)
{
    InteractiveRdpSession session(std::make_shared<DefaultRdpConnectionFactory>());
    qint64 received = 0;
    bool closed = false;
    QEventLoop loop;
    QObject::connect(&session, &InteractiveRdpSession::dataReceived, [&](const QByteArray& data) {
        received += data.size();
        if (received >= totalBytes) {
            loop.quit();
        }
    });
    QObject::connect(&session, &InteractiveRdpSession::stateChanged, [&](Console::ConsoleSession::State state) {
        if (state != Console::ConsoleSession::State::Closed) {
            return;
        }
        closed = true;
        loop.quit();
    });
    const RdpHandshakeResult result =
        Async::WaitFor(session.PerformCleanPathHandshakeAsync(CleanPathRequest(port), std::nullopt));
    if (!result.Success) {
        std::fprintf(stderr, "start-up failed: %s\n", qPrintable(result.ErrorMessage.value_or(QString())));
        return 0;
    }
    QElapsedTimer timer;
    timer.start();
    if (received < totalBytes && !closed) {
        loop.exec();
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    session.Dispose();
    if (received < totalBytes) {
        std::fprintf(stderr, "only %lld bytes arrived\n", static_cast<long long>(received));
        return 0;
    }
    return static_cast<double>(totalBytes) / (1 << 20) / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int mebibytes = argc > 1 ? std::atoi(argv[1]) : 256;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    Tollgard::Tests::TestPki pki;
    const auto identity = pki.SelfSigned({QStringLiteral("bench.test")});
    QProcess server;
    server.start(QStringLiteral("python3"),
                 {QStringLiteral(TOLLGARD_SOURCE_DIR "/bench/rdp_relay_server.py"), identity.CertificatePath,
                  identity.KeyPath, QString::number(mebibytes)});
    if (!server.waitForReadyRead(10'000)) {
        std::fprintf(stderr, "the sending server did not start\n");
        return 1;
    }
    const int port = server.readLine().trimmed().toInt();
    QList<double> figures;
    for (int i = 0; i < rounds; ++i) {
        figures.append(RoundMiBPerSecond(port, static_cast<qint64>(mebibytes) << 20));
    }
    server.kill(); // its own pid
    server.waitForFinished(5'000);
    std::sort(figures.begin(), figures.end());
    std::printf("bridge relay, %d MiB over TLS: median %.0f MiB/s over %d rounds\n", mebibytes,
                figures[figures.size() / 2], rounds);
    return 0;
}
