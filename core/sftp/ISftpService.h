#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/RemoteUpload.h"
#include "core/common/UserText.h"
#include "core/endpoints/EndpointConfig.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace Tollgard::Core::Sftp {

struct SftpDirectoryEntry {
    QString Name;
    bool IsDirectory = false;
    int64_t Size = 0;

    bool operator==(const SftpDirectoryEntry&) const = default;
};

struct SftpUploadResult {
    bool Success = false;
    // The server's host key was not the expected one; nothing was sent.
    bool HostKeyMismatch = false;
    std::optional<QString> ErrorMessage;
    // Why it did not start or finish, and what it left on the server.
    UploadReport Upload;
    // Why it failed; None on success.
    FailureKind Kind = FailureKind::None;
    // A refusal in the application's own words, for the page.
    std::optional<UserText> Statement;

    bool operator==(const SftpUploadResult&) const = default;
};

struct SftpDownloadResult {
    bool Success = false;
    bool HostKeyMismatch = false;
    std::optional<QString> ErrorMessage;
    // The whole file, for the in-memory download only.
    std::optional<QByteArray> Data;
    // Why it failed; None on success.
    FailureKind Kind = FailureKind::None;
    // A refusal in the application's own words, for the page.
    std::optional<UserText> Statement;

    bool operator==(const SftpDownloadResult&) const = default;
};

struct SftpListResult {
    bool Success = false;
    bool HostKeyMismatch = false;
    std::optional<QString> ErrorMessage;
    // Directories first, then by name; "." left out, ".." kept. A link to a
    // folder is a folder.
    std::optional<QList<SftpDirectoryEntry>> Entries;
    // The folder listed: the path asked for, or the login's home folder as
    // an absolute path when the path asked for was empty.
    QString Path;
    // Why it failed; None on success.
    FailureKind Kind = FailureKind::None;
    // A refusal in the application's own words, for the page.
    std::optional<UserText> Statement;

    bool operator==(const SftpListResult&) const = default;
};

// Takes the fraction done; called on the transfer's pool thread.
using SftpProgress = std::function<void(double)>;

// Where to connect and how to log in. The host key must have exactly the
// expected fingerprint (unpadded Base64 of SHA-256, as the host-key probe
// reports it); no fingerprint, or an empty one, is never accepted.
struct SftpTarget {
    QString Host;
    int Port = 22;
    QString Username;
    Endpoints::AuthMethod Auth = Endpoints::AuthMethod::None;
    QUuid CredentialId;
    QString ExpectedHostKeyFingerprint;
};

// SFTP listing, upload and download for the file-transfer tool, each over a
// connection of its own that is closed again whatever the outcome. Failures
// are results; an unusable credential or target (InvalidOperationError,
// ArgumentError) and the caller's cancellation are raised.
class ISftpService {
public:
    virtual ~ISftpService() = default;

    // An empty path lists the login's home folder.
    virtual QCoro::Task<SftpListResult> ListDirectoryAsync(SftpTarget target, QString path,
                                                           Async::CancellationToken token) = 0;

    // Sends the content from its current position to its end as the plan
    // says: under a temporary name beside the path, renamed over it once
    // complete (posix-rename@openssh.com where offered). The caller keeps
    // the device open. Unlike the other operations, the caller's cancel comes
    // back as a failed result, after the temporary file was removed, so that
    // the result can say what is left.
    virtual QCoro::Task<SftpUploadResult> UploadAsync(SftpTarget target, QIODevice& content, QString remotePath,
                                                      UploadPlan plan, SftpProgress progress,
                                                      Async::CancellationToken token) = 0;

    // The whole file in memory (for text previews and small files).
    virtual QCoro::Task<SftpDownloadResult> DownloadAsync(SftpTarget target, QString remotePath, SftpProgress progress,
                                                          Async::CancellationToken token) = 0;

    // Streams the file into the sink, so memory stays bounded. Data stays empty.
    virtual QCoro::Task<SftpDownloadResult> DownloadToAsync(SftpTarget target, QString remotePath, QIODevice& sink,
                                                            SftpProgress progress, Async::CancellationToken token) = 0;
};

} // namespace Tollgard::Core::Sftp
