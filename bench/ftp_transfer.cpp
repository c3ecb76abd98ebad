// FTPS (explicit TLS 1.2, session reuse) download and upload of one big file
// through FtpClientService against curl --ssl-reqd on the same loopback
// vsftpd, which offers one cipher suite, so both use it. Both sides are whole
// processes (start, connect, login, transfer, exit), alternated over several
// pairs; rows give each side's median throughput and peak memory and the
// median and range of the paired throughput ratios.
// Usage: bench_ftp_transfer [megabytes] [pairs]
#include "bench/Paired.h"
#include "bench/TransferBench.h"
#include "core/async/WaitFor.h"
#include "core/ftp/FtpClientService.h"
#include "tests/support/FtpServers.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ftp;
using namespace Tollgard::Tests;

namespace {

constexpr const char* Suite = "ECDHE-ECDSA-AES256-GCM-SHA384";
const QString Host = QStringLiteral("127.0.0.1");

// The child's side: "down PORT FINGERPRINT" or "up PORT FINGERPRINT SOURCE".
int TransferOnce(const QStringList& args)
{
    FtpClientService service;
    const quint16 port = static_cast<quint16>(args.value(1).toUInt());
    const std::optional<QString> fingerprint = args.value(2);
    Result<> result;
    if (args.value(0) == QStringLiteral("down")) {
        QFile sink(QStringLiteral("/dev/null"));
        sink.open(QIODevice::WriteOnly);
        result = Async::WaitFor(
            service.DownloadToAsync(Host, port, FtpSecurityMode::ExplicitTls, fingerprint, QStringLiteral("anonymous"),
                                    QString(), QStringLiteral("/src.bin"), sink, {}, Async::CancellationToken::None()));
    } else {
        QFile file(args.value(3));
        file.open(QIODevice::ReadOnly);
        result = Async::WaitFor(service.UploadFromAsync(Host, port, FtpSecurityMode::ExplicitTls, fingerprint,
                                                        QStringLiteral("anonymous"), QString(),
                                                        QStringLiteral("/upload/ours.bin"), UploadPlan{true, false},
                                                        file, {}, Async::CancellationToken::None()))
                     .Outcome;
    }
    if (!result) {
        std::fprintf(stderr, "%s\n", qPrintable(result.error().Message));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QStringLiteral("down") || args.value(1) == QStringLiteral("up")) {
        return TransferOnce(args.mid(1));
    }
    const qint64 megabytes = args.size() > 1 ? std::max(1, args[1].toInt()) : 200;
    const int pairs = args.size() > 2 ? std::max(1, args[2].toInt()) : 7;
    if (const auto reason = VsftpdFixture::UnavailableReason()) {
        std::fprintf(stderr, "vsftpd unavailable: %s\n", qPrintable(*reason));
        return 2;
    }
    VsftpdFixture::Options options;
    options.Ciphers = QString::fromLatin1(Suite);
    auto server = VsftpdFixture::Start(options);
    if (!server) {
        return 2;
    }
    const qint64 bytes = megabytes * 1000 * 1000;
    QTemporaryDir local;
    const QString source = local.filePath(QStringLiteral("source.bin"));
    if (!TransferBench::WriteRandomFile(source, bytes) ||
        !QFile::copy(source, server->Root() + QStringLiteral("/src.bin"))) {
        std::fprintf(stderr, "cannot write the test file\n");
        return 1;
    }
    ::chmod(QFile::encodeName(server->Root() + QStringLiteral("/src.bin")).constData(), 0644);

    FtpClientService service;
    const FtpTlsProbeResult probe =
        Async::WaitFor(service.ProbeTlsFingerprintAsync(Host, server->Port(), Async::CancellationToken::None()));
    if (!probe) {
        std::fprintf(stderr, "probe failed: %s\n", qPrintable(probe.error().Message));
        return 1;
    }
    const QString port = QString::number(server->Port());
    const QString fingerprint = *probe;
    const QString url = QStringLiteral("ftp://127.0.0.1:%1/").arg(port);
    const QStringList curlBase{QStringLiteral("--ssl-reqd"), QStringLiteral("-k"),        QStringLiteral("-s"),
                               QStringLiteral("-S"),         QStringLiteral("--tls-max"), QStringLiteral("1.2")};
    const QStringList curlDown = QStringList(curlBase) << QStringLiteral("-o") << QStringLiteral("/dev/null")
                                                       << url + QStringLiteral("src.bin");
    const QStringList curlUp = QStringList(curlBase)
                               << QStringLiteral("-T") << source << url + QStringLiteral("upload/curl.bin");

    // What curl agreed, from one verbose listing.
    QProcess verbose;
    verbose.start(QStringLiteral("curl"), QStringList(curlBase) << QStringLiteral("-v") << QStringLiteral("-o")
                                                                << QStringLiteral("/dev/null") << url);
    verbose.waitForFinished(30000);
    const QString curlSettings = QRegularExpression(QStringLiteral("SSL connection using (\\S+ / \\S+)"))
                                     .match(QString::fromUtf8(verbose.readAllStandardError()))
                                     .captured(1);
    const QString ourSettings = QStringLiteral("ours TLSv1.2 / %1 (the server's only offer), curl %2")
                                    .arg(QString::fromLatin1(Suite), curlSettings);

    std::printf("FTPS, %lld MB, whole processes (start, connect, login, transfer, exit), %d pairs after a warm-up;\n"
                "ratio = our throughput / curl's, median (range); peak memory of each process\n",
                static_cast<long long>(megabytes), pairs);
    const double mb = static_cast<double>(bytes) / 1e6;
    for (const bool download : {true, false}) {
        const QStringList childArgs = download ? QStringList{QStringLiteral("down"), port, fingerprint}
                                               : QStringList{QStringLiteral("up"), port, fingerprint, source};
        const auto result = Paired::Compare(
            pairs, Paired::Checked([&] { return Paired::RunSelf(childArgs); }),
            Paired::Checked([&] { return Paired::RunProcess(QStringLiteral("curl"), download ? curlDown : curlUp); }));
        if (!result) {
            return 1;
        }
        Paired::PrintThroughput(download ? "download" : "upload", mb, *result, "curl --ssl-reqd", ourSettings, 0.9);
    }
    return 0;
}
