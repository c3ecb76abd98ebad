// The run-over-SSH operation against the OpenSSH client, both running `true`
// on a loopback sshd with an Ed25519 key: every figure is a whole process
// (start, connect, key exchange, authentication, command, disconnect, exit),
// alternated over several pairs. The like-for-like row's server offers one
// exchange and one cipher; the second row leaves each client its defaults.
// Then 64 operations at once in one process against one alone in the same
// process, whose ratio should stay within a few (the blocking pool must not
// starve), for actions and for reads (a page's poll, which also takes a lock
// on the host), each with the CPU time it cost here and on the server.
// Usage: bench_ssh [pairs]
#include "bench/Paired.h"
#include "bench/SshBench.h"
#include "core/async/BlockingPool.h"
#include "core/async/WhenAll.h"
#include "core/ssh/SshEndpointOperations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace Tollgard::Core;
using namespace Tollgard::Tests;

namespace {

QCoro::Task<QString> TrueAndAlgorithms(Ssh::SshClient& client, Async::CancellationToken token)
{
    co_await Ssh::SshEndpointOperations::RunCommandAsync(client, QStringLiteral("true"), token);
    co_return SshBench::OurAlgorithms(client);
}

// With a token that cannot fire the command is an action (run to its end);
// with one that can, a read (bounded, and locked on the host), as a page's
// poll is.
QCoro::Task<Monitoring::EndpointPollResult<QString>> RunTrue(SshTestBed& bed, Endpoints::EndpointConfig endpoint,
                                                             Async::CancellationToken token)
{
    co_return co_await Ssh::SshEndpointOperations::RunAsync<QString>(bed.Connector, std::move(endpoint),
                                                                     TrueAndAlgorithms, token);
}

// The child's side: one operation, the algorithms agreed on standard output.
int RunOnce(const QStringList& args)
{
    SshTestBed bed;
    const auto result =
        Async::WaitFor(RunTrue(bed, SshBench::ChildEndpoint(bed, args), Async::CancellationToken::None()));
    if (result.State != Monitoring::ConnectivityState::Reachable) {
        std::fprintf(stderr, "RunAsync failed: %s\n",
                     qPrintable(result.Outcome ? QString() : result.Outcome.error().Message));
        return 1;
    }
    std::printf("%s\n", qPrintable(result.Data));
    return 0;
}

QCoro::Task<int> RunConcurrently(SshTestBed& bed, const Endpoints::EndpointConfig& endpoint, int count,
                                 Async::CancellationToken token)
{
    std::vector<QCoro::Task<Monitoring::EndpointPollResult<QString>>> tasks;
    for (int i = 0; i < count; ++i) {
        tasks.push_back(RunTrue(bed, endpoint, token));
    }
    auto results = co_await Async::WhenAll(std::move(tasks));
    int succeeded = 0;
    for (const auto& result : results) {
        if (result.State == Monitoring::ConnectivityState::Reachable) {
            ++succeeded;
        } else {
            std::fprintf(stderr, "concurrent call failed: %s\n",
                         qPrintable(result.Outcome ? QString() : result.Outcome.error().Message));
        }
    }
    co_return succeeded;
}

// This process's CPU time (every thread), in milliseconds.
double OwnCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The CPU time of the sessions a server has finished, its whole tree of
// processes for each (the listener reaps a connection's process, which
// reaped its session's), in milliseconds: the children's user and system
// times in /proc/<pid>/stat.
double HostCpuMs(qint64 serverPid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(serverPid));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray stat = file.readAll();
    // The fields after the command's name in parentheses, which may hold spaces.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // cutime and cstime are the 16th and 17th fields, the 14th and 15th here.
    const double ticks = fields.value(13).toDouble() + fields.value(14).toDouble();
    return ticks * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The CPU time (here and on the server) a phase spent, taken once the
// server has reaped what the phase started.
struct CpuMeter {
    qint64 ServerPid;
    double Own = OwnCpuMs();
    double Host = HostCpuMs(ServerPid);

