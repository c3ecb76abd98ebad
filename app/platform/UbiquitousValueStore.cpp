#include "app/platform/UbiquitousValueStore.h"

#include "core/async/EventLatch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThreadPool>
#include <QUuid>

#include <exception>
#include <functional>

namespace Tollgard::App::Platform {

const QString UbiquitousValueStore::FolderKey = QStringLiteral("CloudSync/Folder");
const QString UbiquitousValueStore::DeviceKey = QStringLiteral("CloudSync/Device");
const QString UbiquitousValueStore::FilePrefix = QStringLiteral("tollgard-backup");
const QString UbiquitousValueStore::BlobSuffix = QStringLiteral(".bin");
const QString UbiquitousValueStore::StampSuffix = QStringLiteral(".revision");

namespace {

// What a stamp file holds: the stamp and the digest of its blob.
struct StampFile {
    QString Device;
    qint64 Sequence = 0;
    QMap<QString, qint64> Seen;
    QString Digest;
    QByteArray KeySalt;
    QByteArray KeyCheck;
};

auto JsonFields(Core::Json::Tag<StampFile>)
{
    using S = StampFile;
    return std::tuple{Core::Json::Required("Device", &S::Device),   Core::Json::Required("Sequence", &S::Sequence),
                      Core::Json::Required("Seen", &S::Seen),       Core::Json::Required("Digest", &S::Digest),
                      Core::Json::Optional("KeySalt", &S::KeySalt), Core::Json::Optional("KeyCheck", &S::KeyCheck)};
}

QString BlobDigest(const QByteArray& blob)
{
    return QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toHex());
}

// Threads that may hang on a dead mount stay apart from every other pool. It
// is made once and never destroyed: destroying a pool waits for its threads,
// and one stuck in a read of a dead mount would hold the process at exit.
QThreadPool& FolderPool()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(4);
        return made;
    }();
    return *pool;
}

std::optional<QByteArray> ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw CloudStoreError(Core::FailureKind::Failed,
                              QStringLiteral("Could not read %1: %2").arg(file.fileName(), file.errorString()),
                              Core::UserText::Reason("cloud.readFailed", {file.fileName(), file.errorString()}));
    }
    return file.readAll();
}

void RemoveFile(const QString& path)
{
    QFile file(path);
    if (file.exists() && !file.remove()) {
        throw CloudStoreError(Core::FailureKind::Failed,
                              QStringLiteral("Could not remove %1: %2").arg(file.fileName(), file.errorString()),
                              Core::UserText::Reason("cloud.removeFailed", {file.fileName(), file.errorString()}));
    }
}

// Qt's words for the error stand verbatim in the reason.
CloudStoreError WriteFailed(const QSaveFile& file)
{
    return CloudStoreError(Core::FailureKind::Failed,
                           QStringLiteral("Could not write %1: %2").arg(file.fileName(), file.errorString()),
                           Core::UserText::Reason("cloud.writeFailed", {file.fileName(), file.errorString()}));
}

void Open(QSaveFile& file, const QByteArray& content)
{
    if (!file.open(QIODevice::WriteOnly)) {
        throw WriteFailed(file);
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(content) != content.size()) {
        throw WriteFailed(file);
    }
}

void Commit(QSaveFile& file)
{
    if (!file.commit()) {
        throw WriteFailed(file);
    }
}

// Where the folder work hands its outcome over: an object of the thread that
// waits (the UI thread), made once and never destroyed, like the pool, so a
// late finish always has somewhere to land.
QObject* FolderReceiver()
{
    static QObject* const receiver = new QObject;
    return receiver;
}

// Runs the folder work on the folder pool and waits at most `limit` for it.
// A late finish finds nobody waiting and is dropped.
template<typename T>
QCoro::Task<T> RunBoundedAsync(std::function<T()> work, std::chrono::milliseconds limit, QString folder)
{
    struct State {
        Core::Async::EventLatch Latch;
        std::optional<T> Value;
        std::exception_ptr Error;
    };
    auto state = std::make_shared<State>();
    // The folder thread holds the state only weakly: what it hands over may be
    // destroyed on that thread (Qt drops its hold on a queued call after
    // posting it, and that can be the last one), and the state's latch belongs
    // to the waiting thread.
    FolderPool().start([weak = std::weak_ptr<State>(state), receiver = FolderReceiver(), work = std::move(work)] {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            receiver,
            [weak, value = std::move(value), error]() mutable {
                if (const auto state = weak.lock()) {
                    state->Value = std::move(value);
                    state->Error = error;
                    state->Latch.Fire(1);
                }
            },
            Qt::QueuedConnection);
    });
    Core::Async::CancellationTokenSource deadline(limit);
    const int code = co_await state->Latch.WaitAsync(deadline.Token());
    if (code == Core::Async::EventLatch::Canceled) {
        const QString seconds = QString::number(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
        throw CloudStoreError(Core::FailureKind::TimedOut,
                              QStringLiteral("The folder %1 did not answer within %2 seconds").arg(folder, seconds),
                              Core::UserText::Reason("cloud.folderSilent", {folder, seconds}));
    }
    if (state->Error) {
        std::rethrow_exception(state->Error);
    }
    co_return std::move(*state->Value);
}

