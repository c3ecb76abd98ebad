// Orderings that lost, brought back or multiplied records, each through the
// real stores, sync service and encryption: a save while a pull or a push is
// under way, a device out of contact for many saves, merges that cross, and
// an old copy that turns up without its stamp.
#include "tests/app/platform/CloudPeers.h"
#include "core/async/WhenAll.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>

using namespace Tollgard::Tests::Cloud;

namespace {

// What a person saves while the device synchronises: one record of a kind,
// and whether it is there.
struct Save {
    const char* kind;
    std::function<QCoro::Task<>(Peer&)> save;
    std::function<bool(Peer&)> kept;
};

const QList<Save>& Saves()
{
    static const QUuid identity = QUuid::createUuid();
    static const QUuid target = QUuid::createUuid();
    static const QList<Save> saves = {
        {"endpoint",
         [](Peer& peer) -> QCoro::Task<> {
             co_await peer.Endpoints->AddAsync(EndpointConfig::Create(EndpointType::Ssh, QStringLiteral("saved"),
                                                                      QStringLiteral("h"), EndpointAuth::None()));
         },
         [](Peer& peer) { return peer.Named(QStringLiteral("saved")).has_value(); }},
        {"credential",
         [](Peer& peer) -> QCoro::Task<> {
             co_await peer.Credentials->AddIdentityAsync(
                 {identity, QStringLiteral("saved"), QStringLiteral("user"), QStringLiteral("pw")});
         },
         [](Peer& peer) {
             const auto all = WaitFor(peer.Credentials->GetIdentitiesAsync());
             return std::any_of(all.begin(), all.end(), [](const auto& c) { return c.Id == identity; });
         }},
        {"pin",
         [](Peer& peer) -> QCoro::Task<> {
             const auto shared = peer.Named(QStringLiteral("e1"));
             co_await peer.HostKeys->SaveFingerprintAsync(shared->Id, QStringLiteral("SHA256:saved"));
         },
         [](Peer& peer) {
             const auto shared = peer.Named(QStringLiteral("e1"));
             return shared && WaitFor(peer.HostKeys->GetFingerprintAsync(shared->Id)) == QStringLiteral("SHA256:saved");
         }},
        {"Wake-on-LAN target",
         [](Peer& peer) -> QCoro::Task<> {
             co_await peer.WakeOnLan->AddAsync({target, QStringLiteral("saved"), QStringLiteral("00:11:22:33:44:55"),
                                                QStringLiteral("192.0.2.255"), 9});
         },
         [](Peer& peer) {
             const auto all = WaitFor(peer.WakeOnLan->GetAllAsync());
             return std::any_of(all.begin(), all.end(), [](const auto& t) { return t.Id == target; });
         }},
        {"No-IP account",
         [](Peer& peer) -> QCoro::Task<> {
             co_await peer.NoIp->SaveAsync(
                 {QStringLiteral("saved"), QStringLiteral("pw"), QStringLiteral("home.example.net"), true});
         },
         [](Peer& peer) {
             const auto account = WaitFor(peer.NoIp->GetAsync());
             return account && account->Username == QStringLiteral("saved");
         }},
    };
    return saves;
}

} // namespace

// B's window is activated (a pull) or stopped (a push), and a moment later
// B saves a record, as the editor does. The save is kept on B and reaches A,
// whether it landed before, during or after the merge.
class CloudSaveDuringSync : public ::testing::TestWithParam<int> {};

