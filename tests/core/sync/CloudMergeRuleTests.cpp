// The merge rule on its own, on states that devices build by recording their
// edits and joining each other's states: the join is commutative,
// associative and idempotent, so devices that have taken in the same states
// show the same records, and a conflict is kept twice, once, with the same
// copy on every device.
#include "core/sync/CloudMerge.h"

#include <gtest/gtest.h>

#include <random>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Backup;
using namespace Tollgard::Core::Sync;
using Endpoints::EndpointAuth;
using Endpoints::EndpointConfig;
using Endpoints::EndpointType;

namespace {

const QString Other = QStringLiteral(" (other)");

// One device as the sync service drives the rule: what its stores hold, and
// what it keeps of the synchronisation.
struct Replica {
    explicit Replica(QString device) : Device(std::move(device)) {}

    // Records what changed in Data since the last sync, joins `remote`, and
    // puts what the state shows in place of Data.
    void Sync(const CloudSyncState& remote = {})
    {
        State = CloudMerge::Join(CloudMerge::Record(State, Shown, Hashes, Data, remote, Device, Counter), remote);
        const CloudView view = CloudMerge::ViewOf(State, Other, Data);
        Data = view.Payload;
        Shown = view.Shown;
        Hashes = CloudMerge::HashesOf(Data);
        Conflicts = view.Conflicts;
    }
    void Take(Replica& other)
    {
        other.Sync();
        Sync(other.State);
    }

    EndpointConfig* Named(const QString& name)
    {
        for (auto& endpoint : Data.Endpoints) {
            if (endpoint.DisplayName == name) {
                return &endpoint;
            }
        }
        return nullptr;
    }
    void Add(const QString& name)
    {
        Data.Endpoints.append(
            EndpointConfig::Create(EndpointType::Ssh, name, QStringLiteral("h"), EndpointAuth::None()));
    }
    void Rename(const QString& from, const QString& to) { Named(from)->DisplayName = to; }
    void Delete(const QString& name)
    {
        Data.Endpoints.removeIf([&](const EndpointConfig& e) { return e.DisplayName == name; });
    }
    QStringList Names() const
    {
        QStringList names;
        for (const auto& endpoint : Data.Endpoints) {
            names << endpoint.DisplayName;
        }
        names.sort();
        return names;
    }

    QString Device;
    qint64 Counter = 0;
    BackupPayload Data;
    CloudSyncState State;
    QMap<QString, QStringList> Shown;
    RecordHashes Hashes;
    QList<CloudConflict> Conflicts;
};

// Two devices that hold e1 and e2, as one state.
void Together(Replica& a, Replica& b)
{
    a.Add(QStringLiteral("e1"));
    a.Add(QStringLiteral("e2"));
    b.Take(a);
    ASSERT_EQ(b.Names(), (QStringList{"e1", "e2"}));
}

} // namespace