// The device whose own file this is (`tollgard-backup.<device><suffix>`),
// or nothing for any other name.
QString DeviceOf(const QString& name, const QString& suffix)
{
    static const QRegularExpression own(QStringLiteral("^tollgard-backup\\.([0-9a-f]{20})(\\.bin|\\.revision)$"));
    const auto match = own.match(name);
    return match.hasMatch() && match.captured(2) == suffix ? match.captured(1) : QString();
}

QString RequireFolder(const QString& folder)
{
    if (folder.isEmpty()) {
        throw CloudStoreError(Core::FailureKind::Failed,
                              QStringLiteral("No folder for cloud synchronisation has been chosen"),
                              Core::UserText::Reason("cloud.noFolderChosen"));
    }
    return folder;
}

// The device's name: a random id kept in its settings, mixed with the
// machine's id, so that a home folder copied to another machine does not
// write the first machine's copy.
QString MakeDeviceId(Preferences& preferences)
{
    QString stored = preferences.GetString(UbiquitousValueStore::DeviceKey, {});
    if (stored.isEmpty()) {
        stored = QUuid::createUuid().toString(QUuid::Id128);
        try {
            preferences.SetString(UbiquitousValueStore::DeviceKey, stored);
        } catch (const PreferencesError&) {
            // Kept for this run only: the next run writes a copy of its own,
            // which the others merge like any device's.
        }
    }
    QByteArray machine;
    if (QFile file(QStringLiteral("/etc/machine-id")); file.open(QIODevice::ReadOnly)) {
        machine = file.readAll().trimmed();
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(machine + '/' + stored.toUtf8(), QCryptographicHash::Sha256).toHex().left(20));
}

} // namespace

UbiquitousValueStore::UbiquitousValueStore(std::shared_ptr<Preferences> preferences,
                                           std::chrono::milliseconds timeLimit)
    : m_preferences(std::move(preferences)), m_timeLimit(timeLimit), m_deviceId(MakeDeviceId(*m_preferences))
{
}

QString UbiquitousValueStore::Folder() const { return m_preferences->GetString(FolderKey, {}); }

void UbiquitousValueStore::SetFolder(const QString& folder) { m_preferences->SetString(FolderKey, folder); }

QString UbiquitousValueStore::DeviceId() const { return m_deviceId; }

QString UbiquitousValueStore::OwnBlobName() const { return FilePrefix + QLatin1Char('.') + m_deviceId + BlobSuffix; }

QString UbiquitousValueStore::OwnStampName() const { return FilePrefix + QLatin1Char('.') + m_deviceId + StampSuffix; }

