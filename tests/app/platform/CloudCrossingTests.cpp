// Devices whose pushes cross: in one shared folder (no compare-and-swap), and
// through a model of a synchronising client (each device has its own copy of
// the folder; files arrive late, twice, or as conflict copies). No record is
// lost, and a deletion by a device that held the record reaches the others.
#include "app/platform/UbiquitousValueStore.h"
#include "core/async/WaitFor.h"
#include "core/async/WhenAll.h"
#include "core/export/ExportTexts.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/QtPrinters.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Endpoints;
using namespace Tollgard::Core::Export;
using Tollgard::App::Platform::UbiquitousValueStore;
using Tollgard::Core::Async::CancellationToken;
using Tollgard::Core::Async::WaitFor;
using Tollgard::Tests::Device;

namespace {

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

// What each device changes before it pushes, and what both hold at the end.
struct Change {
    const char* name;
    std::function<void(Peer&)> onA;
    std::function<void(Peer&)> onB;
    QStringList both;
};

const QList<Change>& Changes()
{
    static const QList<Change> changes = {
        {"new records on both sides",
         [](Peer& a) { a.Add("a3"); },
         [](Peer& b) { b.Add("b3"); },
         {"a3", "b3", "e1", "e2"}},
        {"an edit on each side",
         [](Peer& a) { a.Rename("e1", "e1 by A"); },
         [](Peer& b) { b.Rename("e2", "e2 by B"); },
         {"e1 by A", "e2 by B"}},
        {"an edit against a delete",
         [](Peer& a) { a.Delete("e1"); },
         [](Peer& b) { b.Rename("e1", "e1 kept"); },
         {"e1 kept", "e2"}},
        {"a delete on one side only", [](Peer& a) { a.Delete("e2"); }, [](Peer&) {}, {"e1"}},
    };
    return changes;
}

// A and B hold e1 and e2, as their copies do.
void StartTogether(Peer& a, Peer& b)
{
    a.Add("e1");
    a.Add("e2");
    ASSERT_TRUE(a.Push());
    ASSERT_TRUE(b.Restore());
    ASSERT_EQ(b.Names(), (QStringList{"e1", "e2"}));
}

QCoro::Task<> DelayAsync(int milliseconds)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(milliseconds);
    co_await qCoro(timer).waitForTimeout();
}

// Pulls in turn until neither takes anything in (at most a few rounds).
void Settle(QList<Peer*> peers, const std::function<void()>& deliver = {})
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

} // namespace

// Two devices on one folder, B pushing a moment after A: with the real seal
// (tens of milliseconds) the short delays make the two pushes cross.
class CloudCrossedPushes : public ::testing::TestWithParam<int> {};

TEST_P(CloudCrossedPushes, NoDelayBetweenTwoPushesLosesARecord)
{
    const int delay = GetParam();
    for (const Change& change : Changes()) {
        SCOPED_TRACE(QStringLiteral("B %1 ms after A: %2").arg(delay).arg(QLatin1String(change.name)).toStdString());
        QTemporaryDir cloud;
        Peer a(cloud.path(), false);
        Peer b(cloud.path(), false);
        StartTogether(a, b);
        change.onA(a);
        change.onB(b);
        auto pushA = a.Sync().PushAsync(CancellationToken::None());
        WaitFor(DelayAsync(delay));
        auto pushB = b.Sync().PushAsync(CancellationToken::None());
        EXPECT_TRUE(WaitFor(std::move(pushA)));
        EXPECT_TRUE(WaitFor(std::move(pushB)));
        Settle({&a, &b});
        EXPECT_EQ(a.Names(), change.both);
        EXPECT_EQ(b.Names(), change.both);
        // Settled: nothing more to push or to pull.
        EXPECT_TRUE(a.Push());
        EXPECT_EQ(a.Sync().LastReport().Outcome, CloudSyncOutcome::UpToDate);
        EXPECT_FALSE(b.Pull());
    }
}

INSTANTIATE_TEST_SUITE_P(BPushesAfterA, CloudCrossedPushes, ::testing::Values(0, 50, 100, 150, 250, 1000),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

namespace {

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
                target = QDir(to).filePath(conflict(name.left(dot), name.mid(dot)));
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
const QList<std::pair<const char*, SyncClient::Naming>>& ConflictNamings()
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

QStringList CopiesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("tollgard-backup*")}, QDir::Files, QDir::Name);
}

// Makes every file in the folder look written at `when`.
void Age(const QString& folder, const QDateTime& when)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(when, QFileDevice::FileModificationTime);
    }
}

} // namespace

