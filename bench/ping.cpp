// Echo round trips to 127.0.0.1: ours (the unrounded figure the ping service
// rounds down to whole milliseconds) against iputils ping's, median of 100
// each. Needs ping sockets or CAP_NET_RAW, like ping itself.
#include "core/async/WaitFor.h"
#include "core/diagnostics/IcmpEcho.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Tollgard::Core;

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 100;

    QProcess ping;
    ping.start(QStringLiteral("ping"), {QStringLiteral("-n"), QStringLiteral("-c"), QString::number(count),
                                        QStringLiteral("-i"), QStringLiteral("0.01"), QStringLiteral("127.0.0.1")});
    if (!ping.waitForFinished(120000) || ping.exitCode() != 0) {
        std::fprintf(stderr, "ping failed: %s\n", ping.readAllStandardError().constData());
        return 2;
    }
    std::vector<double> theirs;
    const QString output = QString::fromLocal8Bit(ping.readAllStandardOutput());
    auto matches = QRegularExpression(QStringLiteral("time=([0-9.]+) ms")).globalMatch(output);
    while (matches.hasNext()) {
        theirs.push_back(matches.next().captured(1).toDouble());
    }

    std::vector<double> ours;
    for (int i = 0; i < count; ++i) {
        Diagnostics::IcmpEchoSender sender;
        const Diagnostics::IcmpEchoReply reply = Async::WaitFor(
            sender.SendAsync(QStringLiteral("127.0.0.1"), 3000, QByteArray(56, 'x'), Diagnostics::IcmpEchoOptions{}, {}));
        if (reply.Status != 0) {
            std::fprintf(stderr, "echo failed with status %d\n", reply.Status);
            return 2;
        }
        ours.push_back(static_cast<double>(reply.Roundtrip.count()) / 1e6);
    }
    if (theirs.empty()) {
        std::fprintf(stderr, "no round trips in ping's output\n");
        return 2;
    }
    std::printf("127.0.0.1, median of %d echoes each (56 data bytes)\n", count);
    std::printf("ping:  %.3f ms\nours:  %.3f ms\nours - ping: %+.3f ms\n", Median(theirs), Median(ours),
                Median(ours) - Median(theirs));
    return 0;
}
