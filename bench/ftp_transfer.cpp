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

    ResetPeakMemory();
    const double idlePeak = PeakMemoryMiB();
    QList<double> oursDown, curlDown, oursUp, curlUp;
    double oursDownPeak = 0, curlDownPeak = 0, oursUpPeak = 0, curlUpPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        QFile sink(QStringLiteral("/dev/null"));
        sink.open(QIODevice::WriteOnly);
        ResetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        const FtpTransferResult down = Async::WaitFor(
            service.DownloadToAsync(host, server->Port(), FtpSecurityMode::ExplicitTls, probe.FingerprintSha256,
                                    QStringLiteral("anonymous"), QString(), QStringLiteral("/src.bin"), sink, {}, {}));
        oursDown << static_cast<double>(timer.nsecsElapsed()) / 1e9;
        oursDownPeak = std::max(oursDownPeak, PeakMemoryMiB());
        if (!down.Success) {
            std::fprintf(stderr, "download failed: %s\n", qPrintable(down.ErrorMessage.value_or(QString())));
            return 1;
        }

        const ToolRun curlGet = RunTool(QStringLiteral("curl"), QStringList(curlBase) << QStringLiteral("-o")
                                                                                      << QStringLiteral("/dev/null")
                                                                                      << url + QStringLiteral("src.bin"));
        if (!curlGet.Ok) {
            std::fprintf(stderr, "curl download failed: %s\n", curlGet.Errors.constData());
            return 1;
        }
        curlDown << curlGet.Seconds;
        curlDownPeak = std::max(curlDownPeak, curlGet.PeakMiB);

        QFile file(source);
        file.open(QIODevice::ReadOnly);
        ResetPeakMemory();
        timer.restart();
        const FtpTransferResult up = Async::WaitFor(
            service.UploadFromAsync(host, server->Port(), FtpSecurityMode::ExplicitTls, probe.FingerprintSha256,
                                    QStringLiteral("anonymous"), QString(), QStringLiteral("/upload/ours.bin"), file,
                                    {}, {}));
        oursUp << static_cast<double>(timer.nsecsElapsed()) / 1e9;
        oursUpPeak = std::max(oursUpPeak, PeakMemoryMiB());
        if (!up.Success) {
            std::fprintf(stderr, "upload failed: %s\n", qPrintable(up.ErrorMessage.value_or(QString())));
            return 1;
        }

        const ToolRun curlPut = RunTool(QStringLiteral("curl"), QStringList(curlBase) << QStringLiteral("-T") << source
                                                                                      << url + QStringLiteral("upload/curl.bin"));
        if (!curlPut.Ok) {
            std::fprintf(stderr, "curl upload failed: %s\n", curlPut.Errors.constData());
            return 1;
        }
        curlUp << curlPut.Seconds;
        curlUpPeak = std::max(curlUpPeak, curlPut.PeakMiB);
    }
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("FTPS, %lld MB, median of %d; each figure includes connect and login; peak RSS of the whole\n"
                "process (ours idles at %.1f MiB before any transfer)\n",
                static_cast<long long>(megabytes), rounds, idlePeak);
    PrintRow("download Tollgard", mb, Median(oursDown), oursDownPeak);
    PrintRow("download curl --ssl-reqd", mb, Median(curlDown), curlDownPeak);
    PrintRow("upload Tollgard", mb, Median(oursUp), oursUpPeak);
    PrintRow("upload curl --ssl-reqd", mb, Median(curlUp), curlUpPeak);
    std::printf("throughput ratio Tollgard / curl: download %.2f, upload %.2f   (target >= 0.90)\n",
                Median(curlDown) / Median(oursDown), Median(curlUp) / Median(oursUp));
    return 0;
}
