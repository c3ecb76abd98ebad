#pragma once

#include "app/pages/files/RemoteEntryListModel.h"
#include "core/async/CancellationToken.h"
#include "core/common/RemoteUpload.h"
#include "core/common/Result.h"

#include <QIODevice>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace Tollgard::App::Pages::Files {

// Reports the fraction of a transfer done, from any thread.
using TransferProgressSink = std::function<void(double)>;

struct RemoteFolder {
    QList<RemoteEntry> Entries;
    // The folder listed, where the server named it (an SFTP login's home
    // folder); empty: the path asked for.
    QString Path;
};

// The folder, or the failure as the service met it.
using RemoteListing = Core::Result<RemoteFolder>;

// One operation's server: the connection form as it stood when the operation
// started, so that later edits reach only later operations. Listing rows keep
// the target of their listing, so a preview reaches the server they came from.
class RemoteTarget {
public:
    virtual ~RemoteTarget() = default;

    // The text a trust question names the server by, and the key under which
    // the page keeps the fingerprint the user confirmed.
    virtual QString ServerKey() const = 0;

    virtual QCoro::Task<RemoteListing> ListAsync(QString path, Core::Async::CancellationToken token) = 0;
    // Writes the file into the sink, in order; a sink that refuses a write
    // ends the download (a failed result).
    virtual QCoro::Task<Core::Result<>> DownloadToAsync(QString remotePath, QIODevice& sink,
                                                        TransferProgressSink progress,
                                                        Core::Async::CancellationToken token) = 0;
    // Sends the local file (open, at its start) to the remote path as the
    // plan says. A cancel comes back as a failed result that says what is left.
    virtual QCoro::Task<Core::UploadResult> UploadFromAsync(QIODevice& source, QString remotePath,
                                                            Core::UploadPlan plan, TransferProgressSink progress,
                                                            Core::Async::CancellationToken token) = 0;
};

} // namespace Tollgard::App::Pages::Files
