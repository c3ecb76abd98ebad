#include "app/controls/DisplayFormat.h"
#include "app/pages/parts/rows/HostRows.h"
#include "app/pages/parts/rows/ProxmoxRows.h"
#include "tests/support/QtPrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

using namespace Tollgard;
using namespace App::Pages::ProxmoxRows;
using App::Controls::DisplayFormat::BytesAdaptive;
using App::Pages::HostRows::MissingValueText;
using App::Theme::Tone;
using Core::Proxmox::BackupTaskState;
using Core::Proxmox::BackupTaskSummary;
using Core::Proxmox::ProxmoxGuestDetail;
using Core::Proxmox::ProxmoxGuestType;

namespace {

constexpr int64_t GiB = 1LL << 30;

BackupTaskSummary Task(std::optional<QString> target, std::optional<QString> user,
                       BackupTaskState state = BackupTaskState::Ok)
{
    BackupTaskSummary task;
    task.Id = QStringLiteral("UPID:pve:1:2:3:vzdump:105:root@pam:");
    task.Type = QStringLiteral("vzdump");
    task.Target = std::move(target);
    task.User = std::move(user);
    task.State = state;
    task.StartedAt = QDateTime(QDate(2026, 3, 1), QTime(12, 30), Qt::UTC);
    return task;
}

QString LocalStart()
{
    return QLocale().toString(Task({}, {}).StartedAt.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// The bar's fill is used over total, kept within 0 to 1, and 0 for a
// capacity that is not above 0; the text shows both sizes as they are.
TEST(ProxmoxRowsTest, StorageFractionAndText)
{
    const struct {
        const char* name;
        int64_t used, total;
        double fraction;
    } cases[] = {{"half", GiB, 2 * GiB, 0.5},    {"empty", 0, 0, 0},
                 {"over", 3 * GiB, 2 * GiB, 1},  {"negative used", -5, GiB, 0},
                 {"negative total", 5, -GiB, 0}, {"full", GiB, GiB, 1}};
    for (const auto& c : cases) {
        const auto row = StorageRowViewModel::From(QStringLiteral("local"), c.used, c.total);
        EXPECT_DOUBLE_EQ(row.Fraction, c.fraction) << c.name;
        EXPECT_EQ(row.UsageText, BytesAdaptive(c.used) + QStringLiteral(" / ") + BytesAdaptive(c.total)) << c.name;
    }
    EXPECT_EQ(StorageRowViewModel::From(Core::Esxi::EsxiDatastoreSummary{QStringLiteral("ds1"), 1, 4}).Fraction, 0.25);
}

TEST(ProxmoxRowsTest, GuestRowsByKindAndState)
{
    const auto vm =
        GuestRowViewModel::From(ProxmoxGuestDetail{100, QStringLiteral("web"), true, ProxmoxGuestType::Qemu});
    EXPECT_EQ(vm.IdText, QStringLiteral("VM 100"));
    EXPECT_EQ(vm.Icon, QStringLiteral("computer"));
    EXPECT_EQ(vm.StatusText, QStringLiteral("Running"));
    EXPECT_EQ(vm.StatusTone, Tone::Success);
    // Any kind but a virtual machine is a container.
    const auto other =
        GuestRowViewModel::From(ProxmoxGuestDetail{7, QStringLiteral("dns"), false, static_cast<ProxmoxGuestType>(5)});
    EXPECT_EQ(other.IdText, QStringLiteral("CT 7"));
    EXPECT_EQ(other.Icon, QStringLiteral("server"));
    EXPECT_EQ(other.StatusText, QStringLiteral("Stopped"));
    EXPECT_EQ(other.StatusTone, Tone::Neutral);

    // A list that names an id twice keeps the first guest of that id.
    const auto byId = IndexGuests({{101, QStringLiteral("first"), true, ProxmoxGuestType::Qemu},
                                   {101, QStringLiteral("second"), false, ProxmoxGuestType::Lxc}});
    EXPECT_EQ(byId.value(101).Name, QStringLiteral("first"));
}

// The health word shows as the server sent it, in any case; only its tone
// is the page's: the two passed-check words in any case are healthy; a
// missing health is no data and "unknown" no verdict (neutral); a failed
// check, or any other word, empty included, is a danger, in the same tone the
// disk's own page shows.
TEST(ProxmoxRowsTest, DiskHealthAndModel)
{
    const struct {
        std::optional<QString> health;
        QString text;
        Tone tone;
    } cases[] = {{QStringLiteral("PASSED"), QStringLiteral("PASSED"), Tone::Success},
                 {QStringLiteral("Ok"), QStringLiteral("Ok"), Tone::Success},
                 {QStringLiteral("passed"), QStringLiteral("passed"), Tone::Success},
                 {std::nullopt, MissingValueText, Tone::Neutral},
                 {QString(), QString(), Tone::Danger},
                 {QStringLiteral("FAILED"), QStringLiteral("FAILED"), Tone::Danger},
                 {QStringLiteral("UNKNOWN"), QStringLiteral("UNKNOWN"), Tone::Neutral},
                 {QStringLiteral("PREFAIL"), QStringLiteral("PREFAIL"), Tone::Danger}};
    for (const auto& c : cases) {
        Core::Proxmox::ProxmoxDiskSummary disk;
        disk.Health = c.health;
        const auto row = DiskRowViewModel::From(disk);
        EXPECT_EQ(row.HealthText, c.text) << c.health.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(row.HealthTone, c.tone) << c.health.value_or(QStringLiteral("<none>")).toStdString();
    }
    Core::Proxmox::ProxmoxDiskSummary disk;
    disk.SizeBytes = 4'000'000'000'000;
    EXPECT_EQ(DiskRowViewModel::From(disk).ModelText, QStringLiteral("Unknown model"));
    EXPECT_EQ(DiskRowViewModel::From(disk).SizeText, BytesAdaptive(disk.SizeBytes));
    disk.Model = QString();
    EXPECT_EQ(DiskRowViewModel::From(disk).ModelText, QString());
}

TEST(ProxmoxRowsTest, TaskTargetParsing)
{
    const struct {
        const char* text;
        std::optional<int32_t> id;
    } cases[] = {{"105", 105},
                 {" +105 ", 105},
                 {"\t-3\n", -3},
                 {"2147483647", 2147483647},
                 {"-2147483648", std::numeric_limits<int32_t>::min()},
                 {"2147483648", std::nullopt},
                 {"99999999999999999999", std::nullopt},
                 {"", std::nullopt},
                 {"+", std::nullopt},
                 {"10 5", std::nullopt},
                 {"store1", std::nullopt},
                 {"\u0661\u0660", std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(ParseTaskTarget(QString::fromUtf8(c.text)), c.id) << c.text;
    }
}

// The meta line: the guest's label for a known guest id, else the target
// as sent; the local start time; the user when there is one.
TEST(ProxmoxRowsTest, TaskMetaLinesAndStates)
{
    const GuestsById guests{{105, ProxmoxGuestDetail{105, QStringLiteral("files"), true, ProxmoxGuestType::Lxc}}};
    const QString start = LocalStart();
    const QString sep = QStringLiteral(" \u00b7 ");
    const struct {
        const char* name;
        std::optional<QString> target, user;
        bool withGuests;
        QString meta;
    } cases[] = {
        {"known guest", QStringLiteral(" +105 "), QStringLiteral("root@pam"), true,
         QStringLiteral("CT 105") + sep + QStringLiteral("files") + sep + start + sep + QStringLiteral("root@pam")},
        {"no guest list", QStringLiteral("105"), QStringLiteral("root@pam"), false,
         QStringLiteral("105") + sep + start + sep + QStringLiteral("root@pam")},
        {"unknown guest", QStringLiteral("106"), std::nullopt, true, QStringLiteral("106") + sep + start},
        {"storage", QStringLiteral("local-lvm"), QString(), true, QStringLiteral("local-lvm") + sep + start},
        {"nothing", std::nullopt, std::nullopt, true, start},
        {"empty target", QString(), QStringLiteral("ops"), true, start + sep + QStringLiteral("ops")},
    };
    for (const auto& c : cases) {
        const auto row =
            TaskRowViewModel::From(Task(c.target, c.user), c.withGuests ? std::optional(guests) : std::nullopt);
        EXPECT_EQ(row.MetaText, c.meta) << c.name;
        EXPECT_EQ(row.Upid, QStringLiteral("UPID:pve:1:2:3:vzdump:105:root@pam:")) << c.name;
    }

    const struct {
        BackupTaskState state;
        const char* text;
        Tone tone;
    } states[] = {{BackupTaskState::Running, "Running", Tone::Accent},
                  {BackupTaskState::Ok, "Ok", Tone::Success},
                  {BackupTaskState::Failed, "Failed", Tone::Danger},
                  {static_cast<BackupTaskState>(7), "7", Tone::Accent}};
    for (const auto& s : states) {
        const auto row = TaskRowViewModel::From(Task({}, {}, s.state), std::nullopt);
        EXPECT_EQ(row.StatusText, QString::fromLatin1(s.text));
        EXPECT_EQ(row.StatusTone, s.tone) << s.text;
    }
}

TEST(ProxmoxRowsTest, TaskTypeLabels)
{
    EXPECT_EQ(TaskTypeLabel(QStringLiteral("vzdump")), QStringLiteral("Backup"));
    EXPECT_EQ(TaskTypeLabel(QStringLiteral("backup")), QStringLiteral("Backup"));
    EXPECT_EQ(TaskTypeLabel(QStringLiteral("QMSTART")), QStringLiteral("VM start"));
    EXPECT_EQ(TaskTypeLabel(QStringLiteral("newthing")), QStringLiteral("newthing"));
    EXPECT_EQ(TaskTypeLabel(std::nullopt), MissingValueText);
}

// Guests named by a log are listed once each, in first-seen order, by
// their label or by id; a log without guests is shown, cut after 2000
// characters and never inside a surrogate pair; a blank one says so.
TEST(ProxmoxRowsTest, TaskLogMessages)
{
    const GuestsById guests{{101, ProxmoxGuestDetail{101, QStringLiteral("web"), true, ProxmoxGuestType::Qemu}}};
    const QString backup =
        QStringLiteral("INFO: Starting Backup of VM 101 (qemu)\nINFO: Starting Backup of VM 102 (lxc)\n"
                       "INFO: Finished Backup of VM 101 (00:00:10)\n"
                       "INFO: Starting Backup of VM 99999999999 (qemu)\n");
    EXPECT_EQ(TaskLogMessage(backup, guests), QStringLiteral("VM 101 \u00b7 web, Guest #102"));
    EXPECT_EQ(TaskLogMessage(backup, std::nullopt), QStringLiteral("Guest #101, Guest #102"));

    const QString exact(TaskLogPreviewLimit, QLatin1Char('a'));
    EXPECT_EQ(TaskLogMessage(exact, std::nullopt), exact);
    EXPECT_EQ(TaskLogMessage(exact + QLatin1Char('b'), std::nullopt), exact + QStringLiteral("\u2026"));
    // A character outside the basic plane straddling the limit is left out
    // whole, not cut in half.
    const QString straddling = QString(TaskLogPreviewLimit - 1, QLatin1Char('a')) + QStringLiteral("\U0001F600tail");
    const QString cut = TaskLogMessage(straddling, std::nullopt);
    EXPECT_EQ(cut, QString(TaskLogPreviewLimit - 1, QLatin1Char('a')) + QStringLiteral("\u2026"));
    EXPECT_EQ(TaskLogMessage(QStringLiteral(" \n\t"), std::nullopt), QStringLiteral("The task wrote no output."));
    EXPECT_EQ(TaskLogMessage(QString(), std::nullopt), QStringLiteral("The task wrote no output."));
    EXPECT_EQ(TaskLogMessage(QStringLiteral("<b>done</b>"), std::nullopt), QStringLiteral("<b>done</b>"));
}

TEST(ProxmoxRowsTest, EsxiGuestRows)
{
    using Core::Esxi::EsxiGuestSummary;
    auto guest = [](const char* state, double mhz, int64_t configuredMb, int64_t uptime) {
        return EsxiGuestSummary{3, QStringLiteral("web"), QString::fromLatin1(state), mhz, 0, configuredMb, uptime, 2};
    };
    const auto running = EsxiGuestRowViewModel::From(guest("poweredOn", 1234.6, 1536, 0));
    EXPECT_EQ(running.StateText, QStringLiteral("Running"));
    EXPECT_EQ(running.StateTone, Tone::Success);
    EXPECT_EQ(running.CpuText, QStringLiteral("1235 MHz"));
    EXPECT_EQ(running.MemoryText, BytesAdaptive(1536LL * 1048576));
    EXPECT_EQ(running.UptimeText, MissingValueText);
    EXPECT_EQ(EsxiGuestRowViewModel::From(guest("poweredOn", 0.4, 0, 60)).CpuText, QStringLiteral("0 MHz"));
    EXPECT_EQ(EsxiGuestRowViewModel::From(guest("poweredOn", 0.4, -1, 60)).MemoryText, MissingValueText);

    const struct {
        const char* state;
        const char* text;
    } others[] = {{"suspended", "Suspended"}, {"poweredOff", "Stopped"}, {"PoweredOn", "Stopped"}, {"", "Stopped"}};
    for (const auto& o : others) {
        const auto row = EsxiGuestRowViewModel::From(guest(o.state, 900, 1023, 600));
        EXPECT_EQ(row.StateText, QString::fromLatin1(o.text)) << o.state;
        EXPECT_EQ(row.StateTone, Tone::Neutral) << o.state;
        EXPECT_EQ(row.CpuText, MissingValueText) << o.state;
        EXPECT_EQ(row.UptimeText, MissingValueText) << o.state;
        EXPECT_EQ(row.MemoryText, BytesAdaptive(1023LL * 1048576)) << o.state;
    }
}

TEST(ProxmoxRowsTest, EsxiNetworkingRows)
{
    using namespace Core::Esxi;
    const auto bare = EsxiVSwitchRowViewModel::From(EsxiVSwitchSummary{QStringLiteral("vSwitch0"), 1500, {}, {}});
    EXPECT_EQ(bare.DetailText, QStringLiteral("MTU 1500 · uplinks: \u2014"));
    EXPECT_EQ(bare.PortGroupsText, QStringLiteral("Port groups: \u2014"));
    const auto linked = EsxiVSwitchRowViewModel::From(
        EsxiVSwitchSummary{QStringLiteral("vSwitch1"), 9000, {"vmnic0", "vmnic1"}, {"VM Network"}});
    EXPECT_EQ(linked.DetailText, QStringLiteral("MTU 9000 · uplinks: vmnic0, vmnic1"));
    EXPECT_EQ(linked.PortGroupsText, QStringLiteral("Port groups: VM Network"));

    const auto down = EsxiNicRowViewModel::From(EsxiNicSummary{QStringLiteral("vmnic1"), QStringLiteral("igbn"), false,
                                                               0, std::nullopt, QStringLiteral("aa:bb")});
    EXPECT_EQ(down.StateText, QStringLiteral("link down"));
    EXPECT_EQ(down.StateTone, Tone::Neutral);
    EXPECT_EQ(down.DetailText, QStringLiteral("igbn"));
    EXPECT_EQ(down.MacAddress, QStringLiteral("aa:bb"));
    const auto up = EsxiNicRowViewModel::From(EsxiNicSummary{QStringLiteral("vmnic0"), QStringLiteral("ixgben"), true,
                                                             10000, QStringLiteral("Full"), QString()});
    EXPECT_EQ(up.StateTone, Tone::Success);
    EXPECT_EQ(up.DetailText, QStringLiteral("ixgben · 10000 Mbit/s · Full"));

    const auto none = EsxiVmkernelAdapterRowViewModel::From(
        EsxiVmkernelAdapterSummary{QStringLiteral("vmk0"), QString(), std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(none.IpText, MissingValueText);
    EXPECT_EQ(none.DetailText, QStringLiteral("Switch \u2014 · port group \u2014"));
    const auto empty = EsxiVmkernelAdapterRowViewModel::From(EsxiVmkernelAdapterSummary{
        QStringLiteral("vmk1"), QString(), QStringLiteral("vSwitch0"), QStringLiteral("Management"), QString()});
    EXPECT_EQ(empty.IpText, QString());
    EXPECT_EQ(empty.DetailText, QStringLiteral("Switch vSwitch0 · port group Management"));
}
