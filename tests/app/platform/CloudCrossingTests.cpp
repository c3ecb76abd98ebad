// Devices whose pushes cross: in one shared folder (no compare-and-swap), and
// through a model of a synchronising client (each device has its own copy of
// the folder; files arrive late, twice, or as conflict copies). No record is
// lost, and a deletion by a device that held the record reaches the others.
#include "tests/app/platform/CloudPeers.h"
#include "core/async/WhenAll.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>

#include <random>

using namespace Tollgard::Tests::Cloud;

namespace {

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
