// SFTP download and upload of one big file: the SFTP service against the
// OpenSSH client (sftp -b) on the same loopback sshd, both logging in with the
// same Ed25519 key, compared in pairs of whole processes (bench/Paired.h).
//
// The like-for-like rows hold sftp to the key exchange and cipher that libssh
// negotiated (printed beside them); the rows marked "sftp defaults" let sftp
// choose its own, as a user running it would.
//
// Usage: bench_sftp_transfer [megabytes] [pairs]
//        bench_sftp_transfer --child down|up <port> <fingerprint> <seed hex> <remote> <local>
#include "bench/Paired.h"
#include "bench/TransferBench.h"
#include "core/async/WaitFor.h"
#include "core/sftp/SftpChannel.h"
#include "core/sftp/SftpService.h"
#include "core/ssh/OpenSshPrivateKey.h"
#include "core/ssh/SshKeyGenerator.h"
#include "core/ssh/SshEndpointOperations.h"
#include "tests/support/SshTestBed.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <libssh/libssh.h>

#include <pwd.h>
#include <unistd.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Sftp;
using namespace Tollgard::Tests;
using namespace TransferBench;

namespace {

// One transfer in a process of its own, as the user's application would run it.
int RunChild(const QStringList& args)
{
    if (args.size() != 7) {
        return 2;
    }
    const bool down = args[1] == QStringLiteral("down");
    TestStores stores;
    const QByteArray seed = QByteArray::fromHex(args[4].toLatin1());
    const Credentials::SshKeyCredential key{QUuid::createUuid(), QStringLiteral("bench"), seed,
                                            Ssh::SshKeyGenerator::DerivePublicKey(seed)};
    stores.AddSshKey(key);
    SftpService service(stores.Credentials);
    const SftpTarget target{QStringLiteral("127.0.0.1"),   args[2].toInt(), QString::fromLatin1(SshdFixture::User),
                            Endpoints::AuthMethod::SshKey, key.Id,          args[3]};
    Result<> done;
    if (down) {
        QFile sink(args[6]);
        sink.open(QIODevice::WriteOnly);
        done = Async::WaitFor(service.DownloadToAsync(target, args[5], sink, {}, Async::CancellationToken::None()));
    } else {
        QFile source(args[6]);
        source.open(QIODevice::ReadOnly);
        done = Async::WaitFor(service.UploadAsync(target, source, args[5], UploadPlan{true, false}, {},
                                                  Async::CancellationToken::None()))
                   .Outcome;
    }
    if (!done) {
        std::fprintf(stderr, "%s\n", qPrintable(done.error().Message));
        return 1;
    }
    return 0;
}

struct Algorithms {
    QString Kex;
    QString Cipher;
    QString Mac;
};

// What libssh negotiates with this server, read from a connection of the
// service's own kind.
std::optional<Algorithms> NegotiatedAlgorithms(SshTestBed& bed, const Endpoints::EndpointConfig& endpoint)
{
    Ssh::SshConnectResult connected =
        Async::WaitFor(bed.Connector.ConnectAsync(endpoint, Async::CancellationToken::None()));
    if (!connected) {
        return std::nullopt;
    }
    ssh_session session = connected->Client->NativeSession();
    Algorithms algorithms{QString::fromLatin1(ssh_get_kex_algo(session)),
                          QString::fromLatin1(ssh_get_cipher_out(session)),
                          QString::fromLatin1(ssh_get_hmac_out(session))};
    connected->Client->Disconnect();
    return algorithms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--child") {
        return RunChild(app.arguments().mid(1));
    }
    const qint64 megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int pairs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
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
    const auto keys = Async::WaitFor(bed.Stores.Credentials.GetSshKeysAsync());
    const auto& credential = keys.constLast();
    const QString keyPath = local.filePath(QStringLiteral("id_ed25519"));
    {
        const auto text = Ssh::OpenSshPrivateKey::Encode({credential.PrivateKeySeed, credential.PublicKeyBytes});
        QFile file(keyPath);
        file.open(QIODevice::WriteOnly);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(text.view().data(), text.size());
    }
    const std::optional<Algorithms> algorithms = NegotiatedAlgorithms(bed, endpoint);
    if (!algorithms) {
        std::fprintf(stderr, "cannot connect to read the negotiated algorithms\n");
        return 1;
    }
    const bool aead =
        algorithms->Cipher.contains(QStringLiteral("gcm")) || algorithms->Cipher.contains(QStringLiteral("poly1305"));

