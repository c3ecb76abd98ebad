#pragma once

#include "core/async/CancellationToken.h"
#include "core/backup/BackupImportResult.h"
#include "core/backup/BackupPayload.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace Tollgard::Core::Backup {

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

    // The steps of export and import apart, for the cloud merge.
    //
    // Reads the device's data under the data lock, which every write of the
    // data stores takes too, and puts in place what `change` makes of it (if
    // anything), so that no write lands between the read and the write and
    // none is undone by a merge of older data. `done` then runs, still under
    // the lock, with the data as the stores hold it now. A store failure
    // raises after what was replaced has been put back; `done` does not run.
    using Change = std::function<std::optional<BackupPayload>(const BackupPayload& current)>;
    using Done = std::function<QCoro::Task<>(BackupPayload stored)>;
    virtual QCoro::Task<> UpdateAsync(Change change, Done done) = 0;
    // Encrypts text as a backup file is (the text is wiped afterwards), and
    // decrypts one: nothing when the password is wrong or the bytes are
    // damaged or cut short.
    virtual QCoro::Task<QByteArray> SealAsync(QByteArray plaintext, QString password) = 0;
    virtual QCoro::Task<std::optional<QByteArray>> OpenAsync(QByteArray data, QString password) = 0;
    // The HMAC-SHA-256 of a fixed text under the key the password derives
    // with the salt, as a backup's key is derived: whether a copy that does
    // not open was sealed with this password (so it is damaged) or not.
    virtual QCoro::Task<QByteArray> PassphraseCheckAsync(QString password, QByteArray salt) = 0;
};

} // namespace Tollgard::Core::Backup