QCoro::Task<QList<Core::Sync::CloudCopy>> UbiquitousValueStore::GetCopiesAsync()
{
    const QString folder = RequireFolder(Folder());
    co_return co_await RunBoundedAsync<QList<Core::Sync::CloudCopy>>(
        [folder, me = m_deviceId]() {
            QList<Core::Sync::CloudCopy> copies;
            const QDir dir(folder);
            if (const QFileInfo info(folder); info.exists() && !info.isDir()) {
                throw CloudStoreError(Core::FailureKind::Failed, QStringLiteral("%1 is not a folder").arg(folder),
                                      Core::UserText::Reason("cloud.notAFolder", {folder}));
            }
            if (!dir.exists()) {
                // Not made yet: the first write makes it.
                return copies;
            }
            // Hidden files are a client's downloads in progress; the atomic
            // writes' own temporary files end in something else than the suffixes.
            const QStringList stamps =
                dir.entryList({FilePrefix + QLatin1Char('*') + StampSuffix}, QDir::Files | QDir::System, QDir::Name);
            struct Stamp {
                QString Name;
                StampFile File;
            };
            QList<Stamp> read;
            for (const QString& name : stamps) {
                const auto content = ReadFile(dir.filePath(name));
                if (!content) {
                    continue;
                }
                try {
                    read.append({name, Core::Json::FromJsonText<StampFile>(*content)});
                } catch (const Core::Error&) {
                    // The layout before device copies, or a file cut short:
                    // its blob is reported without a stamp.
                }
            }
            const QStringList blobs =
                dir.entryList({FilePrefix + QLatin1Char('*') + BlobSuffix}, QDir::Files | QDir::System, QDir::Name);
            for (const QString& name : blobs) {
                auto blob = ReadFile(dir.filePath(name));
                if (!blob) {
                    continue;
                }
                Core::Sync::CloudCopy copy;
                copy.Name = name;
                copy.Blob = std::move(*blob);
                const QString digest = BlobDigest(copy.Blob);
                const QString base = name.chopped(BlobSuffix.size());
                // The stamp under the same name first, else any that names this blob.
                const Stamp* paired = nullptr;
                for (const Stamp& stamp : read) {
                    if (stamp.File.Digest == digest && (!paired || stamp.Name == base + StampSuffix)) {
                        paired = &stamp;
                    }
                }
                const auto stampOf = [](const StampFile& file) {
                    return Core::Sync::CloudCopyStamp{file.Device, file.Sequence, file.Seen, file.KeySalt,
                                                      file.KeyCheck};
                };
                if (paired) {
                    copy.StampName = paired->Name;
                    copy.Stamp = stampOf(paired->File);
                }
                for (const Stamp& stamp : read) {
                    if (stamp.Name == base + StampSuffix) {
                        copy.NamedStamp = stampOf(stamp.File);
                    }
                }
                // A device's own file whose stamp is on its way is not stray;
                // the single file of the old layout is.
                const QString device = DeviceOf(name, BlobSuffix);
                copy.Stray = device.isEmpty() || (copy.Stamp && copy.Stamp->Device != device);
                copy.Own = !copy.Stray && device == me;
                copies.append(std::move(copy));
            }
            return copies;
        },
        m_timeLimit, folder);
}

QCoro::Task<> UbiquitousValueStore::SetOwnCopyAsync(QByteArray blob, Core::Sync::CloudCopyStamp stamp)
{
    const QString folder = RequireFolder(Folder());
    const QString blobPath = QDir(folder).filePath(OwnBlobName());
    const QString stampPath = QDir(folder).filePath(OwnStampName());
    co_await RunBoundedAsync<bool>(
        [folder, blobPath, stampPath, blob, stamp] {
            if (!QDir().mkpath(folder)) {
                throw CloudStoreError(Core::FailureKind::Failed,
                                      QStringLiteral("Could not create the folder %1").arg(folder),
                                      Core::UserText::Reason("cloud.folderNotCreated", {folder}));
            }
            const StampFile content{stamp.Device,     stamp.Sequence, stamp.Seen,
                                    BlobDigest(blob), stamp.KeySalt,  stamp.KeyCheck};
            // Both written beside their names, then renamed one right after
            // the other: a write cut short (a hung mount, the end of the
            // process) leaves the old pair, and a reader in between pairs
            // the new blob with no stamp, which it waits for.
            QSaveFile blobFile(blobPath);
            QSaveFile stampFile(stampPath);
            Open(blobFile, blob);
            Open(stampFile, Core::Json::ToJsonText(content));
            Commit(blobFile);
            Commit(stampFile);
            return true;
        },
        m_timeLimit, folder);
}

QCoro::Task<> UbiquitousValueStore::RemoveStrayCopiesAsync(QList<Core::Sync::CloudCopy> copies)
{
    const QString folder = RequireFolder(Folder());
    QStringList names;
    for (const auto& copy : copies) {
        if (!copy.Stray) {
            continue;
        }
        names << copy.Name;
        // A stamp under a device's own name belongs to that device's blob.
        if (!copy.StampName.isEmpty() && DeviceOf(copy.StampName, StampSuffix).isEmpty()) {
            names << copy.StampName;
        }
    }
    if (names.isEmpty()) {
        co_return;
    }
    co_await RunBoundedAsync<bool>(
        [folder, names] {
            for (const QString& name : names) {
                RemoveFile(QDir(folder).filePath(name));
            }
            return true;
        },
        m_timeLimit, folder);
}

QCoro::Task<> UbiquitousValueStore::RemoveAsync()
{
    const QString folder = RequireFolder(Folder());
    const QString blobPath = QDir(folder).filePath(OwnBlobName());
    const QString stampPath = QDir(folder).filePath(OwnStampName());
    co_await RunBoundedAsync<bool>(
        [blobPath, stampPath] {
            // The blob first: a stamp without its blob is never reported.
            RemoveFile(blobPath);
            RemoveFile(stampPath);
            return true;
        },
        m_timeLimit, folder);
}

} // namespace Tollgard::App::Platform
