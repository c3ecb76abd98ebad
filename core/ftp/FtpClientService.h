#pragma once

#include "core/ftp/IFtpClientService.h"

#include <chrono>

namespace Tollgard::Core::Ftp {

class FtpClientService final : public IFtpClientService {
public:
    // The whole budget of one certificate probe.
    static constexpr std::chrono::milliseconds TlsProbeTimeout{10'000};

    QCoro::Task<FtpTlsProbeResult> ProbeTlsFingerprintAsync(QString host, int port,
                                                            Async::CancellationToken token) override;
    QCoro::Task<FtpListResult> ListDirectoryAsync(QString host, int port, FtpSecurityMode mode,
                                                  std::optional<QString> pinnedFingerprint, QString user,
                                                  QString password, QString path,
                                                  Async::CancellationToken token) override;
    QCoro::Task<FtpDownloadResult> DownloadAsync(QString host, int port, FtpSecurityMode mode,
                                                 std::optional<QString> pinnedFingerprint, QString user,
                                                 QString password, QString remotePath, TransferProgress progress,
                                                 Async::CancellationToken token) override;
    QCoro::Task<Result<>> DownloadToAsync(QString host, int port, FtpSecurityMode mode,
                                          std::optional<QString> pinnedFingerprint, QString user, QString password,
                                          QString remotePath, QIODevice& sink, TransferProgress progress,
                                          Async::CancellationToken token) override;
    QCoro::Task<Result<>> DownloadToFileAsync(QString host, int port, FtpSecurityMode mode,
                                              std::optional<QString> pinnedFingerprint, QString user, QString password,
                                              QString remotePath, QString localPath, TransferProgress progress,
                                              Async::CancellationToken token) override;
    QCoro::Task<UploadResult> UploadAsync(QString host, int port, FtpSecurityMode mode,
                                          std::optional<QString> pinnedFingerprint, QString user, QString password,
                                          QString remotePath, QByteArray data, TransferProgress progress,
                                          Async::CancellationToken token) override;
    QCoro::Task<UploadResult> UploadFromAsync(QString host, int port, FtpSecurityMode mode,
                                              std::optional<QString> pinnedFingerprint, QString user, QString password,
                                              QString remotePath, UploadPlan plan, QIODevice& source,
                                              TransferProgress progress, Async::CancellationToken token) override;

    // The message of a refused AUTH TLS in the probe, before the reply line.
    static QString TlsRefusedText() { return QStringLiteral("The server does not offer TLS: "); }
};

} // namespace Tollgard::Core::Ftp
