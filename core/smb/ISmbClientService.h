#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/RemoteUpload.h"
#include "core/common/UserText.h"
#include "core/smb/Smb2Session.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::Smb {

struct SmbListResult {
    bool Success = false;
    std::optional<QString> ErrorMessage;
    std::optional<QList<SmbDirectoryEntry>> Entries;
    // Set when the server signed the named user in as a guest (and so
    // nothing was signed): the sentence says so, for the page to show.
    std::optional<UserText> Notice;
    // Why it failed; None on success.
    FailureKind Kind = FailureKind::None;
    // A refusal in the application's own words, for the page.
    std::optional<UserText> Statement;

    bool operator==(const SmbListResult&) const = default;
};

struct SmbTransferResult {
    bool Success = false;
    std::optional<QString> ErrorMessage;
    std::optional<QByteArray> Data;
    // As in SmbListResult.
    std::optional<UserText> Notice;
    // For an upload: why it did not start or finish, what it left.
    UploadReport Upload;
    // Why it failed; None on success.
    FailureKind Kind = FailureKind::None;
    // A refusal in the application's own words, for the page.
    std::optional<UserText> Statement;

    bool operator==(const SmbTransferResult&) const = default;
};

// Where a call goes and how it logs in: one share of one server. An empty
// user (and password) asks for an anonymous session.
struct SmbConnection {
    QString Host;
    int Port = 445;
    QString Share;
    QString User;
    QString Password;
    QString Domain;

    bool operator==(const SmbConnection&) const = default;
};

// Lists, downloads and uploads files of an SMB share. Every call opens its own
// connection and session and tears it down before it returns; failures of the
// connection, the protocol, a time-out or a cancellation come back as results.
class ISmbClientService {
public:
    virtual ~ISmbClientService() = default;

    virtual QCoro::Task<SmbListResult> ListDirectoryAsync(SmbConnection connection, QString path,
                                                          Async::CancellationToken token) = 0;
    virtual QCoro::Task<SmbTransferResult> UploadAsync(SmbConnection connection, QString path, QByteArray data,
                                                       SmbProgress progress, Async::CancellationToken token) = 0;
    virtual QCoro::Task<SmbTransferResult> DownloadAsync(SmbConnection connection, QString path, SmbProgress progress,
                                                         Async::CancellationToken token) = 0;

    // Streaming forms for files of any size: the download goes piece by piece to
    // the sink, the upload comes piece by piece from the source; `Data` stays absent.
    virtual QCoro::Task<SmbTransferResult> DownloadToAsync(SmbConnection connection, QString path, SmbSink sink,
                                                           SmbProgress progress, Async::CancellationToken token) = 0;
    // The upload goes as the plan says: by default under a temporary name
    // beside the path, renamed over it with ReplaceIfExists once complete, and
    // removed again on a failure or a cancel.
    virtual QCoro::Task<SmbTransferResult> UploadFromAsync(SmbConnection connection, QString path, UploadPlan plan,
                                                           SmbSource source, SmbProgress progress,
                                                           Async::CancellationToken token) = 0;
    // A local file as the sink or source. A failed download leaves an existing
    // local file as it was. The byte and file uploads replace a file at the
    // path, through a temporary name.
    virtual QCoro::Task<SmbTransferResult> DownloadToFileAsync(SmbConnection connection, QString path,
                                                               QString localPath, SmbProgress progress,
                                                               Async::CancellationToken token) = 0;
    virtual QCoro::Task<SmbTransferResult> UploadFileAsync(SmbConnection connection, QString path, QString localPath,
                                                           SmbProgress progress, Async::CancellationToken token) = 0;
};

} // namespace Tollgard::Core::Smb
