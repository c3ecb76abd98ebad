// Two devices, two stores, one shared folder, through the real services: no
// ordering of their edits, pushes and pulls loses a record, and each step's
// report says what happened.
#include "tests/app/platform/CloudPeers.h"
#include "core/sync/CloudMerge.h"
#include "core/sync/SyncTexts.h"
#include "tests/support/QtPrinters.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Endpoints;
using namespace Tollgard::Core::Sync;
using Tollgard::Core::Async::WaitFor;
using Tollgard::Tests::Device;

namespace {

// A device on the real seal, with the No-IP account and the credentials in
// what it shows.
struct Peer : Tollgard::Tests::Cloud::Peer {
    explicit Peer(const QString& folder) : Tollgard::Tests::Cloud::Peer(folder, false) {}

    // Changes the No-IP account as its page does: the whole account is saved.
    void SetNoIp(const std::function<void(DynDns::NoIpCredentials&)>& change)
    {
        DynDns::NoIpCredentials account = WaitFor(NoIp->GetAsync()).value_or(DynDns::NoIpCredentials{});
        change(account);
        WaitFor(NoIp->SaveAsync(account));
    }
    // The endpoints' names, then the identities and the No-IP account with
    // their secrets, so that a lost edit of any of them shows.
    QStringList State()
    {
        QStringList state = Names();
        for (const auto& identity : WaitFor(Credentials->GetIdentitiesAsync())) {
            state << QStringLiteral("credential %1: %2/%3").arg(identity.Name, identity.Username, identity.Password);
        }
        if (const auto account = WaitFor(NoIp->GetAsync())) {
            state << QStringLiteral("No-IP %1/%2@%3").arg(account->Username, account->Password, account->Hostname);
        }
        return state;
    }
};

class CloudMergeTest : public ::testing::Test {
protected:
    // Both devices hold e1 and e2, as the cloud copy does.
    void SetUp() override
    {
        m_a.Add(QStringLiteral("e1"));
        m_a.Add(QStringLiteral("e2"));
        ASSERT_TRUE(m_a.Push());
        ASSERT_TRUE(WaitFor(m_b.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None())));
        ASSERT_EQ(m_b.Names(), (QStringList{"e1", "e2"}));
    }

    QString Folder() const { return m_cloud.filePath(QStringLiteral("cloud")); }

    QTemporaryDir m_cloud;
    Peer m_a{Folder()};
    Peer m_b{Folder()};
};

// Both devices hold the same No-IP account, as the cloud copy does.
void ShareNoIp(Peer& a, Peer& b)
{
    a.SetNoIp([](auto& account) { account = {"user", "pw", "home.example.net", true}; });
    EXPECT_TRUE(a.Push());
    EXPECT_TRUE(b.Pull());
}

} // namespace

