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

    const auto oursDown = [&]() -> QString {
        QFile sink(QStringLiteral("/dev/null"));
        sink.open(QIODevice::WriteOnly);
        const SftpDownloadResult result = Async::WaitFor(service.DownloadToAsync(target, remoteSource, sink, {}, {}));
        return result.ErrorMessage.value_or(QString());
    };
    const auto oursUp = [&]() -> QString {
        QFile file(source);
        file.open(QIODevice::ReadOnly);
        const SftpUploadResult result =
            Async::WaitFor(service.UploadAsync(target, file, folder + QStringLiteral("/ours.bin"), {}, {}));
        return result.ErrorMessage.value_or(QString());
    };
    const auto sftpDown = [&] {
        return RunTool(QStringLiteral("sftp"), sftpArgs, "get " + QFile::encodeName(remoteSource) + " /dev/null\n");
    };
    const auto sftpUp = [&] {
        return RunTool(QStringLiteral("sftp"), sftpArgs,
                       "put " + QFile::encodeName(source) + ' ' + QFile::encodeName(folder) + "/openssh.bin\n");
    };
    const int status =
        RunComparison("SFTP", "OpenSSH sftp -b", bytes, rounds, 0.8, oursDown, sftpDown, oursUp, sftpUp);
    std::printf("(uploads: libssh 0.10 has no asynchronous writes, so one %lld KiB write is in flight at a time)\n",
                static_cast<long long>(SftpService::WriteBlock / 1024));
    return status;
}
