// Echo round trips to 127.0.0.1: ours (the unrounded figure the ping service
// rounds down to whole milliseconds) against iputils ping's, in alternating
// rounds of 100 echoes each. Needs ping sockets or CAP_NET_RAW, like ping.
#include "bench/Paired.h"
#include "core/async/WaitFor.h"
#include "core/diagnostics/IcmpEcho.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace Tollgard::Core;

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// iputils ping's round trips, as it reports them.
std::optional<std::vector<double>> PingRound(int count)
{
    QProcess ping;
    ping.start(QStringLiteral("ping"), {QStringLiteral("-n"), QStringLiteral("-c"), QString::number(count),
                                        QStringLiteral("-i"), QStringLiteral("0.01"), QStringLiteral("127.0.0.1")});
    if (!ping.waitForFinished(120000) || ping.exitCode() != 0) {
        std::fprintf(stderr, "ping failed: %s\n", ping.readAllStandardError().constData());
        return std::nullopt;
    }
    std::vector<double> theirs;
    const QString output = QString::fromLocal8Bit(ping.readAllStandardOutput());
    auto matches = QRegularExpression(QStringLiteral("time=([0-9.]+) ms")).globalMatch(output);
    while (matches.hasNext()) {
        theirs.push_back(matches.next().captured(1).toDouble());
    }
    if (theirs.empty()) {
        std::fprintf(stderr, "no round trips in ping's output\n");
        return std::nullopt;
    }
    return theirs;
}

// Ours, one echo every 10 ms as ping sends them (an idle processor between
// echoes answers slower than a busy one).
std::optional<std::vector<double>> OurRound(int count)
{
    std::vector<double> ours;
    for (int i = 0; i < count; ++i) {
        Diagnostics::IcmpEchoSender sender;
        const Diagnostics::IcmpEchoReply reply =
            Async::WaitFor(sender.SendAsync(QStringLiteral("127.0.0.1"), 3000, QByteArray(56, 'x'),
                                            Diagnostics::IcmpEchoOptions{}, Async::CancellationToken::None()));
        if (reply.Status != 0) {
            std::fprintf(stderr, "echo failed with status %d\n", reply.Status);
            return std::nullopt;
        }
        ours.push_back(static_cast<double>(reply.Roundtrip.count()) / 1e6);
        QThread::msleep(10);
    }
    return ours;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const int pairs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;

    // Each side measures its own round trip inside its process (ping from its
    // send to its receive), so no start-up is counted on either side. Rounds
    // alternate, ours first then ping's, then the other way round.
    QList<double> oursMedians;
    QList<double> pingMedians;
    QList<double> differences;
    for (int i = 0; i < pairs; ++i) {
        std::optional<std::vector<double>> first = i % 2 ? PingRound(count) : OurRound(count);
        std::optional<std::vector<double>> second = i % 2 ? OurRound(count) : PingRound(count);
        if (!first || !second) {
            return 2;
        }
        const double ours = Median(i % 2 ? *second : *first);
        const double theirs = Median(i % 2 ? *first : *second);
        oursMedians << ours;
        pingMedians << theirs;
        differences << ours - theirs;
    }
    std::printf("127.0.0.1, 56 data bytes, one echo every 10 ms, %d pairs of %d echoes each side; median (range) of\n"
                "the pairs' medians\n",
                pairs, count);
    std::printf("ping: %s ms\nours: %s ms\nours - ping: %s ms\n",
                Paired::Format(Paired::Summarise(pingMedians), 3).constData(),
                Paired::Format(Paired::Summarise(oursMedians), 3).constData(),
                Paired::Format(Paired::Summarise(differences), 3).constData());
    return 0;
}
