// Download and upload of a 200 MB file through the SMB client service against
// smbclient on the same throwaway Samba (loopback). Both sides are whole
// processes (start, connect, session, transfer, exit), alternated over several
// pairs; the dialect and signing each side used are read from the server
// (smbstatus) during the warm-up and printed beside the row. The like-for-like
// rows hold smbclient to what this client speaks (SMB 2.1, every request
// signed); the second rows leave smbclient its defaults.
// Usage: bench_smb [pairs]
#include "bench/Paired.h"
#include "core/async/WaitFor.h"
#include "core/crypto/Random.h"
#include "core/smb/SmbClientService.h"
#include "tests/support/SambaFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Smb;
using Tollgard::Tests::SambaFixture;

namespace {

constexpr qint64 FileSize = 200LL * 1000 * 1000;
const QString Host = QStringLiteral("127.0.0.1");

// Written in pieces, so the benchmark's own memory stays small.
bool WriteRandomFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (qint64 done = 0; done < FileSize;) {
        const qint64 n = std::min<qint64>(4 << 20, FileSize - done);
        const QByteArray piece = Crypto::RandomBytes(n);
        if (file.write(piece) != n)
            return false;
        done += n;
    }
    return true;
}

// The child's side: "down PORT" or "up PORT FILE".
int TransferOnce(const QStringList& args)
{
    SmbClientService service;
    const int port = args.value(1).toInt();
    const QString user = QString::fromLatin1(SambaFixture::User);
    const QString password = QString::fromLatin1(SambaFixture::Password);
    const QString share = QString::fromLatin1(SambaFixture::Share);
    SmbTransferResult result;
    if (args.value(0) == QStringLiteral("down")) {
        qint64 received = 0;
        SmbSink discard = [&received](QByteArrayView piece) { received += piece.size(); };
        result = Async::WaitFor(service.DownloadToAsync(SmbConnection{Host, port, share, user, password, QString()},
                                                        QStringLiteral("big.bin"), discard, {},
                                                        Async::CancellationToken::None()));
        if (result.Outcome && received != FileSize) {
            std::fprintf(stderr, "short download: %lld bytes\n", static_cast<long long>(received));
            return 1;
        }
    } else {
        result = Async::WaitFor(service.UploadFileAsync(SmbConnection{Host, port, share, user, password, QString()},
                                                        QStringLiteral("up.bin"), args.value(2), {},
                                                        Async::CancellationToken::None()));
    }
    if (!result.Outcome) {
        std::fprintf(stderr, "transfer failed: %s\n", qPrintable(result.Outcome.error().Message));
        return 1;
    }
    return 0;
}

// The dialect and signing of the session the server holds now, as smbstatus
// shows them ("SMB2_10, partial(HMAC-SHA256)").
QString SessionSettings(const SambaFixture& samba)
{
    QProcess status;
    status.start(QStringLiteral("smbstatus"), {QStringLiteral("-s"), samba.ConfigPath(), QStringLiteral("-b")});
    status.waitForFinished(10000);
    QStringList sessions;
    for (const QByteArray& line : status.readAllStandardOutput().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).simplified().split(QLatin1Char(' '));
        for (const QString& field : fields) {
            if (field.startsWith(QStringLiteral("SMB")) && fields.size() > 2) {
                sessions << field + QStringLiteral(", signing ") + fields.last();
                break;
            }
        }
    }
    return sessions.isEmpty() ? QStringLiteral("not seen") : sessions.join(QStringLiteral("; "));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QStringLiteral("down") || args.value(1) == QStringLiteral("up")) {
        return TransferOnce(args.mid(1));
    }
    const int pairs = args.size() > 1 ? std::max(1, args[1].toInt()) : 7;
    if (const auto reason = SambaFixture::UnavailableReason()) {
        std::fprintf(stderr, "Samba unavailable: %s\n", qPrintable(*reason));
        return 2;
    }
    auto samba = SambaFixture::Start();
    if (!samba)
        return 2;
    QTemporaryDir local;
    const QString localFile = local.filePath(QStringLiteral("big.bin"));
    if (!WriteRandomFile(samba->ShareDirectory() + QStringLiteral("/big.bin")) || !WriteRandomFile(localFile)) {
        std::fprintf(stderr, "cannot write the test files\n");
        return 1;
    }
    const QString port = QString::number(samba->Port());
    const auto smbclient = [&](const QString& command, bool matched) {
        QStringList arguments{QStringLiteral("//127.0.0.1/share"),
                              QStringLiteral("-p"),
                              port,
                              QStringLiteral("-U"),
                              QStringLiteral("%1%%2").arg(QString::fromLatin1(SambaFixture::User),
                                                          QString::fromLatin1(SambaFixture::Password)),
                              QStringLiteral("-c"),
                              command};
        if (matched)
            arguments << QStringLiteral("-m") << QStringLiteral("SMB2_10")
                      << QStringLiteral("--option=client signing=required");
        return arguments;
    };

    std::printf("SMB, 200 MB, whole processes (start, connect, session, transfer, exit), %d pairs after a warm-up;\n"
                "ratio = our throughput / smbclient's, median (range); dialect and signing as the server saw them\n"
                "(smbstatus: the session's signing algorithm, \"partial\" where the server does not require it and\n"
                "the client decides what it signs: smbclient's defaults sign no read or write on the wire)\n",
                pairs);
    const double mb = static_cast<double>(FileSize) / 1e6;
    for (const bool matched : {true, false}) {
        for (const bool download : {true, false}) {
            const QStringList ours = download ? QStringList{QStringLiteral("down"), port}
                                              : QStringList{QStringLiteral("up"), port, localFile};
            const QStringList tool = smbclient(download ? QStringLiteral("get big.bin /dev/null")
                                                        : QStringLiteral("put %1 up2.bin").arg(localFile),
                                               matched);
            QString ourSettings;
            QString toolSettings;
            const auto result =
                Paired::Compare(pairs, Paired::Checked([&] {
                                    return Paired::RunSelf(ours, ourSettings.isEmpty() ? std::function<void()>([&] {
                                                               ourSettings = SessionSettings(*samba);
                                                           })
                                                                                       : std::function<void()>());
                                }),
                                Paired::Checked([&] {
                                    return Paired::RunProcess(QStringLiteral("smbclient"), tool, {},
                                                              toolSettings.isEmpty() ? std::function<void()>([&] {
                                                                  toolSettings = SessionSettings(*samba);
                                                              })
                                                                                     : std::function<void()>());
                                }));
            if (!result)
                return 1;
            const QByteArray label =
                QByteArray(download ? "download" : "upload") + (matched ? ", like for like" : ", smbclient's defaults");
            Paired::PrintThroughput(label.constData(), mb, *result, "smbclient",
                                    QStringLiteral("ours %1; smbclient %2").arg(ourSettings, toolSettings), 1.0);
        }
    }
    return 0;
}
