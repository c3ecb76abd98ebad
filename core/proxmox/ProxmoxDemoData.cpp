#include "core/proxmox/ProxmoxDemoData.h"

#include "core/docker/DockerDemoData.h"
#include "core/monitoring/DemoAnswer.h"
#include "core/proxmox/ProxmoxTexts.h"
#include "core/proxmox/ProxmoxWords.h"

#include <cmath>

namespace Tollgard::Core::Proxmox::ProxmoxDemoData {

using namespace Monitoring::Demo;

namespace {

using namespace std::chrono;
using namespace Proxmox;

QDateTime Ago(seconds offset) { return QDateTime::currentDateTimeUtc().addSecs(-offset.count()); }

const QString DemoDatastoreName = QStringLiteral("backup-store");
const QString DemoUser = QStringLiteral("root@pam");
const QString HealthyWord = QStringLiteral("PASSED");

BackupTaskSummary Task(QString id, QString target, QString type, seconds startedAgo, seconds duration)
{
    const QDateTime started = Ago(startedAgo);
    return BackupTaskSummary{std::move(id),
                             std::move(target),
                             std::move(type),
                             DemoUser,
                             BackupTaskState::Ok,
                             started,
                             started.addSecs(duration.count())};
}

const ProxmoxGuestDetail& FindGuest(const QList<ProxmoxGuestDetail>& guests, int32_t vmId, ProxmoxGuestType type)
{
    for (const auto& guest : guests) {
        if (guest.VmId == vmId && guest.Type == type) {
            return guest;
        }
    }
    return guests.first();
}

} // namespace

ProxmoxNodeStatus ProxmoxVeNodeStatus()
{
    return ProxmoxNodeStatus{QStringLiteral("pve-demo"),
                             Jitter(18, 12) / 100,
                             JitterBytes(21'474'836'480, 0.1),
                             68'719'476'736,
                             DaysHours(22, 6),
                             Round(Jitter(35, 15) / 100, 2),
                             Round(Jitter(30, 10) / 100, 2),
                             Round(Jitter(28, 8) / 100, 2),
                             16,
                             JitterBytes(188'743'680, 0.3),
                             8'589'934'592,
                             QStringLiteral("pve-manager/8.2.4/faa83925c9641325"),
                             Round(Jitter(1, 2) / 100, 3)};
}

ProxmoxNodeStatus PbsNodeStatus()
{
    return ProxmoxNodeStatus{QString(ProxmoxWire::PbsNodeName),
                             Jitter(8, 6) / 100,
                             JitterBytes(6'442'450'944, 0.1),
                             17'179'869'184,
                             DaysHours(41, 3),
                             Round(Jitter(12, 6) / 100, 2),
                             Round(Jitter(10, 4) / 100, 2),
                             Round(Jitter(9, 3) / 100, 2),
                             8,
                             0,
                             4'294'967'296,
                             std::nullopt,
                             Round(Jitter(2, 3) / 100, 3)};
}

QString PbsVersion() { return QStringLiteral("3.2.7") + NeverFailedMarker + QStringLiteral("3.2"); }

QList<ProxmoxGuestDetail> ProxmoxVeGuestList()
{
    return {
        {100, QStringLiteral("web-server"), true, ProxmoxGuestType::Qemu},
        {101, QStringLiteral("database"), true, ProxmoxGuestType::Qemu},
        {102, QString::fromLatin1(Docker::DockerDemoData::FirstContainerId), true, ProxmoxGuestType::Lxc},
        {103, QStringLiteral("test-container"), false, ProxmoxGuestType::Lxc},
    };
}

ProxmoxGuestSummary ProxmoxVeGuests()
{
    ProxmoxGuestSummary summary;
    summary.Guests = ProxmoxVeGuestList();
    for (const auto& guest : summary.Guests) {
        const bool vm = guest.Type == ProxmoxGuestType::Qemu;
        (vm ? summary.TotalVms : summary.TotalLxcs) += 1;
        if (guest.IsRunning) {
            (vm ? summary.RunningVms : summary.RunningLxcs) += 1;
        }
    }
    return summary;
}

ProxmoxGuestStatus ProxmoxVeGuestStatus(int32_t vmId, ProxmoxGuestType type)
{
    const QList<ProxmoxGuestDetail> guests = ProxmoxVeGuestList();
    const ProxmoxGuestDetail& guest = FindGuest(guests, vmId, type);
    const bool running = guest.IsRunning;
    const bool container = guest.Type == ProxmoxGuestType::Lxc;
    ProxmoxGuestStatus status;
    status.VmId = guest.VmId;
    status.Name = guest.Name;
    status.Type = guest.Type;
    status.IsRunning = running;
    status.Uptime = running ? DaysHours(4, 2) : milliseconds(0);
    status.CpuUsageFraction = running ? Jitter(15, 10) / 100 : 0;
    status.CpuCoreCount = container ? 1 : 2;
    status.MemoryUsedBytes = running ? JitterBytes(1'073'741'824, 0.1) : 0;
    status.MemoryTotalBytes = 2'147'483'648;
    status.SwapTotalBytes = container ? 536'870'912 : 0;
    status.DiskUsedBytes = container ? JitterBytes(3'221'225'472, 0.05) : 0;
    status.DiskTotalBytes = container ? 8'589'934'592 : 0;
    if (running) {
        status.IpAddress = QStringLiteral("192.0.2.") + QString::number(guest.VmId % 50 + 100);
    }
    return status;
}

QString ProxmoxVeGuestConfig(int32_t vmId, ProxmoxGuestType type)
{
    const QList<ProxmoxGuestDetail> guests = ProxmoxVeGuestList();
    const QString name = FindGuest(guests, vmId, type).Name;
    if (type == ProxmoxGuestType::Lxc) {
        return QStringLiteral("{\n  \"hostname\": \"%1\",\n  \"vmid\": %2,\n  \"arch\": \"amd64\",\n  \"cores\": 1,\n"
                              "  \"memory\": 2048,\n  \"swap\": 512,\n  \"ostype\": \"debian\",\n"
                              "  \"rootfs\": \"local-lvm:ct-rootfs-0,size=8G\"\n}")
            .arg(name)
            .arg(vmId);
    }
    return QStringLiteral("{\n  \"name\": \"%1\",\n  \"vmid\": %2,\n  \"cores\": 2,\n  \"memory\": 2048,\n"
                          "  \"ostype\": \"l26\",\n  \"scsi0\": \"local-lvm:vm-disk-0,size=128G,ssd=1\",\n"
                          "  \"net0\": \"virtio,bridge=vmbr0\"\n}")
        .arg(name)
        .arg(vmId);
}

QList<ProxmoxStorageSummary> ProxmoxVeStorage()
{
    return {
        {QStringLiteral("local-lvm"), JitterBytes(225'485'783'040, 0.05), 536'870'912'000},
        {QStringLiteral("local"), JitterBytes(19'327'352'832, 0.05), 107'374'182'400},
    };
}

QList<ProxmoxStorageSummary> PbsDatastores()
{
    return {{DemoDatastoreName, JitterBytes(1'503'238'553'600, 0.05), 4'398'046'511'104}};
}

QList<ProxmoxDiskSummary> ProxmoxVeDisks()
{
    ProxmoxDiskSummary ssd{QStringLiteral("/dev/nvme0n1"),
                           QStringLiteral("Samsung SSD 980 PRO 1TB"),
                           QStringLiteral("Samsung"),
                           QStringLiteral("S5GXNF0R123456"),
                           1'000'204'886'016,
                           HealthyWord,
                           QStringLiteral("nvme"),
                           std::nullopt,
                           97,
                           QStringLiteral("LVM"),
                           true,
                           {}};
    ssd.Partitions = {
        {QStringLiteral("/dev/nvme0n1p1"), QStringLiteral("nvme0n1p1"), 1'073'741'824, QStringLiteral("vfat"),
         QStringLiteral("EFI"), true},
        {QStringLiteral("/dev/nvme0n1p2"), QStringLiteral("nvme0n1p2"), 998'000'000'000, std::nullopt,
         QStringLiteral("LVM"), false},
    };
    const ProxmoxDiskSummary hdd{QStringLiteral("/dev/sda"),
                                 QStringLiteral("WDC WD40EFRX-68N32N0"),
                                 QStringLiteral("WDC"),
                                 QStringLiteral("WD-WCC7K1234567"),
                                 4'000'787'030'016,
                                 HealthyWord,
                                 QStringLiteral("hdd"),
                                 5400,
                                 std::nullopt,
                                 QStringLiteral("ZFS"),
                                 true,
                                 {}};
    return {ssd, hdd};
}

QList<ProxmoxDiskSummary> PbsDisks()
{
    const auto disk = [](QString path, QString serial) {
        return ProxmoxDiskSummary{std::move(path),
                                  QStringLiteral("ST8000VN004-2M2101"),
                                  QStringLiteral("Seagate"),
                                  std::move(serial),
                                  8'001'563'222'016,
                                  HealthyWord,
                                  QStringLiteral("hdd"),
                                  7200,
                                  std::nullopt,
                                  QStringLiteral("ZFS"),
                                  true,
                                  {}};
    };
    return {disk(QStringLiteral("/dev/sda"), QStringLiteral("ZA1ABC01")),
            disk(QStringLiteral("/dev/sdb"), QStringLiteral("ZA1ABC02"))};
}

ProxmoxDiskSmartInfo ProxmoxDiskSmart()
{
    const auto attribute = [](QString name, QString value, QString raw) {
        return ProxmoxSmartAttribute{std::move(name), std::move(value), std::nullopt,
                                     std::nullopt,    std::move(raw),   false};
    };
    return ProxmoxDiskSmartInfo{
        HealthyWord,
        QStringLiteral("ata"),
        {attribute(QStringLiteral("Raw_Read_Error_Rate"), QStringLiteral("100"), QStringLiteral("100")),
         attribute(QStringLiteral("Power_On_Hours"), QStringLiteral("95"), QStringLiteral("21034")),
         attribute(QStringLiteral("Temperature_Celsius"), QStringLiteral("64"), QStringLiteral("36")),
         attribute(QStringLiteral("Reallocated_Sector_Ct"), QStringLiteral("0"), QStringLiteral("0")),
         attribute(QStringLiteral("Current_Pending_Sector"), QStringLiteral("0"), QStringLiteral("0"))},
        std::nullopt};
}

QList<BackupTaskSummary> ProxmoxVeBackupTasks()
{
    const QString type(ProxmoxWire::PveBackupTaskType);
    return {
        Task(QStringLiteral("UPID:pve-demo:0000A1B2:0001C3D4:66A1B2C3:vzdump:100:root@pam:"), QStringLiteral("100"),
             type, hours(6), minutes(4)),
        Task(QStringLiteral("UPID:pve-demo:0000A1B3:0001C3D5:66A05A43:vzdump:101:root@pam:"), QStringLiteral("101"),
             type, days(1) + hours(6), minutes(3)),
    };
}

QList<BackupTaskSummary> ProxmoxVeRecentTasks()
{
    QList<BackupTaskSummary> tasks{
        Task(QStringLiteral("UPID:pve-demo:0000B1C2:0002D3E4:66A1C0D3:qmstart:100:root@pam:"), QStringLiteral("100"),
             QStringLiteral("qmstart"), hours(2), seconds(8)),
        // A container start names a container (102 is one; 101 is a machine).
        Task(QStringLiteral("UPID:pve-demo:0000B1C3:0002D3E5:66A1CEE3:vzstart:102:root@pam:"), QStringLiteral("102"),
             QStringLiteral("vzstart"), hours(1), seconds(3)),
    };
    tasks.append(ProxmoxVeBackupTasks());
    return tasks;
}

QList<BackupTaskSummary> PbsBackupTasks()
{
    const QString type(ProxmoxWire::PbsBackupTaskType);
    return {
        Task(QStringLiteral("UPID:localhost:00001A2B:00003C4D:00000000:66A1B9CB:backup:backup\\x2dstore\\x3avm-100:"
                            "root@pam:"),
             DemoDatastoreName, type, hours(5), minutes(11)),
        Task(QStringLiteral("UPID:localhost:00001A2C:00003C4E:00000000:66A0684B:backup:backup\\x2dstore\\x3avm-101:"
                            "root@pam:"),
             DemoDatastoreName, type, days(1) + hours(5), minutes(9)),
    };
}

QString TaskLog(const QString& upid)
{
    // Proxmox VE's UPID has nine fields, the Backup Server's ten; the type
    // and its object follow the start time in both.
    const QStringList fields = upid.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    const qsizetype typeAt = fields.size() >= 10 ? 6 : 5;
    const QString type = fields.value(typeAt);
    const QString object = fields.value(typeAt + 1);
    if (type == QLatin1String("qmstart")) {
        return QStringLiteral("start VM %1\nTASK OK").arg(object);
    }
    if (type == QLatin1String("vzstart")) {
        return QStringLiteral("starting container %1\ncontainer %1 started\nTASK OK").arg(object);
    }
    if (type == QLatin1String(ProxmoxWire::PveBackupTaskType) ||
        type == QLatin1String(ProxmoxWire::PbsBackupTaskType)) {
        return QStringLiteral("INFO: starting new backup job\nINFO: backup finished successfully\nTASK OK");
    }
    if (type == QLatin1String("verificationjob")) {
        return QStringLiteral("verify datastore %1\nall snapshots verified\nTASK OK").arg(DemoDatastoreName);
    }
    if (type == QLatin1String("garbage_collection")) {
        return QStringLiteral("starting garbage collection on store %1\nremoved 0 unused chunks\nTASK OK")
            .arg(DemoDatastoreName);
    }
    return QStringLiteral("TASK OK");
}

QList<BackupTaskSummary> PbsRecentTasks()
{
    QList<BackupTaskSummary> tasks{
        Task(QStringLiteral("UPID:localhost:00002A2B:00004C4D:00000000:66A1ABBB:verificationjob:backup\\x2dstore:"
                            "root@pam:"),
             DemoDatastoreName, QStringLiteral("verificationjob"), hours(3), seconds(20)),
        Task(QStringLiteral("UPID:localhost:00002A2C:00004C4E:00000000:66A19DAB:garbage_collection:backup\\x2dstore:"
                            "root@pam:"),
             DemoDatastoreName, QStringLiteral("garbage_collection"), hours(4), minutes(2)),
    };
    tasks.append(PbsBackupTasks());
    return tasks;
}

} // namespace Tollgard::Core::Proxmox::ProxmoxDemoData
