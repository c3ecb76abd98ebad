#pragma once

#include "core/credentials/ICredentialStore.h"
#include "core/sftp/ISftpService.h"

#include <chrono>

namespace Tollgard::Core::Sftp {

class SftpService final : public ISftpService {
public:
    static constexpr std::chrono::milliseconds ConnectTimeout{10'000};
    // A transfer, listing or login step whose server answers nothing for
    // this long is given up, as FTPS and SMB do.
    static constexpr std::chrono::milliseconds StallTimeout{30'000};

    // The store must outlive the service.
    explicit SftpService(Credentials::ICredentialStore& credentials,
                         std::chrono::milliseconds stallTimeout = StallTimeout);

    QCoro::Task<SftpListResult> ListDirectoryAsync(SftpTarget target, QString path,
                                                   Async::CancellationToken token) override;
    QCoro::Task<SftpUploadResult> UploadAsync(SftpTarget target, QIODevice& content, QString remotePath,
                                              UploadPlan plan, SftpProgress progress,
                                              Async::CancellationToken token) override;
    QCoro::Task<SftpDownloadResult> DownloadAsync(SftpTarget target, QString remotePath, SftpProgress progress,
                                                  Async::CancellationToken token) override;
    QCoro::Task<Result<>> DownloadToAsync(SftpTarget target, QString remotePath, QIODevice& sink, SftpProgress progress,
                                          Async::CancellationToken token) override;

    // The label that names this tool in credential errors.
    static QString EndpointLabel() { return QStringLiteral("SFTP tool"); }

private:
    Credentials::ICredentialStore& m_credentials;
    std::chrono::milliseconds m_stallTimeout;
};

} // namespace Tollgard::Core::Sftp
