#pragma once

#include "core/async/CancellationToken.h"
#include "core/export/BackupImportResult.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

namespace Tollgard::Core::Export {

// Turns the device's data into an encrypted backup and replaces the device's
// data with the content of one. The token is accepted and not observed: a
// started export or import always runs to its end.
class IBackupService {
public:
    virtual ~IBackupService() = default;

    virtual QCoro::Task<QByteArray> ExportAsync(QString password, Async::CancellationToken token) = 0;
    // A wrong password, a damaged file or content that is not a backup give a
    // failed result and change nothing. A store failure while applying raises,
    // after what was already replaced has been put back.
    virtual QCoro::Task<BackupImportResult> ImportAsync(QByteArray data, QString password,
                                                        Async::CancellationToken token) = 0;
};

} // namespace Tollgard::Core::Export
