// SFTP download and upload of one big file through SftpService against the
// OpenSSH client (sftp -b) on the same loopback sshd, both logging in with
// the same Ed25519 key. Prints throughput and peak memory of each.
#include "bench/TransferBench.h"
#include "core/async/WaitFor.h"
#include "core/ftp/SftpService.h"
#include "core/ssh/OpenSshPrivateKey.h"
#include "tests/support/SshTestBed.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ftp;
using namespace Tollgard::Tests;
using namespace TransferBench;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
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
    const QString folder = sshd->Directory() + QStringLiteral("/files");
    QDir().mkpath(folder);
    const struct passwd* account = ::getpwnam(SshdFixture::User);
    if (account == nullptr || ::chown(QFile::encodeName(folder).constData(), account->pw_uid, account->pw_gid) != 0) {
        std::fprintf(stderr, "cannot prepare the remote folder\n");
        return 1;
    }
    const qint64 bytes = megabytes * 1000 * 1000;
    QTemporaryDir local;
    const QString source = local.filePath(QStringLiteral("source.bin"));
    const QString remoteSource = folder + QStringLiteral("/src.bin");
    if (!WriteRandomFile(source, bytes) || !QFile::copy(source, remoteSource)) {
        std::fprintf(stderr, "cannot write the test file\n");
        return 1;
    }
    QFile::setPermissions(remoteSource, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    // The OpenSSH client gets the same key, written as OpenSSH writes it.
    const QString keyPath = local.filePath(QStringLiteral("id_ed25519"));
    {
        const auto keys = Async::WaitFor(bed.Stores.Credentials.GetSshKeysAsync());
        const auto& credential = keys.constLast();
        const auto text = Ssh::OpenSshPrivateKey::Encode({credential.PrivateKeySeed, credential.PublicKeyBytes});
        QFile file(keyPath);
        file.open(QIODevice::WriteOnly);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(text.view().data(), text.size());
    }
    const QStringList sftpArgs{QStringLiteral("-F"), QStringLiteral("/dev/null"), QStringLiteral("-i"), keyPath,
                               QStringLiteral("-P"), QString::number(sshd->Port()), QStringLiteral("-b"),
                               QStringLiteral("-"), QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"),
                               QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=/dev/null"),
                               QStringLiteral("-o"), QStringLiteral("LogLevel=ERROR"),
                               QStringLiteral("%1@127.0.0.1").arg(QString::fromLatin1(SshdFixture::User))};

    SftpService service(bed.Stores.Credentials);
    const SftpTarget target{QStringLiteral("127.0.0.1"), sshd->Port(), QString::fromLatin1(SshdFixture::User),
                            Endpoints::AuthMethod::SshKey, *endpoint.Auth.CredentialId, sshd->HostKeyFingerprint()};

    ResetPeakMemory();
    const double idlePeak = PeakMemoryMiB();
    QList<double> oursDown, toolDown, oursUp, toolUp;
    double oursDownPeak = 0, toolDownPeak = 0, oursUpPeak = 0, toolUpPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        QFile sink(QStringLiteral("/dev/null"));
        sink.open(QIODevice::WriteOnly);
        ResetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        const SftpDownloadResult down = Async::WaitFor(service.DownloadToAsync(target, remoteSource, sink, {}, {}));
        oursDown << static_cast<double>(timer.nsecsElapsed()) / 1e9;
        oursDownPeak = std::max(oursDownPeak, PeakMemoryMiB());
        if (!down.Success) {
            std::fprintf(stderr, "download failed: %s\n", qPrintable(down.ErrorMessage.value_or(QString())));
            return 1;
        }
        const ToolRun get = RunTool(QStringLiteral("sftp"), sftpArgs,
                                    "get " + QFile::encodeName(remoteSource) + " /dev/null\n");
        if (!get.Ok) {
            std::fprintf(stderr, "sftp get failed: %s\n", get.Errors.constData());
            return 1;
        }
        toolDown << get.Seconds;
        toolDownPeak = std::max(toolDownPeak, get.PeakMiB);

        QFile file(source);
        file.open(QIODevice::ReadOnly);
        ResetPeakMemory();
        timer.restart();
        const SftpUploadResult up =
            Async::WaitFor(service.UploadAsync(target, file, folder + QStringLiteral("/ours.bin"), {}, {}));
        oursUp << static_cast<double>(timer.nsecsElapsed()) / 1e9;
        oursUpPeak = std::max(oursUpPeak, PeakMemoryMiB());
        if (!up.Success) {
            std::fprintf(stderr, "upload failed: %s\n", qPrintable(up.ErrorMessage.value_or(QString())));
            return 1;
        }
        const ToolRun put = RunTool(QStringLiteral("sftp"), sftpArgs,
                                    "put " + QFile::encodeName(source) + ' ' + QFile::encodeName(folder)
                                        + "/openssh.bin\n");
        if (!put.Ok) {
            std::fprintf(stderr, "sftp put failed: %s\n", put.Errors.constData());
            return 1;
        }
        toolUp << put.Seconds;
        toolUpPeak = std::max(toolUpPeak, put.PeakMiB);
    }
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("SFTP, %lld MB, median of %d; each figure includes connect and login; peak RSS of the whole\n"
                "process (ours idles at %.1f MiB before any transfer)\n",
                static_cast<long long>(megabytes), rounds, idlePeak);
    PrintRow("download Tollgard", mb, Median(oursDown), oursDownPeak);
    PrintRow("download OpenSSH sftp -b", mb, Median(toolDown), toolDownPeak);
    PrintRow("upload Tollgard", mb, Median(oursUp), oursUpPeak);
    PrintRow("upload OpenSSH sftp -b", mb, Median(toolUp), toolUpPeak);
    std::printf("throughput ratio Tollgard / OpenSSH: download %.2f (target >= 0.80), upload %.2f\n",
                Median(toolDown) / Median(oursDown), Median(toolUp) / Median(oursUp));
    std::printf("(uploads: libssh 0.10 has no asynchronous writes, so one %lld KiB write is in flight at a time)\n",
                static_cast<long long>(SftpService::WriteBlock / 1024));
    return 0;
}