// Each device writes to its own copy of the folder, and a client carries the
// files over: late, twice, or as a conflict copy next to a newer file.
TEST(CloudSynchronisingClient, NoDeliveryLosesARecord)
{
    const auto& dropbox = ConflictNamings().front().second;
    struct Delivery {
        const char* name;
        // What reaches whom between the two pushes and after them.
        std::function<void(Peer& a, Peer& b)> run;
    };
    const Delivery deliveries[] = {
        {"late: B pushes before A's copy arrives",
         [&](Peer& a, Peer& b) {
             EXPECT_TRUE(a.Push());
             EXPECT_TRUE(b.Push());
             SyncClient{}.Deliver(a.OwnFolder(), b.OwnFolder(), dropbox);
             SyncClient{}.Deliver(b.OwnFolder(), a.OwnFolder(), dropbox);
         }},
        {"newer wins: A's copy arrives as a conflict copy beside a newer file",
         [&](Peer& a, Peer& b) {
             EXPECT_TRUE(a.Push());
             EXPECT_TRUE(b.Push());
             // B's folder holds A's older copy with a clock ahead: the
             // arriving one is kept as a conflict copy.
             Age(b.OwnFolder(), QDateTime::currentDateTime().addSecs(3600));
             SyncClient{}.Deliver(a.OwnFolder(), b.OwnFolder(), dropbox);
             SyncClient{}.Deliver(b.OwnFolder(), a.OwnFolder(), dropbox);
         }},
        {"twice: an old copy arrives again after the new one",
         [&](Peer& a, Peer& b) {
             const QTemporaryDir before;
             SyncClient{}.Deliver(a.OwnFolder(), before.path(), dropbox);
             EXPECT_TRUE(a.Push());
             SyncClient{}.Deliver(a.OwnFolder(), b.OwnFolder(), dropbox);
             EXPECT_TRUE(b.Push());
             // The old copy of A again, over the new one, and the new one once more.
             Age(before.path(), QDateTime::currentDateTime().addSecs(3600));
             SyncClient{}.Deliver(before.path(), b.OwnFolder(), dropbox);
             SyncClient{}.Deliver(a.OwnFolder(), b.OwnFolder(), dropbox);
             SyncClient{}.Deliver(b.OwnFolder(), a.OwnFolder(), dropbox);
         }},
    };
    for (const Delivery& delivery : deliveries) {
        for (const Change& change : Changes()) {
            SCOPED_TRACE(
                QStringLiteral("%1: %2").arg(QLatin1String(delivery.name), QLatin1String(change.name)).toStdString());
            QTemporaryDir folders;
            Peer a(folders.filePath("a"), true);
            Peer b(folders.filePath("b"), true);
            a.Add("e1");
            a.Add("e2");
            ASSERT_TRUE(a.Push());
            SyncClient{}.Deliver(a.OwnFolder(), b.OwnFolder(), dropbox);
            ASSERT_TRUE(b.Restore());
            change.onA(a);
            change.onB(b);
            delivery.run(a, b);
            Settle({&a, &b}, [&] {
                SyncClient{}.Deliver(a.OwnFolder(), b.OwnFolder(), dropbox);
                SyncClient{}.Deliver(b.OwnFolder(), a.OwnFolder(), dropbox);
            });
            EXPECT_EQ(a.Names(), change.both);
            EXPECT_EQ(b.Names(), change.both);
        }
    }
}

// A conflict copy under any common client's name is read, merged, and
// removed once what it holds is in a copy of the folder.
TEST(CloudSynchronisingClient, ConflictCopiesOfEveryCommonClientAreMergedAndRemoved)
{
    for (const auto& [client, naming] : ConflictNamings()) {
        SCOPED_TRACE(client);
        QTemporaryDir folders;
        Peer a(folders.filePath("a"), true);
        Peer b(folders.filePath("b"), true);
        a.Add("e1");
        ASSERT_TRUE(a.Push());
        const QTemporaryDir first;
        SyncClient{}.Deliver(a.OwnFolder(), first.path(), naming);
        a.Add("a2");
        ASSERT_TRUE(a.Push());
        // B's folder: A's first copy under the names, the second one only as
        // a conflict copy (B's clock is ahead).
        SyncClient{}.Deliver(first.path(), b.OwnFolder(), naming);
        Age(b.OwnFolder(), QDateTime::currentDateTime().addSecs(3600));
        SyncClient{}.Deliver(a.OwnFolder(), b.OwnFolder(), naming);
        ASSERT_EQ(CopiesIn(b.OwnFolder()).size(), 4);
        EXPECT_TRUE(WaitFor(b.Sync().HasUnappliedCloudCopyAsync()));
        ASSERT_TRUE(b.Restore());
        EXPECT_EQ(b.Names(), (QStringList{"a2", "e1"}));
        // Only the devices' own files stay: A's (first) and B's, which holds the merge.
        const auto own = [](Peer& peer) {
            return QStringList{"tollgard-backup." + peer.Stores.CloudStore->DeviceId() + ".bin",
                               "tollgard-backup." + peer.Stores.CloudStore->DeviceId() + ".revision"};
        };
        QStringList expected = own(a) + own(b);
        expected.sort();
        EXPECT_EQ(CopiesIn(b.OwnFolder()), expected);
        EXPECT_FALSE(b.Pull());
    }
}

