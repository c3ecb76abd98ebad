// Many devices that add, edit and delete records and push and pull at
// random, through the real stores and sync service, over one shared folder or
// a model of a synchronising client (files delivered late, twice, out of
// order, as conflict copies, old copies without their stamps), with one
// device out of contact for more than a hundred saves. Every saved content
// carries a marker of its own, so at the end it is plain what each device
// must hold: every content that no person replaced or deleted while seeing
// it, once, and none that a person replaced or deleted; and every device the
// same.
//
// TOLLGARD_CLOUD_SEEDS sets how many seeds each shard runs (a longer run).
#include "tests/app/platform/CloudPeers.h"
#include "core/async/WhenAll.h"
#include "tests/support/QtPrinters.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <random>

using namespace Tollgard::Tests::Cloud;

namespace {

constexpr int Shards = 12;
// Fewer under the sanitizers, which run the same code several times slower.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int SeedsPerShard = 8;
#else
constexpr int SeedsPerShard = 25;
#endif
#else
constexpr int SeedsPerShard = 25;
#endif

int SeedsEachShard()
{
    bool ok = false;
    const int seeds = qEnvironmentVariableIntValue("TOLLGARD_CLOUD_SEEDS", &ok);
    return ok && seeds > 0 ? seeds : SeedsPerShard;
}

// A record as a person sees it: its kind, id and name.
struct Seen {
    enum Kind { Endpoint, Identity, WakeOnLan } kind;
    QUuid id;
    QString name;
};

// The marker at the start of a name; a copy's name carries a suffix behind it.
QString MarkerOf(const QString& name)
{
    static const QRegularExpression marker(QStringLiteral("^(m[0-9]+)"));
    return marker.match(name).captured(1);
}

class World {
public:
    World(std::mt19937& random, int devices, bool shared) : m_random(random), m_shared(shared)
    {
        for (int i = 0; i < devices; ++i) {
            const QString folder =
                shared ? m_root.filePath(QStringLiteral("shared")) : m_root.filePath(QStringLiteral("device%1").arg(i));
            m_peers.push_back(std::make_unique<Peer>(folder, true));
            m_away.push_back(false);
        }
    }

    int Devices() const { return static_cast<int>(m_peers.size()); }
    void SetAway(int device, bool away) { m_away[static_cast<size_t>(device)] = away; }

    // One random step of device `i`. A device out of contact saves, and
    // pushes into its own folder only (over a shared folder: not at all).
    void Step(int i)
    {
        Peer& peer = *m_peers[static_cast<size_t>(i)];
        const bool away = m_away[static_cast<size_t>(i)];
        int roll = Pick(100);
        if (away) {
            roll = roll < 85 || m_shared ? roll % 46 : 46 + roll % 24;
        }
        if (roll < 18) {
            Add(peer);
        } else if (roll < 36) {
            Edit(peer);
        } else if (roll < 46) {
            Delete(peer);
        } else if (roll < 58) {
            ASSERT_TRUE(peer.Push()) << Describe(peer);
        } else if (roll < 70) {
            peer.Pull();
            ASSERT_NE(peer.Sync().LastReport().Outcome, CloudSyncOutcome::Failed) << Describe(peer);
        } else if (roll < 80) {
            SaveDuringSync(peer);
        } else if (roll < 94 && !m_shared) {
            Deliver(i);
        } else {
            DropOldCopy(i);
        }
    }

    // Everyone back in contact: pushes, full deliveries and pulls until
    // nothing changes any more.
    void Settle()
    {
        for (size_t i = 0; i < m_away.size(); ++i) {
            m_away[i] = false;
        }
        for (int round = 0; round < 8; ++round) {
            const auto before = Everything();
            for (auto& peer : m_peers) {
                ASSERT_TRUE(peer->Push()) << Describe(*peer);
            }
            DeliverAll();
            for (auto& peer : m_peers) {
                peer->Pull();
            }
            DeliverAll();
            if (round > 0 && Everything() == before) {
                return;
            }
        }
        ADD_FAILURE() << "the devices did not settle in 8 rounds";
    }

