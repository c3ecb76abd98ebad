#pragma once

// Devices for the cloud synchronisation tests: the real stores and sync
// service, a seal that costs nothing, and a model of a synchronising client.
#include "app/platform/UbiquitousValueStore.h"
#include "core/async/WaitFor.h"
#include "core/common/Json.h"

#include "tests/support/DeviceFixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <functional>

namespace Tollgard::Tests::Cloud {

using namespace Tollgard::Core;
using namespace Tollgard::Core::Endpoints;
using namespace Tollgard::Core::Backup;
using namespace Tollgard::Core::Sync;
using Tollgard::Core::Async::CancellationToken;
using Tollgard::Core::Async::WaitFor;

// The device's own backup service for its data, with a seal that costs
// nothing: the merge is what these tests look at, not the encryption, and
// the property test runs hundreds of rounds. The passphrase still has to
// match, as with the real seal.
class QuickSeal final : public IBackupService {
public:
    explicit QuickSeal(std::shared_ptr<IBackupService> real) : m_real(std::move(real)) {}

    QCoro::Task<QByteArray> ExportAsync(QString, Async::CancellationToken) override
    {
        throw std::logic_error("not used by the sync service");
    }
    QCoro::Task<BackupImportResult> ImportAsync(QByteArray, QString, Async::CancellationToken) override
    {
        throw std::logic_error("not used by the sync service");
    }
    QCoro::Task<> UpdateAsync(Change change, Done done) override
    {
        return m_real->UpdateAsync(std::move(change), std::move(done));
    }
    QCoro::Task<QByteArray> SealAsync(QByteArray plaintext, QString password) override
    {
        co_return Tag(password) + plaintext;
    }
    QCoro::Task<QByteArray> PassphraseCheckAsync(QString password, QByteArray salt) override
    {
        co_return Tag(password + QString::fromLatin1(salt.toHex()));
    }
    QCoro::Task<std::optional<QByteArray>> OpenAsync(QByteArray data, QString password) override
    {
        if (!data.startsWith(Tag(password))) {
            co_return std::nullopt;
        }
        co_return data.mid(Tag(password).size());
    }

private:
    static QByteArray Tag(const QString& password)
    {
        return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex() + '\n';
    }
    std::shared_ptr<IBackupService> m_real;
};

struct Peer : Device {
    // `quick`: the sync service over QuickSeal; otherwise the real one.
    Peer(const QString& folder, bool quick)
    {
        Stores.CloudStore->SetFolder(folder);
        if (quick) {
            m_quick = std::make_shared<CloudBackupSyncService>(std::make_shared<QuickSeal>(Stores.Backup),
                                                               Stores.Endpoints, Stores.CloudKey, Stores.CloudStore,
                                                               Stores.Settings, Stores.CloudBase);
        }
        WaitFor(Sync().SetPassphraseAsync(QStringLiteral("the user's passphrase")));
    }
    CloudBackupSyncService& Sync() { return m_quick ? *m_quick : *Stores.CloudSync; }
    QString OwnFolder() const { return Stores.CloudStore->Folder(); }

    QStringList Names()
    {
        QStringList names;
        for (const auto& e : WaitFor(Endpoints->GetAllAsync())) {
            names << e.DisplayName;
        }
        names.sort();
        return names;
    }
    std::optional<EndpointConfig> Named(const QString& name)
    {
        for (const auto& e : WaitFor(Endpoints->GetAllAsync())) {
            if (e.DisplayName == name) {
                return e;
            }
        }
        return std::nullopt;
    }
    void Add(const QString& name)
    {
        WaitFor(Endpoints->AddAsync(EndpointConfig::Create(EndpointType::Ssh, name, name, EndpointAuth::None())));
    }
    void Rename(const QString& from, const QString& to)
    {
        EndpointConfig endpoint = Named(from).value();
        endpoint.DisplayName = to;
        WaitFor(Endpoints->UpdateAsync(endpoint));
    }
    void Delete(const QString& name) { WaitFor(Endpoints->DeleteAsync(Named(name).value().Id)); }
    bool Push() { return WaitFor(Sync().PushAsync(CancellationToken::None())); }
    bool Pull() { return WaitFor(Sync().TryPullIfNewerAsync(CancellationToken::None())); }
    bool Restore() { return WaitFor(Sync().TryRestoreIfEmptyAsync(CancellationToken::None())); }

private:
    std::shared_ptr<CloudBackupSyncService> m_quick;
};

inline QCoro::Task<> DelayAsync(int milliseconds)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(milliseconds);
    co_await qCoro(timer).waitForTimeout();
}