// Three devices, each adding a record and perhaps deleting one they all
// hold, each pushing once in a random order with random delays: at the end
// every device holds every added record and none of the deleted ones.
class CloudThreeDevices : public ::testing::TestWithParam<int> {};

TEST_P(CloudThreeDevices, InAnyOrderKeepEveryRecordAndEveryDeletion)
{
    // 4 seeds of 50 runs each, apart so that each test stays short.
    std::mt19937 random(20261219 + GetParam());
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        QTemporaryDir cloud;
        Peer a(cloud.path(), true);
        Peer b(cloud.path(), true);
        Peer c(cloud.path(), true);
        QList<Peer*> peers{&a, &b, &c};
        for (const char* name : {"s0", "s1", "s2"}) {
            a.Add(name);
        }
        ASSERT_TRUE(a.Push());
        ASSERT_TRUE(b.Restore());
        ASSERT_TRUE(c.Restore());
        QStringList expected{"s0", "s1", "s2"};
        for (int i = 0; i < 3; ++i) {
            const QString own = QStringLiteral("new%1").arg(i);
            peers[i]->Add(own);
            expected << own;
            if (random() % 2 == 0) {
                const QString shared = QStringLiteral("s%1").arg(i);
                peers[i]->Delete(shared);
                expected.removeAll(shared);
            }
        }
        expected.sort();
        std::vector<int> order{0, 1, 2};
        std::shuffle(order.begin(), order.end(), random);
        std::vector<QCoro::Task<bool>> pushes;
        for (const int i : order) {
            const int delay = static_cast<int>(random() % 6);
            pushes.push_back([](Peer& peer, int delay) -> QCoro::Task<bool> {
                co_await DelayAsync(delay);
                co_return co_await peer.Sync().PushAsync(CancellationToken::None());
            }(*peers[i], delay));
        }
        for (const bool pushed : WaitFor(Async::WhenAll(std::move(pushes)))) {
            EXPECT_TRUE(pushed);
        }
        Settle(peers);
        for (Peer* peer : peers) {
            EXPECT_EQ(peer->Names(), expected);
        }
        if (HasFailure()) {
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CloudThreeDevices, ::testing::Range(0, 4));

// Another device answering "Replace the cloud copy" reaches this device at
// its next pull, and the pull reports it (the status line follows reports).
TEST(CloudSynchronisingClient, AnotherDevicesAnswerIsReportedHere)
{
    QTemporaryDir cloud;
    Peer a(cloud.path(), true);
    Peer b(cloud.path(), true);
    StartTogether(a, b);
    Peer joiner(cloud.path(), true);
    joiner.Add("j1");
    ASSERT_TRUE(WaitFor(joiner.Sync().HasUnappliedCloudCopyAsync()));
    ASSERT_TRUE(WaitFor(joiner.Sync().JoinAsync(CloudJoin::ReplaceCloudCopy)));
    int reports = 0;
    QObject::connect(&b.Sync().Notifier(), &CloudSyncNotifier::reported, [&reports] { ++reports; });
    EXPECT_TRUE(b.Pull());
    EXPECT_EQ(reports, 1);
    const CloudSyncReport report = b.Sync().LastReport();
    EXPECT_EQ(report.Outcome, CloudSyncOutcome::Imported);
    EXPECT_EQ(report.FromOtherDevice, 1);
    EXPECT_EQ(report.DeletedByOtherDevice, 2);
    EXPECT_EQ(report.KeptTwice, 0);
    EXPECT_EQ(b.Names(), QStringList{"j1"});
    EXPECT_TRUE(a.Pull());
    EXPECT_EQ(a.Names(), QStringList{"j1"});
}
