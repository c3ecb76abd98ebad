#pragma once

#include "app/platform/Preferences.h"
#include "core/export/IUbiquitousValueStore.h"

#include <memory>

namespace Tollgard::App::Platform {

// A failure to read, write or remove the cloud copy's files.
class CloudStoreError : public Core::Error {
public:
    using Core::Error::Error;
};

// The cloud key-value store over a folder: the backup blob and the revision
// text are two files, each replaced atomically (written beside and renamed),
// so a reader never sees half a file. The revision names the blob it was
// written for and is reported only once that blob is there, since a cloud
// drive may deliver the two files in either order. By default the folder is in the
// application's data location; pointing it at a folder that a cloud-drive
// client synchronises shares the copy between devices. The folder setting is
// read on every call, so a change applies at once.
class UbiquitousValueStore final : public Core::Export::IUbiquitousValueStore {
public:
    static const QString FolderKey;
    static const QString BlobFileName;
    static const QString RevisionFileName;
    static QString DefaultFolder();

    explicit UbiquitousValueStore(std::shared_ptr<Preferences> preferences);

    QString Folder() const;
    void SetFolder(const QString& folder);

    bool IsSupported() const override { return true; }
    QCoro::Task<std::optional<QByteArray>> GetAsync() override;
    QCoro::Task<> SetAsync(QByteArray data) override;
    QCoro::Task<> RemoveAsync() override;
    QCoro::Task<std::optional<QString>> GetRevisionAsync() override;
    QCoro::Task<> SetRevisionAsync(QString revision) override;

private:
    std::optional<QByteArray> ReadFile(const QString& name) const;
    void WriteFile(const QString& name, const QByteArray& content) const;
    void RemoveFile(const QString& name) const;

    std::shared_ptr<Preferences> m_preferences;
};

} // namespace Tollgard::App::Platform
