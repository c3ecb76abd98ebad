// The run-over-SSH operation against the OpenSSH client, both running `true`
// on a loopback sshd with an Ed25519 key: every figure is a whole process
// (start, connect, key exchange, authentication, command, disconnect, exit),
// alternated over several pairs. The like-for-like row's server offers one
// exchange and one cipher; the second row leaves each client its defaults.
// Then 64 operations at once in one process against one alone in the same
// process, whose ratio should stay within a few (the blocking pool must not
// starve).
// Usage: bench_ssh [pairs]
#include "bench/Paired.h"
#include "bench/SshBench.h"
#include "core/async/WhenAll.h"
#include "core/ssh/SshEndpointOperations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace Tollgard::Core;
using namespace Tollgard::Tests;

namespace {

QCoro::Task<QString> TrueAndAlgorithms(Ssh::SshClient& client, Async::CancellationToken token)
{
    co_await Ssh::SshEndpointOperations::RunCommandAsync(client, QStringLiteral("true"), token);
    co_return SshBench::OurAlgorithms(client);
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> RunTrue(SshTestBed& bed, Endpoints::EndpointConfig endpoint)
{
    const auto none = Async::CancellationToken::None();
    co_return co_await Ssh::SshEndpointOperations::RunAsync<QString>(bed.Connector, std::move(endpoint),
                                                                     TrueAndAlgorithms, none);
}

// The child's side: one operation, the algorithms agreed on standard output.
int RunOnce(const QStringList& args)
{
    SshTestBed bed;
    const auto result = Async::WaitFor(RunTrue(bed, SshBench::ChildEndpoint(bed, args)));
    if (result.State != Monitoring::ConnectivityState::Reachable) {
        std::fprintf(stderr, "RunAsync failed: %s\n", qPrintable(result.ErrorMessage.value_or(QString())));
        return 1;
    }
    std::printf("%s\n", qPrintable(result.Data));
    return 0;
}

QCoro::Task<int> RunConcurrently(SshTestBed& bed, const Endpoints::EndpointConfig& endpoint, int count)
{
    std::vector<QCoro::Task<Monitoring::EndpointPollResult<QString>>> tasks;
    for (int i = 0; i < count; ++i) {
        tasks.push_back(RunTrue(bed, endpoint));
    }
    auto results = co_await Async::WhenAll(std::move(tasks));
    int succeeded = 0;
    for (const auto& result : results) {
        if (result.State == Monitoring::ConnectivityState::Reachable) {
            ++succeeded;
        } else {
            std::fprintf(stderr, "concurrent call failed: %s\n", qPrintable(result.ErrorMessage.value_or(QString())));
        }
    }
    co_return succeeded;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QStringLiteral("one")) {
        return RunOnce(args.mid(2));
    }
    const int pairs = args.size() > 1 ? std::max(1, args[1].toInt()) : 15;
    constexpr int Concurrent = 64;
    if (const auto reason = SshdFixture::UnavailableReason()) {
        std::fprintf(stderr, "sshd unavailable: %s\n", qPrintable(*reason));
        return 2;
    }
    SshdFixture::Options options;
    options.ExtraConfig << QStringLiteral("MaxStartups 300:100:300");
    auto matched = SshBench::StartMatched(options);
    auto defaults = SshdFixture::Start(options);
    if (!matched || !defaults) {
        return 2;
    }
    QTemporaryDir dir;
    const SshBench::Key key = SshBench::MakeKey(dir.path(), {matched.get(), defaults.get()});

    std::printf("`true` over SSH, whole processes (start to exit), %d pairs after a warm-up; ratio = our time / "
                "OpenSSH's, median (range); peak memory of each process\n",
                pairs);
    for (const auto& [label, server] :
         {std::pair{"like for like", matched.get()}, std::pair{"each client's defaults", defaults.get()}}) {
        const QStringList childArgs =
            QStringList{QStringLiteral("one"), QString::number(server->Port())} + key.ChildArguments();
        const QStringList sshArgs = SshBench::SshArguments(*server, key, QStringLiteral("true"));
        QString ours;
        const auto result =
            Paired::Compare(pairs, Paired::Checked([&] {
                                Paired::Run run = Paired::RunSelf(childArgs);
                                ours = QString::fromUtf8(run.Output).trimmed();
                                return run;
                            }),
                            Paired::Checked([&] { return Paired::RunProcess(QStringLiteral("ssh"), sshArgs); }));
        if (!result) {
            return 1;
        }
        std::printf("%s: Tollgard %.1f ms, %.1f MB [%s]; ssh %.1f ms, %.1f MB [%s]; ratio %s (target <= 1.30)\n", label,
                    result->SecondsA().Median * 1000, result->PeakA().Median, qPrintable(ours),
                    result->SecondsB().Median * 1000, result->PeakB().Median,
                    qPrintable(SshBench::OpenSshAlgorithms(sshArgs)), Paired::Format(result->Ratio()).constData());
    }

    // In one process: one call, then 64 at once, alternated.
    SshTestBed bed;
    const auto endpoint = bed.KeyEndpoint(*matched);
    QList<double> ratios;
    QList<double> walls;
    QList<double> singles;
    for (int i = 0; i <= 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (Async::WaitFor(RunTrue(bed, endpoint)).State != Monitoring::ConnectivityState::Reachable) {
            std::fprintf(stderr, "RunAsync failed\n");
            return 1;
        }
        const double single = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        const int succeeded = Async::WaitFor(RunConcurrently(bed, endpoint, Concurrent));
        const double wall = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (succeeded != Concurrent) {
            std::fprintf(stderr, "%d of %d concurrent calls failed\n", Concurrent - succeeded, Concurrent);
            return 1;
        }
        if (i > 0) {
            singles << single;
            walls << wall;
            ratios << wall / single;
        }
    }
    std::printf("in one process: %d at once %.1f ms, one alone %.1f ms, all succeeded; ratio %s (target <= 3.00)\n",
                Concurrent, Paired::Summarise(walls).Median, Paired::Summarise(singles).Median,
                Paired::Format(Paired::Summarise(ratios)).constData());
    return 0;
}