    void Check()
    {
        const auto first = Hashes(*m_peers.front());
        for (auto& peer : m_peers) {
            EXPECT_EQ(Hashes(*peer), first) << "the devices hold different records";
        }
        QMap<QString, int> held;
        for (const Seen& record : RecordsOf(*m_peers.front())) {
            ++held[MarkerOf(record.name)];
        }
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " is held " << it.value() << " times";
            EXPECT_FALSE(m_replaced.contains(it.key()))
                << it.key().toStdString() << " was replaced or deleted by a person who saw it, and is back";
        }
        for (const QString& marker : m_saved) {
            if (!m_replaced.contains(marker)) {
                EXPECT_TRUE(held.contains(marker)) << marker.toStdString() << " was lost";
            }
        }
    }

private:
    int Pick(int below) { return static_cast<int>(m_random() % static_cast<unsigned>(below)); }
    QString Fresh() { return QStringLiteral("m%1").arg(m_next++); }

    static QList<Seen> RecordsOf(Peer& peer)
    {
        QList<Seen> records;
        for (const auto& e : WaitFor(peer.Endpoints->GetAllAsync())) {
            records.append({Seen::Endpoint, e.Id, e.DisplayName});
        }
        for (const auto& c : WaitFor(peer.Credentials->GetIdentitiesAsync())) {
            records.append({Seen::Identity, c.Id, c.Name});
        }
        for (const auto& t : WaitFor(peer.WakeOnLan->GetAllAsync())) {
            records.append({Seen::WakeOnLan, t.Id, t.Name});
        }
        return records;
    }

    static RecordHashes Hashes(Peer& peer)
    {
        BackupPayload payload;
        payload.Endpoints = WaitFor(peer.Endpoints->GetAllAsync());
        payload.Identities = WaitFor(peer.Credentials->GetIdentitiesAsync());
        payload.WakeOnLanTargets = WaitFor(peer.WakeOnLan->GetAllAsync());
        return CloudMerge::HashesOf(payload);
    }

    static std::string Describe(Peer& peer)
    {
        const auto report = peer.Sync().LastReport();
        return "outcome " + std::to_string(static_cast<int>(report.Outcome)) + ": " +
               (report.Failure ? report.Failure->Message : QString()).toStdString();
    }

    QList<RecordHashes> Everything()
    {
        QList<RecordHashes> all;
        for (auto& peer : m_peers) {
            all.append(Hashes(*peer));
        }
        return all;
    }

    QCoro::Task<> AddAsync(Peer& peer, QString marker)
    {
        m_saved.insert(marker);
        switch (Pick(3)) {
        case 0:
            co_await peer.Endpoints->AddAsync(
                EndpointConfig::Create(EndpointType::Ssh, marker, QStringLiteral("h"), EndpointAuth::None()));
            break;
        case 1:
            co_await peer.Credentials->AddIdentityAsync(
                {QUuid::createUuid(), marker, QStringLiteral("user"), QStringLiteral("pw")});
            break;
        default:
            co_await peer.WakeOnLan->AddAsync(
                {QUuid::createUuid(), marker, QStringLiteral("00:11:22:33:44:55"), QStringLiteral("192.0.2.255"), 9});
            break;
        }
    }

    void Add(Peer& peer) { WaitFor(AddAsync(peer, Fresh())); }

