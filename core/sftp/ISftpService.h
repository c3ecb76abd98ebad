#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/RemoteUpload.h"
#include "core/common/Result.h"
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

// What an upload did or why not, and what it left on the server. Another
// host key than the expected one is IdentityChanged at the Identity stage,
// with nothing sent; so for every operation.
using SftpUploadResult = UploadResult;

// The whole file, for the in-memory download only.
using SftpDownloadResult = Result<QByteArray>;

struct SftpListing {
    // Directories first, then by name; "." left out, ".." kept. A link to a
    // folder is a folder.
    QList<SftpDirectoryEntry> Entries;
    // The folder listed: the path asked for, or the login's home folder as
    // an absolute path when the path asked for was empty.
    QString Path;

    bool operator==(const SftpListing&) const = default;
};

using SftpListResult = Result<SftpListing>;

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

    // Streams the file into the sink, so memory stays bounded.
    virtual QCoro::Task<Result<>> DownloadToAsync(SftpTarget target, QString remotePath, QIODevice& sink,
                                                  SftpProgress progress, Async::CancellationToken token) = 0;
};

} // namespace Tollgard::Core::Sftp
