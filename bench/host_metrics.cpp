// The Linux statistics poll of a loopback host against the OpenSSH client
// running the same two-sample command: both pay the one-second sample gap,
// so what is compared is the overhead around it (connect, key exchange,
// authentication, command round trip). Prints the median of each and the
// ratio of the overheads.
#include "core/async/WaitFor.h"
#include "core/host/LinuxStatsScript.h"
#include "core/host/HostStatsSshService.h"
#include "tests/support/SshTestBed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Tollgard::Core;
using namespace Tollgard::Tests;

namespace {

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    if (const auto reason = SshdFixture::UnavailableReason()) {
        std::fprintf(stderr, "sshd unavailable: %s\n", qPrintable(*reason));
        return 2;
    }
    auto sshd = SshdFixture::Start();
    if (!sshd) {
        return 2;
    }
    SshTestBed bed;
    const auto endpoint = bed.KeyEndpoint(*sshd);
    Host::HostStatsSshService service(bed.Connector);

    // The OpenSSH client logs in with a key of its own, also Ed25519.
    QTemporaryDir dir;
    const QString key = dir.path() + QStringLiteral("/id_ed25519");
    QProcess::execute(QStringLiteral("ssh-keygen"), {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                     QStringLiteral("-N"), QString(), QStringLiteral("-f"), key});
    QFile pub(key + QStringLiteral(".pub"));
    pub.open(QIODevice::ReadOnly);
    sshd->AddAuthorizedKey(QString::fromUtf8(pub.readAll()).trimmed());
    const QStringList sshArgs = {QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-i"), key,
                                 QStringLiteral("-p"), QString::number(sshd->Port()),
                                 QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                                 QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"),
                                 QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=/dev/null"),
                                 QStringLiteral("-o"), QStringLiteral("LogLevel=ERROR"),
                                 QStringLiteral("%1@127.0.0.1").arg(QString::fromLatin1(SshdFixture::User)),
                                 Host::LinuxStatsScript::Command()};

    // OpenSSH offers a post-quantum key exchange first, which libssh 0.10 does
    // not have; the matched row gives it the exchange both then agree on.
    QStringList matchedArgs = sshArgs;
    matchedArgs.insert(2, QStringLiteral("-o"));
    matchedArgs.insert(3, QStringLiteral("KexAlgorithms=curve25519-sha256"));

    QList<double> ours;
    QList<double> openssh;
    QList<double> matched;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto result = Async::WaitFor(service.GetStatsAsync(endpoint, {}));
        ours.append(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (result.State != Monitoring::ConnectivityState::Reachable) {
            std::fprintf(stderr, "poll failed: %s\n", qPrintable(result.ErrorMessage.value_or(QString())));
            return 1;
        }

        for (auto* row : {&openssh, &matched}) {
            QProcess ssh;
            timer.restart();
            ssh.start(QStringLiteral("ssh"), row == &openssh ? sshArgs : matchedArgs);
            ssh.waitForFinished(30000);
            row->append(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            if (ssh.exitCode() != 0) {
                std::fprintf(stderr, "ssh failed: %s\n", ssh.readAllStandardError().constData());
                return 1;
            }
            Host::LinuxStatsScript::Read(QString::fromUtf8(ssh.readAllStandardOutput()));
        }
    }
    const double gap = 1000.0;
    const double oursMs = Median(ours);
    std::printf("statistics poll (Tollgard, curve25519-sha256): %8.1f ms median of %d\n", oursMs, rounds);
    for (const auto& [label, row] : {std::pair{"OpenSSH ssh, its default exchange", &openssh},
                                     std::pair{"OpenSSH ssh, curve25519-sha256", &matched}}) {
        const double sshMs = Median(*row);
        std::printf("same command (%s): %8.1f ms; overhead beyond the 1 s gap %.1f ms vs %.1f ms, ratio %.2f "
                    "(target <= 1.20)\n",
                    label, sshMs, oursMs - gap, sshMs - gap, (oursMs - gap) / (sshMs - gap));
    }
    return 0;
}
