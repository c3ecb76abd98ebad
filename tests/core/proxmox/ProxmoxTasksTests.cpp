#include "ProxmoxTestSupport.h"

#include "core/proxmox/ProxmoxTasks.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Proxmox;
using namespace Tollgard::Core::Proxmox::Testing;

namespace {

QDateTime Utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

BackupTaskSummary MapOne(const ProxmoxTaskRaw& task)
{
    const QList<BackupTaskSummary> summaries = MapBackupTasks(ProxmoxTasksResponse{QList<ProxmoxTaskRaw>{task}});
    return summaries.value(0);
}

} // namespace

TEST(MapBackupTasksTest, ProxmoxVeTaskList)
{
    const QList<BackupTaskSummary> tasks = MapBackupTasks(ReadFixture<ProxmoxTasksResponse>("pve-tasks.json"));
    ASSERT_EQ(tasks.size(), 3);

    EXPECT_EQ(tasks[0],
              (BackupTaskSummary{QStringLiteral("UPID:pve1:0012A3B4:0ABCDEF0:65532A80:vzdump:100:root@pam:"),
                                 QStringLiteral("100"), QStringLiteral("vzdump"), QStringLiteral("root@pam"),
                                 BackupTaskState::Ok, Utc("2023-11-14T22:19:44Z"), Utc("2023-11-14T22:23:47Z")}));
    EXPECT_EQ(tasks[1].State, BackupTaskState::Failed);
    EXPECT_EQ(tasks[1].Type, QStringLiteral("qmstart"));
    // Still running: no status, no end; the empty id falls back to the UPID,
    // whose object field is empty too.
    EXPECT_EQ(tasks[2].State, BackupTaskState::Running);
    EXPECT_FALSE(tasks[2].EndedAt.has_value());
    EXPECT_FALSE(tasks[2].Target.has_value());
    EXPECT_EQ(tasks[2].User, QStringLiteral("root@pam!backup"));
}

TEST(MapBackupTasksTest, BackupServerTaskListTakesTypeAndObjectFromItsUpid)
{
    const QList<BackupTaskSummary> tasks = MapBackupTasks(ReadFixture<ProxmoxTasksResponse>("pbs-tasks.json"));
    ASSERT_EQ(tasks.size(), 3);
    EXPECT_EQ(tasks[0].Type, QStringLiteral("backup"));
    EXPECT_EQ(tasks[0].Target, QStringLiteral("store1:vm/100"));
    EXPECT_EQ(tasks[0].User, QStringLiteral("backup@pbs!pve1"));
    EXPECT_EQ(tasks[0].State, BackupTaskState::Ok);
    EXPECT_EQ(tasks[0].StartedAt, Utc("2023-11-14T22:13:20Z"));
    EXPECT_EQ(tasks[1].Type, QStringLiteral("garbage_collection"));
    EXPECT_EQ(tasks[1].Target, QStringLiteral("store1"));
    EXPECT_EQ(tasks[1].State, BackupTaskState::Failed); // "WARNINGS: 2" is not the success word
    EXPECT_EQ(tasks[2].Type, QStringLiteral("verificationjob"));
    EXPECT_EQ(tasks[2].Target, QStringLiteral("store1:v-c2e3f4a5-6b7c"));
    EXPECT_EQ(tasks[2].State, BackupTaskState::Running);
}

TEST(MapBackupTasksTest, MissingOrEmptyFieldsFallBackToTheUpid)
{
    struct Case {
        ProxmoxTaskRaw Task;
        std::optional<QString> Target;
        std::optional<QString> Type;
        std::optional<QString> User;
    };
    const QString upid = QStringLiteral("UPID:n:00000001:00000002:00000003:qmigrate:105:alice@pve:");
    const Case cases[] = {
        {{upid, QStringLiteral("7"), QStringLiteral("vzdump"), QStringLiteral("bob@pam")},
         QStringLiteral("7"),
         QStringLiteral("vzdump"),
         QStringLiteral("bob@pam")},
        {{upid}, QStringLiteral("105"), QStringLiteral("qmigrate"), QStringLiteral("alice@pve")},
        {{upid, QString(), QString(), QString()},
         QStringLiteral("105"),
         QStringLiteral("qmigrate"),
         QStringLiteral("alice@pve")},
        {{QStringLiteral("UPID:n:1:2:3:vzdump")}, std::nullopt, QStringLiteral("vzdump"), std::nullopt},
        {{QStringLiteral("UPID:n:1:2:3:vzdump::root@pam")},
         std::nullopt,
         QStringLiteral("vzdump"),
         QStringLiteral("root@pam")},
        {{QStringLiteral("not a upid")}, std::nullopt, std::nullopt, std::nullopt},
        {{QString()}, std::nullopt, std::nullopt, std::nullopt},
        // Backup Server layout; a broken escape stays as written.
        {{QStringLiteral("UPID:pbs:1:2:3:4:prune:a\\x3z-b:root@pam:")},
         QStringLiteral("a\\x3z/b"),
         QStringLiteral("prune"),
         QStringLiteral("root@pam")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Task.Upid.toStdString());
        const BackupTaskSummary summary = MapOne(test.Task);
        EXPECT_EQ(summary.Id, test.Task.Upid);
        EXPECT_EQ(summary.Target, test.Target);
        EXPECT_EQ(summary.Type, test.Type);
        EXPECT_EQ(summary.User, test.User);
    }
}

