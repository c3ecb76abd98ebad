// FTPS (explicit TLS, TLS 1.2, session reuse) download and upload of one big
// file through FtpClientService against curl --ssl-reqd on the same loopback
// vsftpd. Prints throughput and peak memory of each, and the ratios.
#include "bench/TransferBench.h"
#include "core/async/WaitFor.h"
#include "core/ftp/FtpClientService.h"
#include "tests/support/FtpServers.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ftp;
using namespace Tollgard::Tests;
using namespace TransferBench;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    if (const auto reason = VsftpdFixture::UnavailableReason()) {
        std::fprintf(stderr, "vsftpd unavailable: %s\n", qPrintable(*reason));
        return 2;
    }
    auto server = VsftpdFixture::Start();
    if (!server) {
        return 2;
    }
    const qint64 bytes = megabytes * 1000 * 1000;
    QTemporaryDir local;
    const QString source = local.filePath(QStringLiteral("source.bin"));
    if (!WriteRandomFile(source, bytes) || !QFile::copy(source, server->Root() + QStringLiteral("/src.bin"))) {
        std::fprintf(stderr, "cannot write the test file\n");
        return 1;
    }
    ::chmod(QFile::encodeName(server->Root() + QStringLiteral("/src.bin")).constData(), 0644);

    FtpClientService service;
    const QString host = QStringLiteral("127.0.0.1");
    const FtpTlsProbeResult probe = Async::WaitFor(service.ProbeTlsFingerprintAsync(host, server->Port(), {}));
    if (!probe.Success) {
        std::fprintf(stderr, "probe failed: %s\n", qPrintable(probe.ErrorMessage.value_or(QString())));
        return 1;
    }
    const QString url = QStringLiteral("ftp://127.0.0.1:%1/").arg(server->Port());
    const QStringList curlBase{QStringLiteral("--ssl-reqd"), QStringLiteral("-k"), QStringLiteral("-s"),
                               QStringLiteral("-S"), QStringLiteral("--tls-max"), QStringLiteral("1.2")};

    const auto oursDown = [&]() -> QString {
        QFile sink(QStringLiteral("/dev/null"));
        sink.open(QIODevice::WriteOnly);
        const FtpTransferResult result = Async::WaitFor(
            service.DownloadToAsync(host, server->Port(), FtpSecurityMode::ExplicitTls, probe.FingerprintSha256,
                                    QStringLiteral("anonymous"), QString(), QStringLiteral("/src.bin"), sink, {}, {}));
        return result.ErrorMessage.value_or(QString());
    };
    const auto oursUp = [&]() -> QString {
        QFile file(source);
        file.open(QIODevice::ReadOnly);
        const FtpTransferResult result = Async::WaitFor(
            service.UploadFromAsync(host, server->Port(), FtpSecurityMode::ExplicitTls, probe.FingerprintSha256,
                                    QStringLiteral("anonymous"), QString(), QStringLiteral("/upload/ours.bin"), file,
                                    {}, {}));
        return result.ErrorMessage.value_or(QString());
    };
    const auto curlDown = [&] {
        return RunTool(QStringLiteral("curl"), QStringList(curlBase) << QStringLiteral("-o") << QStringLiteral("/dev/null")
                                                                     << url + QStringLiteral("src.bin"));
    };
    const auto curlUp = [&] {
        return RunTool(QStringLiteral("curl"),
                       QStringList(curlBase) << QStringLiteral("-T") << source << url + QStringLiteral("upload/curl.bin"));
    };
    return RunComparison("FTPS (TLS 1.2)", "curl --ssl-reqd", bytes, rounds, 0.9, oursDown, curlDown, oursUp, curlUp);
}
