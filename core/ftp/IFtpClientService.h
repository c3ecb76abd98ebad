#pragma once

#include "core/async/CancellationToken.h"
#include "core/ftp/FtpTypes.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::Ftp {

// FTP and FTPS (explicit TLS) for the file-transfer tool: probe the server's
// certificate so the user can confirm it, then list, download and upload
// with that certificate pinned. Each operation opens and closes its own
// connections. Failures (including the caller's cancellation) come back as
// results, each with the stage it met: the connection (Connect), the
// certificate (Identity), the login (Login) or the command (Command).
class IFtpClientService {
public:
    virtual ~IFtpClientService() = default;

    virtual QCoro::Task<FtpTlsProbeResult> ProbeTlsFingerprintAsync(QString host, int port,
                                                                    Async::CancellationToken token) = 0;

    virtual QCoro::Task<FtpListResult> ListDirectoryAsync(QString host, int port, FtpSecurityMode mode,
                                                          std::optional<QString> pinnedFingerprint, QString user,
                                                          QString password, QString path,
                                                          Async::CancellationToken token) = 0;

    // The whole file in memory (for text previews and small files).
    virtual QCoro::Task<FtpDownloadResult> DownloadAsync(QString host, int port, FtpSecurityMode mode,
                                                         std::optional<QString> pinnedFingerprint, QString user,
                                                         QString password, QString remotePath,
                                                         TransferProgress progress, Async::CancellationToken token) = 0;

    // Streams the file into the sink (a file opened for writing, say), so
    // memory stays bounded whatever the file's size.
    virtual QCoro::Task<Result<>> DownloadToAsync(QString host, int port, FtpSecurityMode mode,
                                                  std::optional<QString> pinnedFingerprint, QString user,
                                                  QString password, QString remotePath, QIODevice& sink,
                                                  TransferProgress progress, Async::CancellationToken token) = 0;

    // Into a local file, written beside it and put in its place only when
    // complete: a failed download leaves an existing file as it was.
    virtual QCoro::Task<Result<>> DownloadToFileAsync(QString host, int port, FtpSecurityMode mode,
                                                      std::optional<QString> pinnedFingerprint, QString user,
                                                      QString password, QString remotePath, QString localPath,
                                                      TransferProgress progress, Async::CancellationToken token) = 0;

    virtual QCoro::Task<UploadResult> UploadAsync(QString host, int port, FtpSecurityMode mode,
                                                  std::optional<QString> pinnedFingerprint, QString user,
                                                  QString password, QString remotePath, QByteArray data,
                                                  TransferProgress progress, Async::CancellationToken token) = 0;

    // Streams the source from its current position to its end as the plan
    // says: by default as a temporary file beside the path, put in its place
    // with RNFR and RNTO once complete and deleted again on a failure or a
    // cancel. The caller keeps the source open. Progress needs a source that
    // knows its size. The byte upload replaces a file at the path, the same way.
    virtual QCoro::Task<UploadResult> UploadFromAsync(QString host, int port, FtpSecurityMode mode,
                                                      std::optional<QString> pinnedFingerprint, QString user,
                                                      QString password, QString remotePath, UploadPlan plan,
                                                      QIODevice& source, TransferProgress progress,
                                                      Async::CancellationToken token) = 0;
};

} // namespace Tollgard::Core::Ftp
