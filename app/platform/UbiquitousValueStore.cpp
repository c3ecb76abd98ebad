#include "app/platform/UbiquitousValueStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace Tollgard::App::Platform {

const QString UbiquitousValueStore::FolderKey = QStringLiteral("CloudSync/Folder");
const QString UbiquitousValueStore::BlobFileName = QStringLiteral("tollgard-backup.bin");
const QString UbiquitousValueStore::RevisionFileName = QStringLiteral("tollgard-backup.revision");

namespace {

// The revision file holds the revision, a line break and the SHA-256 (hex) of
// the blob it was written for (nothing when there was none). A cloud-drive
// client copies the two files one by one and in any order; a revision whose
// blob has not arrived yet must not be announced, or a device would import
// the old blob under the new revision and then never import the new one.
QByteArray BlobDigest(const QByteArray& blob)
{
    return QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toHex();
}

} // namespace

QString UbiquitousValueStore::DefaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("CloudSync"));
}

UbiquitousValueStore::UbiquitousValueStore(std::shared_ptr<Preferences> preferences)
    : m_preferences(std::move(preferences))
{
}

QString UbiquitousValueStore::Folder() const
{
    const QString folder = m_preferences->GetString(FolderKey, {});
    return folder.isEmpty() ? DefaultFolder() : folder;
}

void UbiquitousValueStore::SetFolder(const QString& folder) { m_preferences->SetString(FolderKey, folder); }

std::optional<QByteArray> UbiquitousValueStore::ReadFile(const QString& name) const
{
    QFile file(QDir(Folder()).filePath(name));
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw CloudStoreError(QStringLiteral("Could not read %1: %2").arg(file.fileName(), file.errorString()));
    }
    return file.readAll();
}

void UbiquitousValueStore::WriteFile(const QString& name, const QByteArray& content) const
{
    const QString folder = Folder();
    if (!QDir().mkpath(folder)) {
        throw CloudStoreError(QStringLiteral("Could not create the folder %1").arg(folder));
    }
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly)) {
        throw CloudStoreError(QStringLiteral("Could not write %1: %2").arg(file.fileName(), file.errorString()));
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(content);
    if (!file.commit()) {
        throw CloudStoreError(QStringLiteral("Could not write %1: %2").arg(file.fileName(), file.errorString()));
    }
}

void UbiquitousValueStore::RemoveFile(const QString& name) const
{
    QFile file(QDir(Folder()).filePath(name));
    if (file.exists() && !file.remove()) {
        throw CloudStoreError(QStringLiteral("Could not remove %1: %2").arg(file.fileName(), file.errorString()));
    }
}

QCoro::Task<std::optional<QByteArray>> UbiquitousValueStore::GetAsync() { co_return ReadFile(BlobFileName); }

QCoro::Task<> UbiquitousValueStore::SetAsync(QByteArray data)
{
    WriteFile(BlobFileName, data);
    co_return;
}

QCoro::Task<> UbiquitousValueStore::RemoveAsync()
{
    RemoveFile(BlobFileName);
    RemoveFile(RevisionFileName);
    co_return;
}

QCoro::Task<std::optional<QString>> UbiquitousValueStore::GetRevisionAsync()
{
    const auto content = ReadFile(RevisionFileName);
    if (!content) {
        co_return std::nullopt;
    }
    const auto lineBreak = content->lastIndexOf('\n');
    if (lineBreak < 0) {
        co_return QString::fromUtf8(*content);
    }
    const QByteArray digest = content->mid(lineBreak + 1);
    if (!digest.isEmpty()) {
        const auto blob = ReadFile(BlobFileName);
        if (!blob || BlobDigest(*blob) != digest) {
            // The blob of this revision is still on its way.
            co_return std::nullopt;
        }
    }
    co_return QString::fromUtf8(content->left(lineBreak));
}

QCoro::Task<> UbiquitousValueStore::SetRevisionAsync(QString revision)
{
    // Always a line break, so a revision text that has one of its own reads back whole.
    QByteArray content = revision.toUtf8() + '\n';
    if (const auto blob = ReadFile(BlobFileName)) {
        content += BlobDigest(*blob);
    }
    WriteFile(RevisionFileName, content);
    co_return;
}

} // namespace Tollgard::App::Platform