    void Edit(Peer& peer)
    {
        const QList<Seen> records = RecordsOf(peer);
        if (records.isEmpty()) {
            return;
        }
        const Seen& record = records[Pick(static_cast<int>(records.size()))];
        const QString marker = Fresh();
        m_replaced.insert(MarkerOf(record.name));
        m_saved.insert(marker);
        switch (record.kind) {
        case Seen::Endpoint: {
            for (auto e : WaitFor(peer.Endpoints->GetAllAsync())) {
                if (e.Id == record.id) {
                    e.DisplayName = marker;
                    e.Url = QStringLiteral("h%1").arg(Pick(5));
                    WaitFor(peer.Endpoints->UpdateAsync(e));
                }
            }
            break;
        }
        case Seen::Identity:
            for (auto c : WaitFor(peer.Credentials->GetIdentitiesAsync())) {
                if (c.Id == record.id) {
                    c.Name = marker;
                    WaitFor(peer.Credentials->UpdateIdentityAsync(c));
                }
            }
            break;
        case Seen::WakeOnLan:
            for (auto t : WaitFor(peer.WakeOnLan->GetAllAsync())) {
                if (t.Id == record.id) {
                    t.Name = marker;
                    WaitFor(peer.WakeOnLan->SaveAsync(t));
                }
            }
            break;
        }
    }

    void Delete(Peer& peer)
    {
        const QList<Seen> records = RecordsOf(peer);
        if (records.isEmpty()) {
            return;
        }
        const Seen& record = records[Pick(static_cast<int>(records.size()))];
        m_replaced.insert(MarkerOf(record.name));
        switch (record.kind) {
        case Seen::Endpoint:
            WaitFor(peer.Endpoints->DeleteAsync(record.id));
            break;
        case Seen::Identity:
            WaitFor(peer.Credentials->DeleteIdentityAsync(record.id));
            break;
        case Seen::WakeOnLan:
            WaitFor(peer.WakeOnLan->DeleteAsync(record.id));
            break;
        }
    }

    // A pull or a push under way while the person saves new records, a few
    // milliseconds apart.
    void SaveDuringSync(Peer& peer)
    {
        std::vector<QCoro::Task<>> work;
        const bool pull = Pick(2) == 0;
        work.push_back([](Peer& peer, bool pull) -> QCoro::Task<> {
            if (pull) {
                co_await peer.Sync().TryPullIfNewerAsync(CancellationToken::None());
            } else {
                co_await peer.Sync().PushAsync(CancellationToken::None());
            }
        }(peer, pull));
        for (int save = Pick(3); save >= 0; --save) {
            work.push_back([](World& world, Peer& peer, int delay, QString marker) -> QCoro::Task<> {
                co_await DelayAsync(delay);
                co_await world.AddAsync(peer, marker);
            }(*this, peer, Pick(6), Fresh()));
        }
        WaitFor(Tollgard::Core::Async::WhenAll(std::move(work)));
    }

    QString FolderOf(int device) const { return m_peers[static_cast<size_t>(device)]->OwnFolder(); }

    // Keeps every version of every file seen, for late deliveries.
    void Remember(const QString& folder)
    {
        for (const QString& name : QDir(folder).entryList({QStringLiteral("tollgard-backup.*")}, QDir::Files)) {
            QFile file(QDir(folder).filePath(name));
            if (file.open(QIODevice::ReadOnly)) {
                auto& versions = m_history[name];
                const QByteArray content = file.readAll();
                if (!versions.contains(content)) {
                    versions.append(content);
                }
            }
        }
    }