TEST(CloudMergeOrderings, NoOrderingOfTwoDevicesLosesARecord)
{
    const QString other = SyncTexts::ConflictCopySuffix();
    struct Row {
        const char* name;
        // What each device does.
        std::function<void(Peer& a, Peer& b)> steps;
        // What both hold at the end: one of these. Which of two changes that
        // did not see each other keeps the record's id is the same on every
        // device, but not known beforehand (it goes by the devices' ids).
        QList<QStringList> both;
        // The outcome of the last step that took something in, and how many
        // records it kept twice.
        CloudSyncOutcome last;
        int keptTwice = 0;
    };
    const Row rows[] = {
        {"edits on both sides, A pushes first",
         [](Peer& a, Peer& b) {
             a.Rename("e1", "e1 by A");
             b.Rename("e2", "e2 by B");
             EXPECT_TRUE(a.Push());
             EXPECT_TRUE(b.Push());
             EXPECT_EQ(b.Sync().LastReport().Outcome, CloudSyncOutcome::Merged);
             EXPECT_EQ(b.Sync().LastReport().FromOtherDevice, 1);
             EXPECT_TRUE(a.Pull());
         },
         {{"e1 by A", "e2 by B"}},
         CloudSyncOutcome::Imported},
        {"edits on both sides, B pushes first",
         [](Peer& a, Peer& b) {
             a.Rename("e1", "e1 by A");
             b.Rename("e2", "e2 by B");
             EXPECT_TRUE(b.Push());
             EXPECT_TRUE(a.Push());
             EXPECT_EQ(a.Sync().LastReport().Outcome, CloudSyncOutcome::Merged);
             EXPECT_TRUE(b.Pull());
         },
         {{"e1 by A", "e2 by B"}},
         CloudSyncOutcome::Imported},
        {"the same record edited on both sides",
         [](Peer& a, Peer& b) {
             a.Rename("e1", "A's e1");
             b.Rename("e1", "B's e1");
             EXPECT_TRUE(a.Push());
             EXPECT_TRUE(b.Push());
             EXPECT_EQ(b.Sync().LastReport().Outcome, CloudSyncOutcome::Merged);
             EXPECT_EQ(b.Sync().LastReport().KeptTwice, 1);
             EXPECT_TRUE(a.Pull());
         },
         {{"A's e1" + other, "B's e1", "e2"}, {"A's e1", "B's e1" + other, "e2"}},
         CloudSyncOutcome::Merged,
         1},
        {"an edit against a delete",
         [](Peer& a, Peer& b) {
             a.Delete("e1");
             b.Rename("e1", "e1 kept");
             EXPECT_TRUE(a.Push());
             EXPECT_TRUE(b.Push());
             EXPECT_TRUE(a.Pull());
         },
         {{"e1 kept", "e2"}},
         CloudSyncOutcome::Imported},
        {"a delete against no change",
         [](Peer& a, Peer& b) {
             a.Delete("e2");
             EXPECT_TRUE(a.Push());
             EXPECT_TRUE(b.Pull());
             EXPECT_EQ(b.Sync().LastReport().DeletedByOtherDevice, 1);
         },
         {{"e1"}},
         CloudSyncOutcome::Imported},
        {"a pull while local edits are unpushed",
         [](Peer& a, Peer& b) {
             b.Add("b3");
             a.Add("a3");
             EXPECT_TRUE(a.Push());
             EXPECT_TRUE(b.Pull());
             EXPECT_EQ(b.Sync().LastReport().Outcome, CloudSyncOutcome::Merged);
             EXPECT_EQ(b.Sync().LastReport().FromOtherDevice, 1);
             EXPECT_TRUE(a.Pull());
         },
         {{"a3", "b3", "e1", "e2"}},
         CloudSyncOutcome::Imported},
        {"the No-IP account, a different field edited on each side",
         [](Peer& a, Peer& b) {
             ShareNoIp(a, b);
             a.SetNoIp([](auto& account) { account.Password = "pw by A"; });
             b.SetNoIp([](auto& account) { account.Hostname = "b.example.net"; });
             EXPECT_TRUE(a.Push());
             EXPECT_TRUE(b.Push());
             EXPECT_EQ(b.Sync().LastReport().Outcome, CloudSyncOutcome::Merged);
             EXPECT_EQ(b.Sync().LastReport().KeptTwice, 0);
             EXPECT_TRUE(a.Pull());
         },
         {{"e1", "e2", "No-IP user/pw by A@b.example.net"}},
         CloudSyncOutcome::Imported},
        {"the No-IP account, the same field edited on both sides",
         [](Peer& a, Peer& b) {
             ShareNoIp(a, b);
             a.SetNoIp([](auto& account) { account.Password = "pw by A"; });
             b.SetNoIp([](auto& account) {
                 account.Password = "pw by B";
                 account.Enabled = false;
             });
             EXPECT_TRUE(a.Push());
             EXPECT_TRUE(b.Push());
             EXPECT_EQ(b.Sync().LastReport().Outcome, CloudSyncOutcome::Merged);
             EXPECT_EQ(b.Sync().LastReport().NoIpAccountCopy,
                       "No-IP account home.example.net" + SyncTexts::ConflictCopySuffix());
             EXPECT_TRUE(a.Pull());
             EXPECT_FALSE(WaitFor(a.NoIp->GetAsync())->Enabled);
         },
         {{"e1", "e2", "credential No-IP account home.example.net" + other + ": user/pw by A",
           "No-IP user/pw by B@home.example.net"},
          {"e1", "e2", "credential No-IP account home.example.net" + other + ": user/pw by B",
           "No-IP user/pw by A@home.example.net"}},
         CloudSyncOutcome::Merged,
         1},
        {"a No-IP account set up on both devices before either pushed it",
         [](Peer& a, Peer& b) {
             a.SetNoIp([](auto& account) { account = {"user a", "pw a", "a.example.net", true}; });
             b.SetNoIp([](auto& account) { account = {"user b", "pw b", "b.example.net", true}; });
             EXPECT_TRUE(a.Push());
             EXPECT_TRUE(b.Push());
             EXPECT_TRUE(a.Pull());
         },
         {{"e1", "e2", "credential No-IP account a.example.net" + other + ": user a/pw a",
           "No-IP user b/pw b@b.example.net"},
          {"e1", "e2", "credential No-IP account b.example.net" + other + ": user b/pw b",
           "No-IP user a/pw a@a.example.net"}},
         CloudSyncOutcome::Merged,
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir cloud;
        Peer a(cloud.path());
        Peer b(cloud.path());
        a.Add(QStringLiteral("e1"));
        a.Add(QStringLiteral("e2"));
        ASSERT_TRUE(a.Push());
        ASSERT_TRUE(WaitFor(b.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None())));
        row.steps(a, b);
        EXPECT_TRUE(row.both.contains(a.State())) << a.State().join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(a.State(), b.State());
        const CloudSyncReport& last =
            a.Sync().LastReport().Outcome == row.last ? a.Sync().LastReport() : b.Sync().LastReport();
        EXPECT_EQ(last.Outcome, row.last);
        EXPECT_EQ(last.KeptTwice, row.keptTwice);
        // Settled: neither has anything more to push, nor to pull.
        EXPECT_TRUE(a.Push());
        EXPECT_EQ(a.Sync().LastReport().Outcome, CloudSyncOutcome::UpToDate);
        EXPECT_FALSE(b.Pull());
    }
}

