// The run-over-SSH operation against the OpenSSH client, both running `true`
// on a loopback sshd with an Ed25519 key: every figure is a whole connect,
// key exchange, authentication, command and disconnect. Then 64 operations
// started at once against the same server, whose wall time should stay
// within a few single operations (the blocking pool must not starve).
// Prints the medians and the ratios.
#include "core/async/WaitFor.h"
#include "core/async/WhenAll.h"
#include "core/ssh/OpenSshPrivateKey.h"
#include "core/ssh/SshEndpointOperations.h"
#include "core/ssh/SshKeyGenerator.h"
#include "tests/support/SshTestBed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <optional>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Tollgard::Core;
using namespace Tollgard::Tests;

namespace {

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double ElapsedMs(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

QCoro::Task<Monitoring::EndpointPollResult<QString>> RunTrue(SshTestBed& bed, Endpoints::EndpointConfig endpoint)
{
    Ssh::SshEndpointOperations::Work<QString> work = [](Ssh::SshClient& client, Async::CancellationToken token) {
        return Ssh::SshEndpointOperations::RunCommandAsync(client, QStringLiteral("true"), token);
    };
    const Async::CancellationToken none;
    co_return co_await Ssh::SshEndpointOperations::RunAsync<QString>(bed.Connector, std::move(endpoint), work, none);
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
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    constexpr int Concurrent = 64;
    if (const auto reason = SshdFixture::UnavailableReason()) {
        std::fprintf(stderr, "sshd unavailable: %s\n", qPrintable(*reason));
        return 2;
    }
    SshdFixture::Options options;
    options.ExtraConfig << QStringLiteral("MaxStartups 300:100:300");
    auto sshd = SshdFixture::Start(options);
    if (!sshd) {
        return 2;
    }
    SshTestBed bed;
    const auto endpoint = bed.KeyEndpoint(*sshd);

    // The OpenSSH client gets the same key, written as OpenSSH writes it.
    QTemporaryDir dir;
    const QString keyPath = dir.path() + QStringLiteral("/id_ed25519");
    {
        const auto keys = Async::WaitFor(bed.Stores.Credentials.GetSshKeysAsync());
        const auto& credential = keys.constLast();
        const auto text = Ssh::OpenSshPrivateKey::Encode({credential.PrivateKeySeed, credential.PublicKeyBytes});
        QFile file(keyPath);
        file.open(QIODevice::WriteOnly);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(text.view().data(), text.size());
    }
    const QStringList sshArgs = {QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-i"), keyPath,
                                 QStringLiteral("-p"), QString::number(sshd->Port()),
                                 QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                                 QStringLiteral("-o"), QStringLiteral("ControlMaster=no"),
                                 QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"),
                                 QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=/dev/null"),
                                 QStringLiteral("-o"), QStringLiteral("LogLevel=ERROR"),
                                 QStringLiteral("%1@127.0.0.1").arg(QString::fromLatin1(SshdFixture::User)),
                                 QStringLiteral("true")};

    // OpenSSH offers a post-quantum key exchange first, which libssh 0.10 does
    // not have; the matched row gives it the exchange both then agree on.
    QStringList matchedArgs = sshArgs;
    matchedArgs.insert(2, QStringLiteral("-o"));
    matchedArgs.insert(3, QStringLiteral("KexAlgorithms=curve25519-sha256"));
    const auto runSsh = [](const QStringList& args) -> std::optional<double> {
        QElapsedTimer timer;
        timer.start();
        QProcess ssh;
        ssh.start(QStringLiteral("ssh"), args);
        ssh.waitForFinished(30000);
        if (ssh.exitStatus() != QProcess::NormalExit || ssh.exitCode() != 0) {
            std::fprintf(stderr, "ssh failed: %s\n", ssh.readAllStandardError().constData());
            return std::nullopt;
        }
        return ElapsedMs(timer);
    };

    // One warm-up of each, then alternate so all see the same machine load.
    QList<double> ours;
    QList<double> openssh;
    QList<double> matched;
    for (int i = 0; i <= rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto result = Async::WaitFor(RunTrue(bed, endpoint));
        const double oursMs = ElapsedMs(timer);
        if (result.State != Monitoring::ConnectivityState::Reachable) {
            std::fprintf(stderr, "RunAsync failed: %s\n", qPrintable(result.ErrorMessage.value_or(QString())));
            return 1;
        }

        const auto sshMs = runSsh(sshArgs);
        const auto matchedMs = runSsh(matchedArgs);
        if (!sshMs || !matchedMs) {
            return 1;
        }
        if (i > 0) {
            ours.append(oursMs);
            openssh.append(*sshMs);
            matched.append(*matchedMs);
        }
    }
    const double oursMs = Median(ours);
    const double sshMs = Median(openssh);
    const double matchedMs = Median(matched);
    std::printf("RunAsync `true` (Tollgard, curve25519-sha256):  %7.1f ms median of %d\n", oursMs, rounds);
    std::printf("ssh `true` (OpenSSH, its default exchange):     %7.1f ms, ratio %.2f (target <= 1.30)\n", sshMs,
                oursMs / sshMs);
    std::printf("ssh `true` (OpenSSH, curve25519-sha256):        %7.1f ms, ratio %.2f (target <= 1.30)\n", matchedMs,
                oursMs / matchedMs);

    QList<double> walls;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        const int succeeded = Async::WaitFor(RunConcurrently(bed, endpoint, Concurrent));
        walls.append(ElapsedMs(timer));
        if (succeeded != Concurrent) {
            std::fprintf(stderr, "%d of %d concurrent calls failed\n", Concurrent - succeeded, Concurrent);
            return 1;
        }
    }
    const double wallMs = Median(walls);
    std::printf("%d concurrent RunAsync, wall:     %7.1f ms median of 3, all succeeded\n", Concurrent, wallMs);
    std::printf("ratio to one call:                %7.2f   (target <= 3.00)\n", wallMs / oursMs);
    return 0;
}
