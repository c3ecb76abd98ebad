#pragma once

#include "app/platform/Preferences.h"
#include "core/export/IUbiquitousValueStore.h"

#include <chrono>
#include <memory>

namespace Tollgard::App::Platform {

// A failure to read, write or remove the cloud copy's files.
class CloudStoreError : public Core::Error {
public:
    using Core::Error::Error;
};

// The cloud key-value store over a folder that a sync client keeps (the
// user chooses it; until then nothing is read or written): the backup blob
// and the revision text are two files, each replaced atomically (written
// beside and renamed), so a reader never sees half a file. The revision names
// the blob it was written for and is reported only once that blob is there,
// since a cloud drive may deliver the two files in either order. The folder
// setting is read on every call, so a change applies at once.
//
// The folder may be a network mount that hangs: every read and write runs on
// a pool of its own, off the calling (UI) thread, and one that takes longer
// than the time limit fails with a CloudStoreError (its thread is left to
// finish, or to hang, on its own).
class UbiquitousValueStore final : public Core::Export::IUbiquitousValueStore {
public:
    static const QString FolderKey;
    static const QString BlobFileName;
    static const QString RevisionFileName;
    static constexpr std::chrono::milliseconds DefaultTimeLimit{20000};

    explicit UbiquitousValueStore(std::shared_ptr<Preferences> preferences,
                                  std::chrono::milliseconds timeLimit = DefaultTimeLimit);

    QString Folder() const;
    void SetFolder(const QString& folder);

    bool IsSupported() const override { return true; }
    QString Location() const override { return Folder(); }
    void SetLocation(const QString& location) override { SetFolder(location); }
    QCoro::Task<std::optional<QByteArray>> GetAsync() override;
    QCoro::Task<> SetAsync(QByteArray data) override;
    QCoro::Task<> RemoveAsync() override;
    QCoro::Task<std::optional<QString>> GetRevisionAsync() override;
    QCoro::Task<> SetRevisionAsync(QString revision) override;

private:
    std::shared_ptr<Preferences> m_preferences;
    std::chrono::milliseconds m_timeLimit;
};

} // namespace Tollgard::App::Platform
