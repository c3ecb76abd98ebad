// Relay throughput of the RDP bridge: a TLS listener in this process (the
// fake RDP listener, ordinary path) sends a bulk of bytes, the bridge session
// reads them off TLS and raises them as DataReceived. Both ends share this
// process and thread, so the figure holds both sides' TLS work; the script
// beside it prints socat's TLS transfer of the same size over loopback (two
// processes) for comparison. Prints the median of the rounds in MiB/s.
#include "core/async/Delay.h"
#include "core/async/WaitFor.h"
#include "core/rdp/InteractiveRdpSession.h"
#include "core/rdp/Der.h"
#include "tests/support/FakeRdpListener.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Rdp;
using Tollgard::Tests::FakeRdpListener;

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

double RoundMiBPerSecond(qint64 totalBytes)
{
    FakeRdpListener fake({.HyperV = false});
    InteractiveRdpSession session(std::make_shared<DefaultRdpConnectionFactory>());
    qint64 received = 0;
    QEventLoop loop;
    QObject::connect(&session, &InteractiveRdpSession::DataReceived, [&](const QByteArray& data) {
        received += data.size();
        if (received >= totalBytes) {
            loop.quit();
        }
    });
    const RdpHandshakeResult result =
        Async::WaitFor(session.PerformCleanPathHandshakeAsync(CleanPathRequest(fake.Port()), std::nullopt));
    if (!result.Success) {
        std::fprintf(stderr, "start-up failed: %s\n", qPrintable(result.ErrorMessage.value_or(QString())));
        return 0;
    }
    while (!fake.StartUpDone()) {
        Async::WaitFor(Async::Delay(std::chrono::milliseconds(1)));
    }
    const QByteArray chunk(1 << 20, 'r');
    QElapsedTimer timer;
    timer.start();
    for (qint64 sent = 0; sent < totalBytes; sent += chunk.size()) {
        fake.Send(chunk);
    }
    loop.exec();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    session.Dispose();
    return static_cast<double>(totalBytes) / (1 << 20) / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int mebibytes = argc > 1 ? std::atoi(argv[1]) : 256;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    QList<double> figures;
    for (int i = 0; i < rounds; ++i) {
        figures.append(RoundMiBPerSecond(static_cast<qint64>(mebibytes) << 20));
    }
    std::sort(figures.begin(), figures.end());
    std::printf("bridge relay, %d MiB over TLS: median %.0f MiB/s over %d rounds\n", mebibytes,
                figures[figures.size() / 2], rounds);
    return 0;
}