    std::pair<double, double> Take()
    {
        QThread::msleep(300);
        const double own = OwnCpuMs();
        const double host = HostCpuMs(ServerPid);
        const std::pair spent{own - Own, host - Host};
        Own = own;
        Host = host;
        return spent;
    }
};

// One alone, then many at once, with one kind of token: wall times and the
// CPU time per operation here and on the server.
struct InProcessRow {
    const char* Label;
    Async::CancellationToken Token;
    QList<double> Singles;
    QList<double> Walls;
    QList<double> Ratios;
    double SingleOwn = 0;
    double SingleHost = 0;
    double BatchOwn = 0;
    double BatchHost = 0;

    bool Round(SshTestBed& bed, const Endpoints::EndpointConfig& endpoint, qint64 serverPid, int concurrent,
               bool counted)
    {
        CpuMeter meter{serverPid};
        QElapsedTimer timer;
        timer.start();
        if (Async::WaitFor(RunTrue(bed, endpoint, Token)).State != Monitoring::ConnectivityState::Reachable) {
            std::fprintf(stderr, "RunAsync failed\n");
            return false;
        }
        const double single = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const auto [oneOwn, oneHost] = meter.Take();
        timer.restart();
        const int succeeded = Async::WaitFor(RunConcurrently(bed, endpoint, concurrent, Token));
        const double wall = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const auto [allOwn, allHost] = meter.Take();
        if (succeeded != concurrent) {
            std::fprintf(stderr, "%d of %d concurrent calls failed\n", concurrent - succeeded, concurrent);
            return false;
        }
        if (counted) {
            Singles << single;
            Walls << wall;
            Ratios << wall / single;
            SingleOwn += oneOwn;
            SingleHost += oneHost;
            BatchOwn += allOwn / concurrent;
            BatchHost += allHost / concurrent;
        }
        return true;
    }

    void Print(int concurrent) const
    {
        // CPU time moves less than the wall time on a loaded machine.
        const double rounds = static_cast<double>(Singles.size());
        std::printf("in one process, %s: %d at once %.1f ms, one alone %.1f ms, all succeeded; ratio %s (target <= "
                    "3.00); CPU per operation alone %.1f ms here, %.1f ms on the server, among %d %.1f ms here, "
                    "%.1f ms on the server\n",
                    Label, concurrent, Paired::Summarise(Walls).Median, Paired::Summarise(Singles).Median,
                    Paired::Format(Paired::Summarise(Ratios)).constData(), SingleOwn / rounds, SingleHost / rounds,
                    concurrent, BatchOwn / rounds, BatchHost / rounds);
    }
};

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

    // In one process: one call, then 64 at once, alternated; actions and
    // reads (as a page polls) in turn.
    SshTestBed bed;
    const auto endpoint = bed.KeyEndpoint(*matched);
    const Async::CancellationTokenSource readSource;
    std::printf(
        "in one process: `true`, each operation on a connection of its own (%s, %s), the SSH pool up to %d "
        "threads; an action is bounded on the host at %lld s, a read is given up after %lld s and holds a lock on the "
        "host\n",
        SshBench::Exchange, SshBench::Cipher, Async::SshThreadPool().maxThreadCount(),
        static_cast<long long>(Ssh::SshConnectionSettings{}.ActionBound.count()),
        static_cast<long long>(Ssh::SshConnectionSettings{}.ReadBound.count()));
    InProcessRow actions{"actions", Async::CancellationToken::None()};
    InProcessRow reads{"reads", readSource.Token()};
    for (int i = 0; i <= 5; ++i) {
        for (InProcessRow* row : {&actions, &reads}) {
            if (!row->Round(bed, endpoint, matched->Pid(), Concurrent, i > 0)) {
                return 1;
            }
        }
    }
    actions.Print(Concurrent);
    reads.Print(Concurrent);
    return 0;
}