TEST(CloudMergeRule, AChangeOnOneSideIsTakenAndADeletionWinsOnlyOverWhatItsWriterHadSeen)
{
    struct Row {
        const char* name;
        std::function<void(Replica&, Replica&)> change;
        QStringList both;
    };
    const Row rows[] = {
        {"an edit on each side",
         [](Replica& a, Replica& b) { a.Rename("e1", "e1a"), b.Rename("e2", "e2b"); },
         {"e1a", "e2b"}},
        {"a delete against no change", [](Replica& a, Replica&) { a.Delete("e1"); }, {"e2"}},
        {"a delete against an edit it had not seen",
         [](Replica& a, Replica& b) { a.Delete("e1"), b.Rename("e1", "e1b"); },
         {"e1b", "e2"}},
        {"a delete on both sides", [](Replica& a, Replica& b) { a.Delete("e1"), b.Delete("e1"); }, {"e2"}},
        {"the same edit on both sides",
         [](Replica& a, Replica& b) { a.Rename("e1", "x"), b.Rename("e1", "x"); },
         {"e2", "x"}},
        {"new records on both sides",
         [](Replica& a, Replica& b) { a.Add("a3"), b.Add("b3"); },
         {"a3", "b3", "e1", "e2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Replica a(QStringLiteral("A"));
        Replica b(QStringLiteral("B"));
        Together(a, b);
        row.change(a, b);
        a.Sync();
        b.Sync();
        const CloudSyncState stateA = a.State;
        a.Sync(b.State);
        b.Sync(stateA);
        EXPECT_EQ(a.Names(), row.both);
        EXPECT_EQ(b.Names(), row.both);
        // Each keeps its own order; the records are the same.
        EXPECT_EQ(CloudMerge::HashesOf(a.Data), CloudMerge::HashesOf(b.Data));
    }
}

// Two devices edit one record without seeing each other's edit: both
// contents stay, once each, and every device that merges them (in any order,
// any number of times) makes the same copy under the same id.
TEST(CloudMergeRule, AConflictIsKeptTwiceOnceWithTheSameCopyEverywhere)
{
    Replica a(QStringLiteral("A"));
    Replica b(QStringLiteral("B"));
    Replica c(QStringLiteral("C"));
    Together(a, b);
    c.Take(a);
    a.Rename("e1", "A's e1");
    b.Rename("e1", "B's e1");
    a.Sync();
    b.Sync();
    const CloudSyncState stateA = a.State;
    const CloudSyncState stateB = b.State;
    a.Sync(stateB);
    b.Sync(stateA);
    c.Sync(stateB);
    c.Sync(stateA);
    c.Sync(stateB);
    for (Replica* replica : {&a, &b, &c}) {
        SCOPED_TRACE(replica->Device.toStdString());
        EXPECT_EQ(replica->Data.Endpoints.size(), 3);
        EXPECT_EQ(CloudMerge::HashesOf(replica->Data), CloudMerge::HashesOf(a.Data));
        ASSERT_EQ(replica->Conflicts.size(), 1);
    }
    const QStringList names = a.Names();
    EXPECT_TRUE(names == (QStringList{"A's e1" + Other, "B's e1", "e2"}) ||
                names == (QStringList{"A's e1", "B's e1" + Other, "e2"}))
        << names.join(QStringLiteral(", ")).toStdString();

    // An edit of the copy keeps its id; deleting it ends the conflict for
    // everyone.
    const QString copyName = a.Conflicts.front().CopyName;
    const QUuid copyId = a.Named(copyName)->Id;
    a.Named(copyName)->Url = QStringLiteral("changed");
    a.Sync();
    ASSERT_NE(a.Named(copyName), nullptr);
    EXPECT_EQ(a.Named(copyName)->Id, copyId);
    b.Sync(a.State);
    EXPECT_EQ(b.Named(copyName)->Url, QStringLiteral("changed"));
    b.Delete(copyName);
    b.Sync();
    a.Sync(b.State);
    c.Sync(a.State);
    for (Replica* replica : {&a, &b, &c}) {
        EXPECT_EQ(replica->Data.Endpoints.size(), 2);
        EXPECT_EQ(CloudMerge::HashesOf(replica->Data), CloudMerge::HashesOf(a.Data));
    }
}

// Devices that edit, delete and add at random and take each other's states
// in random orders: the join is commutative, associative and idempotent on
// every pair and triple of the states they went through, and what a state
// shows depends only on the state.
TEST(CloudMergeRule, TheJoinIsCommutativeAssociativeAndIdempotent)
{
    for (int seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(20261227 + seed);
        QList<Replica> replicas;
        for (const char* name : {"A", "B", "C", "D"}) {
            replicas.append(Replica(QString::fromLatin1(name)));
        }
        QList<CloudSyncState> states;
        int made = 0;
        for (int step = 0; step < 60; ++step) {
            Replica& replica = replicas[static_cast<qsizetype>(random() % replicas.size())];
            switch (random() % 4) {
            case 0:
                replica.Add(QStringLiteral("r%1").arg(made++));
                break;
            case 1:
                if (!replica.Data.Endpoints.isEmpty()) {
                    replica.Data.Endpoints[static_cast<qsizetype>(random() % replica.Data.Endpoints.size())].Url =
                        QStringLiteral("u%1").arg(step);
                }
                break;
            case 2:
                if (!replica.Data.Endpoints.isEmpty()) {
                    replica.Data.Endpoints.removeAt(static_cast<qsizetype>(random() % replica.Data.Endpoints.size()));
                }
                break;
            default:
                replica.Take(replicas[static_cast<qsizetype>(random() % replicas.size())]);
                break;
            }
            replica.Sync();
            states.append(replica.State);
        }
        for (int check = 0; check < 200; ++check) {
            const auto& x = states[static_cast<qsizetype>(random() % states.size())];
            const auto& y = states[static_cast<qsizetype>(random() % states.size())];
            const auto& z = states[static_cast<qsizetype>(random() % states.size())];
            ASSERT_EQ(CloudMerge::Join(x, y), CloudMerge::Join(y, x));
            ASSERT_EQ(CloudMerge::Join(CloudMerge::Join(x, y), z), CloudMerge::Join(x, CloudMerge::Join(y, z)));
            ASSERT_EQ(CloudMerge::Join(x, x), x);
            ASSERT_EQ(CloudMerge::Join(CloudMerge::Join(x, y), y), CloudMerge::Join(x, y));
            ASSERT_EQ(CloudMerge::ViewOf(CloudMerge::Join(x, y), Other, {}).Payload,
                      CloudMerge::ViewOf(CloudMerge::Join(y, x), Other, {}).Payload);
        }
    }
}

// A copy written before versions: what this device holds as it is brings
// nothing, a record it lacks comes in, one that differs is kept twice, and
// nothing of this device's is dropped for being absent there.
TEST(CloudMergeRule, APlainCopyDropsNothing)
{
    Replica a(QStringLiteral("A"));
    a.Add(QStringLiteral("same"));
    a.Add(QStringLiteral("differs"));
    a.Add(QStringLiteral("only here"));
    a.Sync();
    BackupPayload plain;
    plain.Endpoints = {*a.Named(QStringLiteral("same")), *a.Named(QStringLiteral("differs")),
                       EndpointConfig::Create(EndpointType::Ssh, QStringLiteral("only there"), QStringLiteral("h"),
                                              EndpointAuth::None())};
    plain.Endpoints[1].Url = QStringLiteral("elsewhere");
    const CloudSyncState fromPlain = CloudMerge::FromPlain(plain, QStringLiteral("plain-1"));
    a.Sync(fromPlain);
    EXPECT_EQ(a.Data.Endpoints.size(), 5);
    EXPECT_EQ(a.Conflicts.size(), 1);
    // The same copy again changes nothing.
    const BackupPayload once = a.Data;
    a.Sync(CloudMerge::FromPlain(plain, QStringLiteral("plain-1")));
    EXPECT_EQ(a.Data, once);
    // And a later edit of a record it held as this device did is one record.
    a.Named(QStringLiteral("same"))->Url = QStringLiteral("edited");
    a.Sync();
    EXPECT_EQ(a.Data.Endpoints.size(), 5);
}

// A state some other build wrote with versions that do not read as their
// kind's records, or whose dots its context does not cover, is refused.
TEST(CloudMergeRule, OnlyWellFormedStatesAreMerged)
{
    Replica a(QStringLiteral("A"));
    a.Add(QStringLiteral("e1"));
    a.Sync();
    ASSERT_TRUE(CloudMerge::IsWellFormed(a.State));
    const auto broken = [&](const std::function<void(CloudSyncState&)>& change) {
        CloudSyncState state = a.State;
        change(state);
        return CloudMerge::IsWellFormed(state);
    };
    EXPECT_FALSE(broken([](CloudSyncState& s) { s.Context.clear(); }));
    EXPECT_FALSE(broken([](CloudSyncState& s) { s.Versions.front().Content = QStringLiteral("{}"); }));
    EXPECT_FALSE(broken([](CloudSyncState& s) { s.Versions.front().Slot = QUuid::createUuid().toString(); }));
    EXPECT_FALSE(broken([](CloudSyncState& s) { s.Versions.front().Kind = QStringLiteral("script"); }));
    EXPECT_FALSE(broken([](CloudSyncState& s) { s.Versions.append(s.Versions.front()); }));
}
