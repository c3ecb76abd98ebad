#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/RemoteUpload.h"
#include "core/common/Result.h"
#include "core/common/UserText.h"
#include "core/smb/Smb2Session.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace Tollgard::Core::Smb {

// Set when the server signed the named user in as a guest (and so nothing
// was signed), whether the work then succeeded or not: the sentence says
// so, for the page to show.
using SmbNotice = std::optional<UserText>;

struct SmbListResult {
    Result<QList<SmbDirectoryEntry>> Entries;
    SmbNotice Notice;

    bool operator==(const SmbListResult&) const = default;
};

struct SmbDownloadResult {
    // The whole file.
    Result<QByteArray> Data;
    SmbNotice Notice;

    bool operator==(const SmbDownloadResult&) const = default;
};

// A streamed download or an upload: done, or why not.
struct SmbTransferResult {
    Result<> Outcome;
    SmbNotice Notice;
    // For an upload: why it did not start or finish (a refusal is a failure
    // too), what it left.
    UploadReport Upload;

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
    virtual QCoro::Task<SmbDownloadResult> DownloadAsync(SmbConnection connection, QString path, SmbProgress progress,
                                                         Async::CancellationToken token) = 0;

    // Streaming forms for files of any size: the download goes piece by piece to
    // the sink, the upload comes piece by piece from the source.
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