// A pin goes with its endpoint: merged in from the other device, it arrives.
TEST_F(CloudMergeTest, PinsTravelWithTheirEndpoint)
{
    m_b.Add(QStringLiteral("b3"));
    WaitFor(m_b.HostKeys->SaveFingerprintAsync(m_b.Named(QStringLiteral("b3"))->Id, QStringLiteral("PIN-B3")));
    m_a.Add(QStringLiteral("a3"));
    ASSERT_TRUE(m_a.Push());
    ASSERT_TRUE(m_b.Push());
    ASSERT_TRUE(m_a.Pull());
    EXPECT_EQ(WaitFor(m_a.HostKeys->GetFingerprintAsync(m_a.Named(QStringLiteral("b3"))->Id)),
              QStringLiteral("PIN-B3"));
}

// Joining a cloud copy that this device never applied, in the three ways.
TEST_F(CloudMergeTest, JoiningOffersThreeAnswers)
{
    struct Row {
        CloudJoin how;
        QStringList joiner;
        QStringList cloudAfter;
    };
    const Row rows[] = {
        {CloudJoin::UseCloudCopy, {"e1", "e2"}, {"e1", "e2"}},
        {CloudJoin::Merge, {"c1", "e1", "e2"}, {"c1", "e1", "e2"}},
        {CloudJoin::ReplaceCloudCopy, {"c1"}, {"c1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.how));
        Peer joiner(Folder());
        joiner.Add(QStringLiteral("c1"));
        ASSERT_TRUE(WaitFor(joiner.Sync().HasUnappliedCloudCopyAsync()));
        EXPECT_TRUE(WaitFor(joiner.Sync().JoinAsync(row.how)));
        EXPECT_EQ(joiner.Names(), row.joiner);
        // What the cloud holds now reaches a third device.
        Peer reader(Folder());
        ASSERT_TRUE(WaitFor(reader.Sync().TryRestoreIfEmptyAsync(Tollgard::Core::Async::CancellationToken::None())));
        EXPECT_EQ(reader.Names(), row.cloudAfter);
        // Put the cloud copy back for the next row.
        ASSERT_TRUE(WaitFor(m_a.Sync().JoinAsync(CloudJoin::ReplaceCloudCopy)));
    }
}
