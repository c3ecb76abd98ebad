// Download and upload of a 200 MB file through the SMB client service against
// smbclient on the same throwaway Samba (loopback): medians of repeated runs,
// throughput, the ratio, and the peak resident memory of each side.
#include "core/async/WaitFor.h"
#include "core/crypto/Random.h"
#include "core/smb/SmbClientService.h"
#include "tests/support/SambaFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Smb;
using Tollgard::Tests::SambaFixture;

namespace {

constexpr qint64 FileSize = 200LL * 1000 * 1000;

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Seconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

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

long PeakKib(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// smbclient under /usr/bin/time, which reports its peak resident memory.
// `signedSmb21` holds it to what this client speaks: SMB 2.1 with every
// request signed (by default it speaks SMB 3.1.1 and signs nothing).
bool RunSmbclient(const SambaFixture& samba, const QString& command, bool signedSmb21, long& peakKib)
{
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("smbclient"),
                          QStringLiteral("//127.0.0.1/share"), QStringLiteral("-p"), QString::number(samba.Port()),
                          QStringLiteral("-U"),
                          QStringLiteral("%1%%2").arg(QString::fromLatin1(SambaFixture::User),
                                                      QString::fromLatin1(SambaFixture::Password)),
                          QStringLiteral("-c"), command};
    if (signedSmb21)
        arguments << QStringLiteral("-m") << QStringLiteral("SMB2_10") << QStringLiteral("--option=client signing=required");
    QProcess process;
    process.start(QStringLiteral("/usr/bin/time"), arguments);
    process.waitForFinished(300000);
    const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "smbclient failed: %s%s\n", process.readAllStandardOutput().constData(),
                     lines.join('\n').constData());
        return false;
    }
    peakKib = std::max(peakKib, lines.last().toLong());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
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
    const long baselineKib = PeakKib(RUSAGE_SELF);

    SmbClientService service;
    const QString user = QString::fromLatin1(SambaFixture::User);
    const QString password = QString::fromLatin1(SambaFixture::Password);
    const QString share = QString::fromLatin1(SambaFixture::Share);
    const QString host = QStringLiteral("127.0.0.1");

    QList<double> oursDown, oursUp;
    QList<double> toolDown[2], toolUp[2];
    long toolPeakKib = 0;
    // One warm-up round, then alternate so all see the same machine load.
    for (int i = 0; i <= rounds; ++i) {
        QElapsedTimer timer;
        qint64 received = 0;
        SmbSink discard = [&received](QByteArrayView piece) { received += piece.size(); };
        timer.start();
        const SmbTransferResult down = Async::WaitFor(service.DownloadToAsync(
            host, samba->Port(), share, user, password, QString(), QStringLiteral("big.bin"), discard, {}, {}));
        const double downSeconds = Seconds(timer);
        if (!down.Success || received != FileSize) {
            std::fprintf(stderr, "download failed: %s\n", qPrintable(down.ErrorMessage.value_or(QString())));
            return 1;
        }
        timer.restart();
        const SmbTransferResult up = Async::WaitFor(service.UploadFileAsync(
            host, samba->Port(), share, user, password, QString(), QStringLiteral("up.bin"), localFile, {}, {}));
        const double upSeconds = Seconds(timer);
        if (!up.Success) {
            std::fprintf(stderr, "upload failed: %s\n", qPrintable(up.ErrorMessage.value_or(QString())));
            return 1;
        }
        if (i > 0) {
            oursDown << downSeconds;
            oursUp << upSeconds;
        }
        for (int variant = 0; variant < 2; ++variant) {
            timer.restart();
            if (!RunSmbclient(*samba, QStringLiteral("get big.bin /dev/null"), variant == 1, toolPeakKib))
                return 1;
            const double toolDownSeconds = Seconds(timer);
            timer.restart();
            if (!RunSmbclient(*samba, QStringLiteral("put %1 up2.bin").arg(localFile), variant == 1, toolPeakKib))
                return 1;
            const double toolUpSeconds = Seconds(timer);
            if (i > 0) {
                toolDown[variant] << toolDownSeconds;
                toolUp[variant] << toolUpSeconds;
            }
        }
    }
    const double mb = static_cast<double>(FileSize) / 1e6;
    const double od = mb / Median(oursDown), ou = mb / Median(oursUp);
    const double td = mb / Median(toolDown[0]), tu = mb / Median(toolUp[0]);
    const double sd = mb / Median(toolDown[1]), su = mb / Median(toolUp[1]);
    std::printf("200 MB download, Tollgard (SMB 2.1, signed):   %7.1f MB/s  median of %d\n", od, rounds);
    std::printf("200 MB download, smbclient (default: 3.1.1):   %7.1f MB/s  ratio %.2f\n", td, od / td);
    std::printf("200 MB download, smbclient (SMB 2.1, signed):  %7.1f MB/s  ratio %.2f\n", sd, od / sd);
    std::printf("200 MB upload, Tollgard (SMB 2.1, signed):     %7.1f MB/s  median of %d\n", ou, rounds);
    std::printf("200 MB upload, smbclient (default: 3.1.1):     %7.1f MB/s  ratio %.2f\n", tu, ou / tu);
    std::printf("200 MB upload, smbclient (SMB 2.1, signed):    %7.1f MB/s  ratio %.2f\n", su, ou / su);
    std::printf("target: ratio >= 1.00\n");
    std::printf("peak memory, Tollgard process: %ld KiB (%ld KiB before the transfers)\n", PeakKib(RUSAGE_SELF),
                baselineKib);
    std::printf("peak memory, smbclient:        %ld KiB\n", toolPeakKib);
    return 0;
}