// Pulls in turn until neither takes anything in (at most a few rounds).
inline void Settle(QList<Peer*> peers, const std::function<void()>& deliver = {})
{
    for (int round = 0; round < 4; ++round) {
        bool any = false;
        for (Peer* peer : peers) {
            if (deliver) {
                deliver();
            }
            any = peer->Pull() || any;
        }
        if (!any && round > 0) {
            return;
        }
    }
}

// A synchronising client between two devices' folders: it copies files from
// one to the other when told, and where the receiving folder holds a newer
// file under the name, the newer stays and the arriving one is kept beside
// it under the client's conflict name.
struct SyncClient {
    using Naming = std::function<QString(const QString& stem, const QString& suffix)>;

    // Every file of `from` that `to` does not hold as it is.
    void Deliver(const QString& from, const QString& to, const Naming& conflict) const
    {
        const QDir source(from);
        for (const QString& name : source.entryList(QDir::Files)) {
            DeliverFile(source.filePath(name), to, conflict);
        }
    }

    static void DeliverFile(const QString& path, const QString& to, const Naming& conflict)
    {
        QFile incoming(path);
        ASSERT_TRUE(incoming.open(QIODevice::ReadOnly));
        const QByteArray content = incoming.readAll();
        const QDateTime written = incoming.fileTime(QFileDevice::FileModificationTime);
        incoming.close();
        const QString name = QFileInfo(path).fileName();
        QDir().mkpath(to);
        QString target = QDir(to).filePath(name);
        if (QFile present(target); present.exists()) {
            ASSERT_TRUE(present.open(QIODevice::ReadOnly));
            if (present.readAll() == content) {
                return;
            }
            if (present.fileTime(QFileDevice::FileModificationTime) > written) {
                const auto dot = name.lastIndexOf(QLatin1Char('.'));
                const QString renamed = conflict(name.left(dot), name.mid(dot));
                // A conflict copy of a conflict copy of ...: past what a file
                // system takes, a client gives up on that file.
                if (renamed.toUtf8().size() > 240) {
                    return;
                }
                target = QDir(to).filePath(renamed);
            }
        }
        QFile::remove(target);
        QFile out(target);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.setFileTime(written, QFileDevice::FileModificationTime);
    }
};

// The conflict names of common clients.
inline const QList<std::pair<const char*, SyncClient::Naming>>& ConflictNamings()
{
    static const QList<std::pair<const char*, SyncClient::Naming>> namings = {
        {"Dropbox",
         [](const QString& stem, const QString& suffix) {
             return stem + QStringLiteral(" (Laptop's conflicted copy 2026-12-19)") + suffix;
         }},
        {"Nextcloud",
         [](const QString& stem, const QString& suffix) {
             return stem + QStringLiteral(" (conflicted copy 2026-12-19 153012)") + suffix;
         }},
        {"ownCloud", [](const QString& stem,
                        const QString& suffix) { return stem + QStringLiteral("_conflict-20261219-153012") + suffix; }},
        {"Syncthing",
         [](const QString& stem, const QString& suffix) {
             return stem + QStringLiteral(".sync-conflict-20261219-153012-ABCDEF7") + suffix;
         }},
        {"OneDrive",
         [](const QString& stem, const QString& suffix) { return stem + QStringLiteral("-LAPTOP") + suffix; }},
        {"Google Drive",
         [](const QString& stem, const QString& suffix) { return stem + QStringLiteral(" (1)") + suffix; }},
        {"Seafile",
         [](const QString& stem, const QString& suffix) {
             return stem + QStringLiteral(" (SFConflict user@example.net 2026-12-19-15-30-12)") + suffix;
         }},
    };
    return namings;
}

inline QStringList CopiesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("tollgard-backup*")}, QDir::Files, QDir::Name);
}

// Makes every file in the folder look written at `when`.
inline void Age(const QString& folder, const QDateTime& when)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(when, QFileDevice::FileModificationTime);
    }
}

} // namespace Tollgard::Tests::Cloud
