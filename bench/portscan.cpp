// Scans ports 1-10000 of 127.0.0.1, where a few listeners wait, and runs
// nmap's connect scan of the same range (-sT -T4) beside it. Prints the
// medians of the wall times and our time as a multiple of nmap's, for the
// concurrency the port scanner page uses and for the service's ceiling.
#include "core/async/WaitFor.h"
#include "core/diagnostics/TcpPortProbeService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

using namespace Tollgard::Core;

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double NmapSeconds()
{
    QProcess nmap;
    QElapsedTimer clock;
    clock.start();
    nmap.start(QStringLiteral("nmap"), {QStringLiteral("-sT"), QStringLiteral("-p1-10000"), QStringLiteral("-T4"),
                                        QStringLiteral("-n"), QStringLiteral("-oG"), QStringLiteral("-"),
                                        QStringLiteral("127.0.0.1")});
    if (!nmap.waitForFinished(120000) || nmap.exitCode() != 0) {
        std::fprintf(stderr, "nmap failed: %s\n", nmap.readAllStandardError().constData());
        std::exit(2);
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    std::vector<std::unique_ptr<QTcpServer>> listeners;
    for (quint16 port : {quint16(1234), quint16(4321), quint16(7777), quint16(9999)}) {
        auto server = std::make_unique<QTcpServer>();
        if (server->listen(QHostAddress::LocalHost, port)) {
            listeners.push_back(std::move(server));
        }
    }
    QList<int> ports(10000);
    std::iota(ports.begin(), ports.end(), 1);

    Diagnostics::TcpPortProbeService service;
    std::printf("ports 1-10000 of 127.0.0.1, %zu listeners of ours, median of %d runs\n", listeners.size(), rounds);
    std::vector<double> nmap;
    for (int i = 0; i < rounds; ++i) {
        nmap.push_back(NmapSeconds());
    }
    std::printf("nmap -sT -T4:            %.3f s\n", Median(nmap));
    for (int concurrency : {20, Diagnostics::TcpPortProbeService::MaxScanConcurrency}) {
        std::vector<double> ours;
        qsizetype found = 0;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer clock;
            clock.start();
            const QList<int> open =
                Async::WaitFor(service.ScanPortsAsync(QStringLiteral("127.0.0.1"), ports, 1500, concurrency, {}, {}));
            ours.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
            found = open.size();
        }
        std::printf("ours, %3d at once:        %.3f s (%lld open), %.2fx nmap\n", concurrency, Median(ours),
                    static_cast<long long>(found), Median(ours) / Median(nmap));
    }
    return 0;
}