    // The client carries files from one folder to another: all of them, one,
    // or an old version of one (late, or delivered again).
    void Deliver(int from)
    {
        if (m_shared || m_away[static_cast<size_t>(from)]) {
            return;
        }
        const int to = Pick(Devices());
        if (to == from || m_away[static_cast<size_t>(to)]) {
            return;
        }
        Remember(FolderOf(from));
        const auto& naming = ConflictNamings()[Pick(static_cast<int>(ConflictNamings().size()))].second;
        const QStringList names = QDir(FolderOf(from)).entryList(QDir::Files);
        if (names.isEmpty()) {
            return;
        }
        switch (Pick(3)) {
        case 0:
            SyncClient{}.Deliver(FolderOf(from), FolderOf(to), naming);
            break;
        case 1:
            SyncClient::DeliverFile(QDir(FolderOf(from)).filePath(names[Pick(static_cast<int>(names.size()))]),
                                    FolderOf(to), naming);
            break;
        default: {
            const QString name = names[Pick(static_cast<int>(names.size()))];
            const auto& versions = m_history[name];
            if (versions.isEmpty()) {
                return;
            }
            const QTemporaryDir old;
            QFile file(QDir(old.path()).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(versions[Pick(static_cast<int>(versions.size()))]);
            file.close();
            SyncClient::DeliverFile(file.fileName(), FolderOf(to), naming);
            break;
        }
        }
    }

    void DeliverAll()
    {
        if (m_shared) {
            return;
        }
        const auto& naming = ConflictNamings().front().second;
        for (int from = 0; from < Devices(); ++from) {
            for (int to = 0; to < Devices(); ++to) {
                if (from != to) {
                    SyncClient{}.Deliver(FolderOf(from), FolderOf(to), naming);
                }
            }
        }
    }

    // An old copy of some device turns up as a client's conflict copy, its
    // stamp left behind.
    void DropOldCopy(int into)
    {
        if (m_away[static_cast<size_t>(into)]) {
            return;
        }
        Remember(FolderOf(into));
        QStringList blobs;
        for (auto it = m_history.cbegin(); it != m_history.cend(); ++it) {
            if (it.key().endsWith(QLatin1String(".bin")) && !it.value().isEmpty()) {
                blobs << it.key();
            }
        }
        if (blobs.isEmpty()) {
            return;
        }
        const QString name = blobs[Pick(static_cast<int>(blobs.size()))];
        const auto& versions = m_history[name];
        QDir().mkpath(FolderOf(into));
        QFile file(QDir(FolderOf(into)).filePath(name.chopped(4) + QStringLiteral(" (old copy %1).bin").arg(m_next++)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(versions[Pick(static_cast<int>(versions.size()))]);
    }

    std::mt19937& m_random;
    bool m_shared;
    QTemporaryDir m_root;
    std::vector<std::unique_ptr<Peer>> m_peers;
    std::vector<bool> m_away;
    QMap<QString, QList<QByteArray>> m_history;
    QSet<QString> m_saved;
    QSet<QString> m_replaced;
    int m_next = 0;
};

} // namespace

class CloudProperty : public ::testing::TestWithParam<int> {};

TEST_P(CloudProperty, NoOrderingTimingOrAbsenceLosesRevivesOrMultipliesARecord)
{
    const int seeds = SeedsEachShard();
    for (int n = 0; n < seeds; ++n) {
        const int seed = GetParam() * seeds + n;
        SCOPED_TRACE(QStringLiteral("seed %1").arg(seed).toStdString());
        std::mt19937 random(static_cast<unsigned>(20261227 + seed));
        const int devices = 2 + static_cast<int>(random() % 4);
        const bool shared = random() % 3 == 0;
        World world(random, devices, shared);
        for (int step = 0; step < 60 && !HasFatalFailure(); ++step) {
            world.Step(static_cast<int>(random() % static_cast<unsigned>(devices)));
        }
        // One device out of contact for more than a hundred saves, while the
        // others go on.
        const int away = static_cast<int>(random() % static_cast<unsigned>(devices));
        world.SetAway(away, true);
        for (int step = 0; step < 280 && !HasFatalFailure(); ++step) {
            world.Step(step % 2 == 0 ? away : static_cast<int>(random() % static_cast<unsigned>(devices)));
        }
        for (int step = 0; step < 40 && !HasFatalFailure(); ++step) {
            world.Step(static_cast<int>(random() % static_cast<unsigned>(devices)));
        }
        world.Settle();
        world.Check();
        if (HasFailure()) {
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, CloudProperty, ::testing::Range(0, Shards));