TEST(MapBackupTasksTest, StateFollowsTheStatusWordExactly)
{
    struct Case {
        std::optional<QString> Status;
        BackupTaskState State;
    };
    const Case cases[] = {
        {std::nullopt, BackupTaskState::Running},
        {QStringLiteral("OK"), BackupTaskState::Ok},
        {QStringLiteral("ok"), BackupTaskState::Failed},
        {QStringLiteral(""), BackupTaskState::Failed},
        {QStringLiteral("unexpected status"), BackupTaskState::Failed},
    };
    for (const Case& test : cases) {
        ProxmoxTaskRaw task{QStringLiteral("UPID:n")};
        task.Status = test.Status;
        task.EndTime = 1700000000; // an end time alone does not end the task
        EXPECT_EQ(MapOne(task).State, test.State) << test.Status.value_or(QStringLiteral("(absent)")).toStdString();
    }
}

TEST(MapBackupTasksTest, TimesAreUtcSecondsSinceTheEpoch)
{
    ProxmoxTaskRaw task{QStringLiteral("UPID:n")};
    EXPECT_EQ(MapOne(task).StartedAt, Utc("1970-01-01T00:00:00Z"));
    EXPECT_EQ(MapOne(task).StartedAt.timeSpec(), Qt::UTC);
    EXPECT_FALSE(MapOne(task).EndedAt.has_value());
    task.Status = QStringLiteral("OK");
    task.StartTime = 1700000000;
    EXPECT_EQ(MapOne(task).StartedAt, Utc("2023-11-14T22:13:20Z"));
    EXPECT_FALSE(MapOne(task).EndedAt.has_value());
    task.StartTime = MaxUnixSeconds;
    EXPECT_EQ(MapOne(task).StartedAt, Utc("9999-12-31T23:59:59Z"));
    // The reader refuses such times; a hand-made record fails the mapping.
    task.StartTime = MaxUnixSeconds + 1;
    EXPECT_THROW(MapOne(task), FormatError);
    task.StartTime = 0;
    task.EndTime = std::numeric_limits<int64_t>::min();
    EXPECT_THROW(MapOne(task), FormatError);
}

TEST(MapBackupTasksTest, ReplyWithoutEntriesMapsToAnEmptyList)
{
    EXPECT_TRUE(MapBackupTasks(Read<ProxmoxTasksResponse>(R"({})")).isEmpty());
    EXPECT_TRUE(MapBackupTasks(Read<ProxmoxTasksResponse>(R"({"data":[]})")).isEmpty());
}

TEST(JoinTaskLogTest, JoinsLinesWithLineFeeds)
{
    EXPECT_EQ(JoinTaskLog(ReadFixture<ProxmoxTaskLogResponse>("pve-task-log.json")),
              QStringLiteral("INFO: starting new backup job: vzdump 100 --mode snapshot --storage pbs-store1\n"
                             "INFO: Starting Backup of VM 100 (qemu)\n"
                             "INFO: Finished Backup of VM 100 (00:04:03)\n"
                             "TASK OK"));
    EXPECT_EQ(JoinTaskLog(Read<ProxmoxTaskLogResponse>(R"({"data":[{"t":"A"},{"n":2},{"t":"C"}]})")),
              QStringLiteral("A\n\nC"));
    EXPECT_EQ(JoinTaskLog(Read<ProxmoxTaskLogResponse>(R"({})")), QString());
    EXPECT_EQ(JoinTaskLog(Read<ProxmoxTaskLogResponse>(R"({"data":[]})")), QString());
}
