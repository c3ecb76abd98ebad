// The Linux statistics poll of a loopback host against the OpenSSH client
// running the same two-sample command, both as whole processes (start to
// exit), alternated over several pairs. Both pay the one-second sample gap,
// so what is compared is the overhead around it (start-up, connect, key
// exchange, authentication, command round trip): the rows give the median and
// range of the paired ratios of the overheads. The like-for-like row's server
// offers one exchange and one cipher; the second leaves each client its
// defaults.
// Usage: bench_host_metrics [pairs]
#include "bench/Paired.h"
#include "bench/SshBench.h"
#include "core/host/HostStatsSshService.h"
#include "core/host/LinuxStatsScript.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace Tollgard::Core;
using namespace Tollgard::Tests;

namespace {

// The child's side: one poll.
int PollOnce(const QStringList& args)
{
    SshTestBed bed;
    Host::HostStatsSshService service(bed.Connector);
    const auto result =
        Async::WaitFor(service.GetStatsAsync(SshBench::ChildEndpoint(bed, args), Async::CancellationToken::None()));
    if (result.State != Monitoring::ConnectivityState::Reachable) {
        std::fprintf(stderr, "poll failed: %s\n",
                     qPrintable(result.Outcome ? QString() : result.Outcome.error().Message));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QStringLiteral("poll")) {
        return PollOnce(args.mid(2));
    }
    const int pairs = args.size() > 1 ? std::max(1, args[1].toInt()) : 9;
    if (const auto reason = SshdFixture::UnavailableReason()) {
        std::fprintf(stderr, "sshd unavailable: %s\n", qPrintable(*reason));
        return 2;
    }
    auto matched = SshBench::StartMatched();
    auto defaults = SshdFixture::Start();
    if (!matched || !defaults) {
        return 2;
    }
    QTemporaryDir dir;
    const SshBench::Key key = SshBench::MakeKey(dir.path(), {matched.get(), defaults.get()});
    const double gap = std::chrono::duration<double>(Host::LinuxStatsScript::SampleInterval).count();

    std::printf("statistics poll, whole processes, %d pairs after a warm-up; overhead = time beyond the %.0f s sample "
                "gap; ratio = our overhead / OpenSSH's, median (range)\n",
                pairs, gap);
    for (const auto& [label, server, ours] :
         {std::tuple{"like for like", matched.get(),
                     QStringLiteral("%1, %2 (the server's only offer)")
                         .arg(QString::fromLatin1(SshBench::Exchange), QString::fromLatin1(SshBench::Cipher))},
          std::tuple{"each client's defaults", defaults.get(), QStringLiteral("its defaults")}}) {
        const QStringList childArgs =
            QStringList{QStringLiteral("poll"), QString::number(server->Port())} + key.ChildArguments();
        const QStringList sshArgs = SshBench::SshArguments(*server, key, Host::LinuxStatsScript::Command());
        const auto result =
            Paired::Compare(pairs, Paired::Checked([&] { return Paired::RunSelf(childArgs); }), Paired::Checked([&] {
                                Paired::Run run = Paired::RunProcess(QStringLiteral("ssh"), sshArgs);
                                Host::LinuxStatsScript::Read(QString::fromUtf8(run.Output));
                                return run;
                            }));
        if (!result) {
            return 1;
        }
        QList<double> ratios;
        for (qsizetype i = 0; i < result->A.size(); ++i) {
            ratios << (result->A[i].Seconds - gap) / (result->B[i].Seconds - gap);
        }
        std::printf("%s: Tollgard overhead %.1f ms, %.1f MB [%s]; ssh %.1f ms, %.1f MB [%s]; ratio %s "
                    "(target <= 1.20)\n",
                    label, (result->SecondsA().Median - gap) * 1000, result->PeakA().Median, qPrintable(ours),
                    (result->SecondsB().Median - gap) * 1000, result->PeakB().Median,
                    qPrintable(SshBench::OpenSshAlgorithms(sshArgs)),
                    Paired::Format(Paired::Summarise(ratios)).constData());
    }
    return 0;
}
