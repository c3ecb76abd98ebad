#include "app/platform/UbiquitousValueStore.h"

#include "core/async/EventLatch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <mutex>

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

// Threads that may hang on a dead mount stay apart from every other pool.
QThreadPool& FolderPool()
{
    static QThreadPool pool;
    static std::once_flag once;
    std::call_once(once, [] { pool.setMaxThreadCount(4); });
    return pool;
}

std::optional<QByteArray> ReadFile(const QString& folder, const QString& name)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw CloudStoreError(Core::FailureKind::Failed,
                              QStringLiteral("Could not read %1: %2").arg(file.fileName(), file.errorString()));
    }
    return file.readAll();
}

void WriteFile(const QString& folder, const QString& name, const QByteArray& content)
{
    if (!QDir().mkpath(folder)) {
        throw CloudStoreError(Core::FailureKind::Failed, QStringLiteral("Could not create the folder %1").arg(folder));
    }
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly)) {
        throw CloudStoreError(Core::FailureKind::Failed,
                              QStringLiteral("Could not write %1: %2").arg(file.fileName(), file.errorString()));
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(content);
    if (!file.commit()) {
        throw CloudStoreError(Core::FailureKind::Failed,
                              QStringLiteral("Could not write %1: %2").arg(file.fileName(), file.errorString()));
    }
}

void RemoveFile(const QString& folder, const QString& name)
{
    QFile file(QDir(folder).filePath(name));
    if (file.exists() && !file.remove()) {
        throw CloudStoreError(Core::FailureKind::Failed,
                              QStringLiteral("Could not remove %1: %2").arg(file.fileName(), file.errorString()));
    }
}

// Runs the folder work on the folder pool and waits at most `limit` for it.
// A late finish lands in the shared state, which nobody reads any more.
template<typename T>
QCoro::Task<T> RunBoundedAsync(std::function<T()> work, std::chrono::milliseconds limit, QString folder)
{
    struct State {
        Core::Async::EventLatch Latch;
        std::optional<T> Value;
        std::exception_ptr Error;
    };
    auto state = std::make_shared<State>();
    FolderPool().start([state, work = std::move(work)] {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        // Handed over on the waiting thread, where the latch lives.
        QMetaObject::invokeMethod(
            state->Latch.Context(),
            [state, value = std::move(value), error]() mutable {
                state->Value = std::move(value);
                state->Error = error;
                state->Latch.Fire(1);
            },
            Qt::QueuedConnection);
    });
    Core::Async::CancellationTokenSource deadline(limit);
    const int code = co_await state->Latch.WaitAsync(deadline.Token());
    if (code == Core::Async::EventLatch::Canceled) {
        throw CloudStoreError(Core::FailureKind::TimedOut,
                              QStringLiteral("The folder %1 did not answer within %2 seconds")
                                  .arg(folder)
                                  .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
    }
    if (state->Error) {
        std::rethrow_exception(state->Error);
    }
    co_return std::move(*state->Value);
}

} // namespace

UbiquitousValueStore::UbiquitousValueStore(std::shared_ptr<Preferences> preferences,
                                           std::chrono::milliseconds timeLimit)
    : m_preferences(std::move(preferences)), m_timeLimit(timeLimit)
{
}

QString UbiquitousValueStore::Folder() const { return m_preferences->GetString(FolderKey, {}); }

void UbiquitousValueStore::SetFolder(const QString& folder) { m_preferences->SetString(FolderKey, folder); }

namespace {

QString RequireFolder(const QString& folder)
{
    if (folder.isEmpty()) {
        throw CloudStoreError(Core::FailureKind::Failed,
                              QStringLiteral("No folder for cloud synchronisation has been chosen"));
    }
    return folder;
}

} // namespace

QCoro::Task<std::optional<QByteArray>> UbiquitousValueStore::GetAsync()
{
    const QString folder = RequireFolder(Folder());
    co_return co_await RunBoundedAsync<std::optional<QByteArray>>([folder] { return ReadFile(folder, BlobFileName); },
                                                                  m_timeLimit, folder);
}

QCoro::Task<> UbiquitousValueStore::SetAsync(QByteArray data)
{
    const QString folder = RequireFolder(Folder());
    co_await RunBoundedAsync<bool>(
        [folder, data] {
            WriteFile(folder, BlobFileName, data);
            return true;
        },
        m_timeLimit, folder);
}

QCoro::Task<> UbiquitousValueStore::RemoveAsync()
{
    const QString folder = RequireFolder(Folder());
    co_await RunBoundedAsync<bool>(
        [folder] {
            RemoveFile(folder, BlobFileName);
            RemoveFile(folder, RevisionFileName);
            return true;
        },
        m_timeLimit, folder);
}

QCoro::Task<std::optional<QString>> UbiquitousValueStore::GetRevisionAsync()
{
    const QString folder = RequireFolder(Folder());
    co_return co_await RunBoundedAsync<std::optional<QString>>(
        [folder]() -> std::optional<QString> {
            const auto content = ReadFile(folder, RevisionFileName);
            if (!content) {
                return std::nullopt;
            }
            const auto lineBreak = content->lastIndexOf('\n');
            if (lineBreak < 0) {
                return QString::fromUtf8(*content);
            }
            const QByteArray digest = content->mid(lineBreak + 1);
            if (!digest.isEmpty()) {
                const auto blob = ReadFile(folder, BlobFileName);
                if (!blob || BlobDigest(*blob) != digest) {
                    // The blob of this revision is still on its way.
                    return std::nullopt;
                }
            }
            return QString::fromUtf8(content->left(lineBreak));
        },
        m_timeLimit, folder);
}

QCoro::Task<> UbiquitousValueStore::SetRevisionAsync(QString revision)
{
    const QString folder = RequireFolder(Folder());
    co_await RunBoundedAsync<bool>(
        [folder, revision] {
            // Always a line break, so a revision text that has one of its own reads back whole.
            QByteArray content = revision.toUtf8() + '\n';
            if (const auto blob = ReadFile(folder, BlobFileName)) {
                content += BlobDigest(*blob);
            }
            WriteFile(folder, RevisionFileName, content);
            return true;
        },
        m_timeLimit, folder);
}

} // namespace Tollgard::App::Platform