    const QStringList common{QStringLiteral("-F"), QStringLiteral("/dev/null"),
                             QStringLiteral("-i"), keyPath,
                             QStringLiteral("-P"), QString::number(sshd->Port()),
                             QStringLiteral("-b"), QStringLiteral("-"),
                             QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"),
                             QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=/dev/null"),
                             QStringLiteral("-o"), QStringLiteral("LogLevel=ERROR")};
    QStringList same = common;
    same << QStringLiteral("-o") << QStringLiteral("KexAlgorithms=") + algorithms->Kex << QStringLiteral("-o")
         << QStringLiteral("Ciphers=") + algorithms->Cipher;
    if (!aead) {
        same << QStringLiteral("-o") << QStringLiteral("MACs=") + algorithms->Mac;
    }
    const QString login = QStringLiteral("%1@127.0.0.1").arg(QString::fromLatin1(SshdFixture::User));
    same << login;
    QStringList defaults = common;
    defaults << login;

    const QString seed = QString::fromLatin1(credential.PrivateKeySeed.toHex());
    const auto ours = [&](bool down) {
        const QStringList args{QStringLiteral("--child"),
                               down ? QStringLiteral("down") : QStringLiteral("up"),
                               QString::number(sshd->Port()),
                               sshd->HostKeyFingerprint(),
                               seed,
                               down ? remoteSource : folder + QStringLiteral("/ours.bin"),
                               down ? QStringLiteral("/dev/null") : source};
        return Paired::Checked([args] { return Paired::RunSelf(args); });
    };
    const auto sftp = [&](const QStringList& args, bool down) {
        const QByteArray input =
            down ? "get " + QFile::encodeName(remoteSource) + " /dev/null\n"
                 : "put " + QFile::encodeName(source) + ' ' + QFile::encodeName(folder) + "/openssh.bin\n";
        return Paired::Checked([args, input] { return Paired::RunProcess(QStringLiteral("sftp"), args, input); });
    };

    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf(
        "SFTP, %.0f MB, %d pairs alternating Tollgard and sftp -b (after one warm-up each); whole processes\n"
        "on both sides, connect and login included, peak RSS from /usr/bin/time; ratio = Tollgard's throughput\n"
        "over sftp's, median (range) of the pairs. Tollgard writes up to %lld KiB per request, %d in flight.\n",
        mb, pairs, static_cast<long long>(SftpChannel::MaxWriteBlock / 1024), SftpChannel::WritesInFlight);
    const QString sameSettings =
        QStringLiteral("same algorithms: kex %1, cipher %2%3")
            .arg(algorithms->Kex, algorithms->Cipher, aead ? QString() : QStringLiteral(", MAC ") + algorithms->Mac);
    const QString defaultSettings =
        QStringLiteral("sftp's own defaults; ours kex %1, cipher %2").arg(algorithms->Kex, algorithms->Cipher);
    struct Row {
        const char* Label;
        bool Down;
        const QStringList* Args;
        const QString* Settings;
    };
    const Row rows[] = {{"download", true, &same, &sameSettings},
                        {"upload", false, &same, &sameSettings},
                        {"download (peer defaults)", true, &defaults, &defaultSettings},
                        {"upload (peer defaults)", false, &defaults, &defaultSettings}};
    for (const Row& row : rows) {
        const auto result = Paired::Compare(pairs, ours(row.Down), sftp(*row.Args, row.Down));
        if (!result) {
            return 1;
        }
        Paired::PrintThroughput(row.Label, mb, *result, "sftp -b", *row.Settings, 0.8);
        std::fflush(stdout);
    }
    return 0;
}