TEST_P(CloudSaveDuringSync, TheSaveIsKeptAndReachesTheOtherDevice)
{
    const int delay = GetParam();
    for (const bool pull : {true, false}) {
        for (const Save& save : Saves()) {
            SCOPED_TRACE(QStringLiteral("%1 %2 ms into a %3")
                             .arg(QLatin1String(save.kind))
                             .arg(delay)
                             .arg(pull ? QStringLiteral("pull") : QStringLiteral("push"))
                             .toStdString());
            QTemporaryDir cloud;
            Peer a(cloud.path(), false);
            Peer b(cloud.path(), false);
            a.Add(QStringLiteral("e1"));
            ASSERT_TRUE(a.Push());
            ASSERT_TRUE(b.Restore());
            // Something for B's sync to merge, so that it decrypts, merges
            // and writes while the save comes.
            a.Add(QStringLiteral("from A"));
            ASSERT_TRUE(a.Push());
            auto sync = pull ? b.Sync().TryPullIfNewerAsync(CancellationToken::None())
                             : b.Sync().PushAsync(CancellationToken::None());
            WaitFor(DelayAsync(delay));
            WaitFor(save.save(b));
            WaitFor(std::move(sync));
            EXPECT_TRUE(save.kept(b));
            EXPECT_TRUE(b.Named(QStringLiteral("from A")).has_value());
            ASSERT_TRUE(b.Push());
            a.Pull();
            EXPECT_TRUE(save.kept(a));
            EXPECT_EQ(a.Names(), b.Names());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Delays, CloudSaveDuringSync, ::testing::Values(0, 2, 5, 10, 20, 40, 80, 160, 320),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

// Three devices hold seven records; C's folder stops synchronising while C
// saves a dozen times or more (an edit, a delete, an addition, and saves of
// other records), and A and B go on. When the folders meet again, each
// device holds exactly the records that belong: no deletion undone, no edit
// held twice or lost.
TEST(CloudOutOfContact, ManySavesApartMergeAsFewDo)
{
    for (const int saves : {12, 20, 120}) {
        SCOPED_TRACE(saves);
        QTemporaryDir folders;
        Peer a(folders.filePath("a"), saves > 20);
        Peer b(folders.filePath("b"), saves > 20);
        Peer c(folders.filePath("c"), saves > 20);
        const auto& naming = ConflictNamings().front().second;
        const auto exchange = [&] {
            for (Peer* from : {&a, &b, &c}) {
                for (Peer* to : {&a, &b, &c}) {
                    if (from != to) {
                        SyncClient{}.Deliver(from->OwnFolder(), to->OwnFolder(), naming);
                    }
                }
            }
        };
        for (int i = 1; i <= 7; ++i) {
            a.Add(QStringLiteral("r%1").arg(i));
        }
        ASSERT_TRUE(a.Push());
        exchange();
        ASSERT_TRUE(b.Restore());
        ASSERT_TRUE(c.Restore());
        // C alone: an edit, a delete, an addition, then saves of its own
        // record, each pushed into C's folder only.
        c.Rename("r1", "r1 by C");
        ASSERT_TRUE(c.Push());
        c.Delete("r2");
        ASSERT_TRUE(c.Push());
        c.Add("c1");
        ASSERT_TRUE(c.Push());
        for (int i = 3; i < saves; ++i) {
            EndpointConfig own = c.Named(QStringLiteral("c1")).value();
            own.Url = QStringLiteral("save %1").arg(i);
            WaitFor(c.Endpoints->UpdateAsync(own));
            ASSERT_TRUE(c.Push());
        }
        // Meanwhile A deletes one and edits one, B deletes one and adds one,
        // and they exchange.
        a.Delete("r3");
        a.Rename("r4", "r4 by A");
        ASSERT_TRUE(a.Push());
        b.Delete("r5");
        b.Add("b1");
        ASSERT_TRUE(b.Push());
        for (Peer* from : {&a, &b}) {
            SyncClient{}.Deliver(from->OwnFolder(), (from == &a ? b : a).OwnFolder(), naming);
        }
        a.Pull();
        b.Pull();
        // The folders meet again.
        for (int round = 0; round < 3; ++round) {
            exchange();
            for (Peer* peer : {&a, &b, &c}) {
                peer->Pull();
                ASSERT_TRUE(peer->Push());
            }
        }
        const QStringList expected{"b1", "c1", "r1 by C", "r4 by A", "r6", "r7"};
        for (Peer* peer : {&a, &b, &c}) {
            EXPECT_EQ(peer->Names(), expected);
            EXPECT_EQ(peer->Named(QStringLiteral("c1"))->Url, QStringLiteral("save %1").arg(saves - 1));
        }
    }
}

// Two devices edit one record and merge each other's edit at the same
// moment, over one folder or through a client (each its own folder): each
// device holds the record twice, once, and all hold the same; with a third
// device merging both edits at the same time too.
TEST(CloudCrossingMerges, AConflictIsHeldTwiceOnEveryDevice)
{
    for (const bool client : {false, true}) {
        for (const bool third : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, %2")
                             .arg(client ? QStringLiteral("a folder each") : QStringLiteral("one folder"),
                                  third ? QStringLiteral("three devices") : QStringLiteral("two devices"))
                             .toStdString());
            QTemporaryDir folders;
            const auto folder = [&](const char* name) { return client ? folders.filePath(name) : folders.path(); };
            Peer a(folder("a"), false);
            Peer b(folder("b"), false);
            Peer c(folder("c"), false);
            QList<Peer*> peers{&a, &b, &c};
            const auto& naming = ConflictNamings().front().second;
            const auto exchange = [&] {
                for (Peer* from : peers) {
                    for (Peer* to : peers) {
                        if (client && from != to) {
                            SyncClient{}.Deliver(from->OwnFolder(), to->OwnFolder(), naming);
                        }
                    }
                }
            };
            a.Add(QStringLiteral("e1"));
            a.Add(QStringLiteral("e2"));
            ASSERT_TRUE(a.Push());
            exchange();
            ASSERT_TRUE(b.Restore());
            ASSERT_TRUE(c.Restore());
            a.Rename("e1", "A's e1");
            b.Rename("e1", "B's e1");
            std::vector<QCoro::Task<bool>> pushes;
            pushes.push_back(a.Sync().PushAsync(CancellationToken::None()));
            pushes.push_back(b.Sync().PushAsync(CancellationToken::None()));
            WaitFor(Tollgard::Core::Async::WhenAll(std::move(pushes)));
            exchange();
            // Each merges the other's edit at once (and the third both).
            std::vector<QCoro::Task<bool>> pulls;
            for (Peer* peer : peers) {
                if (peer != &c || third) {
                    pulls.push_back(peer->Sync().TryPullIfNewerAsync(CancellationToken::None()));
                }
            }
            WaitFor(Tollgard::Core::Async::WhenAll(std::move(pulls)));
            for (int round = 0; round < 3; ++round) {
                exchange();
                for (Peer* peer : peers) {
                    peer->Pull();
                    ASSERT_TRUE(peer->Push());
                }
            }
            const auto endpoints = [](Peer& peer) {
                BackupPayload held;
                held.Endpoints = WaitFor(peer.Endpoints->GetAllAsync());
                return CloudMerge::HashesOf(held);
            };
            for (Peer* peer : peers) {
                EXPECT_EQ(peer->Names().size(), 3) << peer->Names().join(QStringLiteral(", ")).toStdString();
                EXPECT_EQ(endpoints(*peer), endpoints(a));
            }
        }
    }
}

// A deletes a record and B takes the delete; then A's earlier copy turns up
// as a client's conflict copy of the blob, without its stamp. The record
// stays deleted on both, and nothing is reported as taken in.
TEST(CloudOldCopies, AnOldCopyWithoutItsStampBringsNothingBack)
{
    QTemporaryDir cloud;
    Peer a(cloud.path(), false);
    Peer b(cloud.path(), false);
    a.Add(QStringLiteral("e1"));
    a.Add(QStringLiteral("e2"));
    ASSERT_TRUE(a.Push());
    ASSERT_TRUE(b.Restore());
    const QString blob = QDir(cloud.path()).filePath(a.Stores.CloudStore->OwnBlobName());
    QFile old(blob);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray earlier = old.readAll();
    old.close();

    a.Delete("e2");
    ASSERT_TRUE(a.Push());
    ASSERT_TRUE(b.Pull());
    ASSERT_EQ(b.Names(), QStringList{"e1"});

    QFile stray(QDir(cloud.path())
                    .filePath(a.Stores.CloudStore->OwnBlobName().chopped(4) +
                              QStringLiteral(" (Laptop's conflicted copy 2026-12-19).bin")));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write(earlier);
    stray.close();
    b.Pull();
    EXPECT_EQ(b.Sync().LastReport().FromOtherDevice, 0);
    EXPECT_EQ(b.Names(), QStringList{"e1"});
    a.Pull();
    EXPECT_EQ(a.Names(), QStringList{"e1"});
    ASSERT_TRUE(b.Push());
    a.Pull();
    EXPECT_EQ(a.Names(), QStringList{"e1"});
    EXPECT_EQ(b.Names(), QStringList{"e1"});
}
