#pragma once

#include "core/async/CancellationToken.h"
#include "core/export/BackupImportResult.h"
#include "core/export/BackupPayload.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tollgard::Core::Export {

// An encrypted backup opened: its content, or the failed result that says why not.
struct OpenedBackup {
    BackupImportResult Result;
    std::optional<BackupPayload> Payload;
};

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

    // The steps of export and import apart, for the cloud merge: the device's
    // data as a backup holds it; a backup opened and checked whole; content
    // sealed with a password; and content put in place of the device's data
    // (raising, after putting back what it replaced, when a store fails).
    virtual QCoro::Task<BackupPayload> CollectAsync() = 0;
    virtual QCoro::Task<OpenedBackup> OpenAsync(QByteArray data, QString password) = 0;
    virtual QCoro::Task<QByteArray> SealAsync(BackupPayload payload, QString password) = 0;
    virtual QCoro::Task<> ApplyAsync(BackupPayload payload) = 0;
};

} // namespace Tollgard::Core::Export
