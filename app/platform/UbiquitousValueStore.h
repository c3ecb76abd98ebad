#pragma once

#include "app/platform/Preferences.h"
#include "core/sync/IUbiquitousValueStore.h"

#include <chrono>
#include <memory>

namespace Tollgard::App::Platform {

// A failure to read, write or remove the cloud copies' files.
class CloudStoreError : public Core::Error {
public:
    using Core::Error::Error;
};

// The cloud key-value store over a folder that a sync client keeps (the
// user chooses it; until then nothing is read or written). Each device writes
// two files of its own, named after its device id: the backup blob
// (`tollgard-backup.<device>.bin`, an encrypted backup as export writes it)
// and its stamp (`tollgard-backup.<device>.revision`, JSON: the stamp and the
// SHA-256 of the blob it belongs to). A blob is paired with the stamp that
// names its digest, so a stamp whose blob has not arrived yet is never
// reported with an older blob, and a client's conflict copies
// (`tollgard-backup.<device> (conflicted copy ...).bin`, `....sync-conflict-...`,
// `...-HOST.bin`, `... (1).bin`: any name that starts with `tollgard-backup`
// and ends in `.bin`) are read too and reported as stray. The blob and stamp
// of the layout before device copies (`tollgard-backup.bin`) are stray too.
// The folder setting is read on every call, so a change applies at once.
//
// The folder may be a network mount that hangs: every read and write runs on
// a pool of its own, off the calling (UI) thread, and one that takes longer
// than the time limit fails with a CloudStoreError. That pool is never waited
// for: a thread stuck on a dead mount is left behind when the process ends.
// A write puts both files beside their names first and renames them last, so
// a write cut short leaves the old copy.
class UbiquitousValueStore final : public Core::Sync::IUbiquitousValueStore {
public:
    static const QString FolderKey;
    static const QString DeviceKey;
    static const QString FilePrefix;
    static const QString BlobSuffix;
    static const QString StampSuffix;
    static constexpr std::chrono::milliseconds DefaultTimeLimit{20000};

    explicit UbiquitousValueStore(std::shared_ptr<Preferences> preferences,
                                  std::chrono::milliseconds timeLimit = DefaultTimeLimit);

    QString Folder() const;
    void SetFolder(const QString& folder);
    // The names of this device's two files.
    QString OwnBlobName() const;
    QString OwnStampName() const;

    bool IsSupported() const override { return true; }
    QString Location() const override { return Folder(); }
    void SetLocation(const QString& location) override { SetFolder(location); }
    QString DeviceId() const override;
    QCoro::Task<QList<Core::Sync::CloudCopy>> GetCopiesAsync() override;
    QCoro::Task<> SetOwnCopyAsync(QByteArray blob, Core::Sync::CloudCopyStamp stamp) override;
    QCoro::Task<> RemoveStrayCopiesAsync(QList<Core::Sync::CloudCopy> copies) override;
    QCoro::Task<> RemoveAsync() override;

private:
    std::shared_ptr<Preferences> m_preferences;
    std::chrono::milliseconds m_timeLimit;
    QString m_deviceId;
};

} // namespace Tollgard::App::Platform
