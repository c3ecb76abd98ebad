// Scans ports 1-10000 of 127.0.0.1, where a few listeners wait, against
// nmap's connect scan of the same range (-sT -T4), at the concurrency the port
// scanner page uses and at the service's ceiling. Both sides are whole
// processes timed the same way (start to exit, so nmap's start-up and ours
// are both counted; each is also measured on its own and printed), alternated
// over several pairs; rows give the median and range of the paired ratios,
// the peak memory of each, and our event-loop wake-ups per port.
// Usage: bench_portscan [pairs]
#include "bench/Paired.h"
#include "core/async/WaitFor.h"
#include "core/diagnostics/TcpPortProbeService.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

using namespace Tollgard::Core;

namespace {

constexpr int LastPort = 10000;

// One scan in this process: prints the open ports found and the event-loop
// wake-ups it took.
int ScanOnce(int concurrency)
{
    QList<int> ports(LastPort);
    std::iota(ports.begin(), ports.end(), 1);
    qint64 wakeUps = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&wakeUps] { ++wakeUps; });
    Diagnostics::TcpPortProbeService service;
    const QList<int> open = Async::WaitFor(service.ScanPortsAsync(QStringLiteral("127.0.0.1"), ports, 1500, concurrency,
                                                                  {}, Async::CancellationToken::None()));
    std::printf("%lld %lld\n", static_cast<long long>(open.size()), wakeUps);
    return 0;
}

QStringList NmapArguments(const QString& ports)
{
    return {QStringLiteral("-sT"), QStringLiteral("-p") + ports, QStringLiteral("-T4"),      QStringLiteral("-n"),
            QStringLiteral("-oG"), QStringLiteral("-"),          QStringLiteral("127.0.0.1")};
}

// Accepts and drops what the scans left in the listeners' queues, so no
// queue fills up and turns a later scan's connects into time-outs.
void Drain(const std::vector<std::unique_ptr<QTcpServer>>& listeners)
{
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        for (const auto& server : listeners) {
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                socket->abort();
                delete socket;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1] == QStringLiteral("scan")) {
        return ScanOnce(args.value(2).toInt());
    }
    if (args.size() > 1 && args[1] == QStringLiteral("start")) {
        return 0;
    }
    const int pairs = args.size() > 1 ? std::max(1, args[1].toInt()) : 9;

    std::vector<std::unique_ptr<QTcpServer>> listeners;
    for (quint16 port : {quint16(1234), quint16(4321), quint16(7777), quint16(9999)}) {
        auto server = std::make_unique<QTcpServer>();
        if (server->listen(QHostAddress::LocalHost, port)) {
            listeners.push_back(std::move(server));
        }
    }
    std::printf("ports 1-%d of 127.0.0.1 (%zu listeners of ours), whole processes, %d pairs after a warm-up;\n"
                "ratio = our wall time / nmap's, median (range)\n",
                LastPort, listeners.size(), pairs);

    qsizetype nmapOpen = -1;
    const auto nmap = [&](const QString& ports) {
        return Paired::Checked([&, ports] {
            Paired::Run run = Paired::RunProcess(QStringLiteral("nmap"), NmapArguments(ports));
            nmapOpen = run.Output.count("/open/");
            Drain(listeners);
            return run;
        });
    };
    QList<qint64> wakeUps;
    qsizetype oursOpen = -1;
    const auto ours = [&](int concurrency) {
        return Paired::Checked([&, concurrency] {
            Paired::Run run = Paired::RunSelf({QStringLiteral("scan"), QString::number(concurrency)});
            const QList<QByteArray> fields = run.Output.trimmed().split(' ');
            oursOpen = fields.value(0).toLongLong();
            wakeUps << fields.value(1).toLongLong();
            Drain(listeners);
            return run;
        });
    };

    // Each side's fixed start-up: nmap scanning one port, ours starting and exiting.
    const auto startUp = Paired::Compare(
        pairs, Paired::Checked([] { return Paired::RunSelf({QStringLiteral("start")}); }), nmap(QStringLiteral("1")));
    if (!startUp) {
        return 1;
    }
    std::printf("start-up alone (counted in every row): ours %.1f ms, nmap scanning one port %.1f ms\n",
                startUp->SecondsA().Median * 1000, startUp->SecondsB().Median * 1000);

    const QString range = QStringLiteral("1-%1").arg(LastPort);
    for (int concurrency : {20, Diagnostics::TcpPortProbeService::MaxScanConcurrency}) {
        wakeUps.clear();
        const auto result = Paired::Compare(pairs, ours(concurrency), nmap(range));
        if (!result) {
            return 1;
        }
        const double perPort =
            static_cast<double>(Paired::Summarise({wakeUps.begin(), wakeUps.end()}).Median) / LastPort;
        std::printf("%3d at once: ours %.3f s (%.1f MB, %.3f wake-ups a port), nmap -sT -T4 %.3f s (%.1f MB); "
                    "open ports %lld / %lld; ratio %s (target <= 1.00)\n",
                    concurrency, result->SecondsA().Median, result->PeakA().Median, perPort, result->SecondsB().Median,
                    result->PeakB().Median, static_cast<long long>(oursOpen), static_cast<long long>(nmapOpen),
                    Paired::Format(result->Ratio()).constData());
    }
    return 0;
}
