// Relay throughput of the RDP bridge: an RDP listener in another process
// (bench/rdp_relay_server.py: X.224 exchange, then TLS, then bulk bytes)
// sends the given amount, and the bridge session reads it off TLS and raises
// it as DataReceived, as it does for the console page, against socat
// relaying the same stream (from a second such server, TLS only) into
// /dev/null in 64 KiB blocks, and against openssl s_client reading it. All
// are whole processes, alternated over several pairs per tool; the TLS
// version and cipher of each connection are the server's own report.
#include "bench/Paired.h"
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

// The child's side: one connection read to its end.
int RelayOnce(int port, qint64 totalBytes)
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
    const RdpHandshakeResult result = Async::WaitFor(
        session.PerformCleanPathHandshakeAsync(CleanPathRequest(port), std::nullopt, Async::CancellationToken::None()));
    if (!result) {
        std::fprintf(stderr, "start-up failed: %s\n", qPrintable(result.error().Message));
        return 1;
    }
    if (received < totalBytes && !closed) {
        loop.exec();
    }
    session.Dispose();
    if (received < totalBytes) {
        std::fprintf(stderr, "only %lld bytes arrived\n", static_cast<long long>(received));
        return 1;
    }
    return 0;
}

// A sending server in its own process; `tlsOnly` skips the X.224 exchange.
struct Sender {
    QProcess Process;
    int Port = 0;

    bool Start(const Tollgard::Tests::TestIdentity& identity, int mebibytes, bool tlsOnly)
    {
        QStringList args{QStringLiteral(TOLLGARD_SOURCE_DIR "/bench/rdp_relay_server.py"), identity.CertificatePath,
                         identity.KeyPath, QString::number(mebibytes)};
        if (tlsOnly) {
            args << QStringLiteral("tls-only");
        }
        Process.start(QStringLiteral("python3"), args);
        if (!Process.waitForReadyRead(10'000)) {
            return false;
        }
        Port = Process.readLine().trimmed().toInt();
        return true;
    }
    // What the server logged of the last connection: "TLSv1.3 TLS_AES_256_GCM_SHA384 268435456".
    QString Last()
    {
        Process.waitForReadyRead(2'000);
        const QList<QByteArray> lines = Process.readAllStandardError().trimmed().split('\n');
        return QString::fromUtf8(lines.last());
    }
    ~Sender()
    {
        Process.kill(); // its own pid
        Process.waitForFinished(5'000);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QStringLiteral("relay")) {
        return RelayOnce(args.value(2).toInt(), args.value(3).toLongLong());
    }
    const int mebibytes = args.size() > 1 ? args[1].toInt() : 256;
    const int pairs = args.size() > 2 ? args[2].toInt() : 7;
    const qint64 total = static_cast<qint64>(mebibytes) << 20;
    Tollgard::Tests::TestPki pki;
    const auto identity = pki.SelfSigned({QStringLiteral("bench.test")});
    Sender rdp;
    Sender tls;
    if (!rdp.Start(identity, mebibytes, false) || !tls.Start(identity, mebibytes, true)) {
        std::fprintf(stderr, "the sending server did not start\n");
        return 1;
    }
    // Each tool gets its own pairs against ours: socat relaying the TLS
    // stream into /dev/null with 64 KiB blocks (one read of what is there
    // per wake-up, as a relay at its strongest reads), and s_client, which
    // reads in the 1 KiB steps of its own loop.
    struct Tool {
        const char* Name;
        QString Command;
    };
    const QList<Tool> tools{
        {"socat -b 65536", QStringLiteral("socat -u -b 65536 OPENSSL:127.0.0.1:%1,verify=0 OPEN:/dev/null")},
        // s_client ends with a failure status when the server closes; what
        // counts is that the server sent it all.
        {"openssl s_client",
         QStringLiteral("openssl s_client -connect 127.0.0.1:%1 -quiet -ign_eof </dev/null >/dev/null 2>&1; exit 0")},
    };
    const auto expectAll = [total](Paired::Run run, Sender& sender, QString& settings) {
        settings = sender.Last();
        if (!settings.endsWith(QStringLiteral(" %1").arg(total))) {
            std::fprintf(stderr, "the server did not send it all: %s\n", qPrintable(settings));
            run.Ok = false;
        }
        settings.truncate(settings.lastIndexOf(QLatin1Char(' ')));
        return run;
    };
    std::printf("%d MiB over TLS from one sending server, whole processes (start, TLS handshake, read to the end,\n"
                "exit), %d pairs after a warm-up per tool; ratio = our throughput / the tool's, median (range)\n",
                mebibytes, pairs);
    const double mib = mebibytes;
    for (const Tool& tool : tools) {
        QString ours;
        QString theirs;
        const auto result =
            Paired::Compare(pairs, Paired::Checked([&] {
                                return expectAll(Paired::RunSelf({QStringLiteral("relay"), QString::number(rdp.Port),
                                                                  QString::number(total)}),
                                                 rdp, ours);
                            }),
                            Paired::Checked([&] {
                                return expectAll(Paired::RunProcess(QStringLiteral("/bin/sh"),
                                                                    {QStringLiteral("-c"), tool.Command.arg(tls.Port)}),
                                                 tls, theirs);
                            }));
        if (!result) {
            return 1;
        }
        std::printf("bridge relay [%s]: %.0f MiB/s, CPU %.2f s, %.1f MB; %s [%s]: %.0f MiB/s, CPU %.2f s, %.1f MB; "
                    "ratio %s (target >= 1.0); CPU time ours / theirs %s\n",
                    qPrintable(ours), mib / result->SecondsA().Median, result->CpuA().Median, result->PeakA().Median,
                    tool.Name, qPrintable(theirs), mib / result->SecondsB().Median, result->CpuB().Median,
                    result->PeakB().Median, Paired::Format(result->Speedup()).constData(),
                    Paired::Format(result->CpuRatio()).constData());
        std::fflush(stdout);
    }
    return 0;
}
