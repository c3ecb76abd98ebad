#pragma once

#include "core/smb/ISmbClientService.h"

#include <chrono>
#include <functional>
#include <memory>

namespace Tollgard::Core::Smb {

class SmbClientService final : public ISmbClientService {
public:
    // exchangeTimeout bounds the connect and every exchange of a call, so a
    // server that stops answering ends the call instead of holding it forever.
    explicit SmbClientService(std::chrono::milliseconds exchangeTimeout = Smb2Session::DefaultExchangeTimeout);

    QCoro::Task<SmbListResult> ListDirectoryAsync(SmbConnection connection, QString path,
                                                  Async::CancellationToken token) override;
    QCoro::Task<SmbTransferResult> UploadAsync(SmbConnection connection, QString path, QByteArray data,
                                               SmbProgress progress, Async::CancellationToken token) override;
    QCoro::Task<SmbDownloadResult> DownloadAsync(SmbConnection connection, QString path, SmbProgress progress,
                                                 Async::CancellationToken token) override;
    QCoro::Task<SmbTransferResult> DownloadToAsync(SmbConnection connection, QString path, SmbSink sink,
                                                   SmbProgress progress, Async::CancellationToken token) override;
    QCoro::Task<SmbTransferResult> UploadFromAsync(SmbConnection connection, QString path, UploadPlan plan,
                                                   SmbSource source, SmbProgress progress,
                                                   Async::CancellationToken token) override;
    QCoro::Task<SmbTransferResult> DownloadToFileAsync(SmbConnection connection, QString path, QString localPath,
                                                       SmbProgress progress, Async::CancellationToken token) override;
    QCoro::Task<SmbTransferResult> UploadFileAsync(SmbConnection connection, QString path, QString localPath,
                                                   SmbProgress progress, Async::CancellationToken token) override;

    // The path without leading and trailing separators.
    static QString NormalizePath(const QString& path);

    // Opens the session of one call (connect, login, tree connect).
    using SessionOpener = std::function<QCoro::Task<std::unique_ptr<Smb2Session>>()>;

private:
    QCoro::Task<SmbTransferResult> UploadInPlaceAsync(SmbConnection connection, QString path, SmbSource source,
                                                      SmbProgress progress, Async::CancellationToken token);
    // Deletes a file left by an upload over a session of its own; false when it stays.
    QCoro::Task<bool> RemoveLeftoverAsync(SmbConnection connection, QString path);
    SessionOpener Opener(SmbConnection connection, Async::CancellationToken token);
    QCoro::Task<std::unique_ptr<Smb2Session>> ConnectAsync(SmbConnection connection, Async::CancellationToken token);

    std::chrono::milliseconds m_exchangeTimeout;
};

} // namespace Tollgard::Core::Smb
