#include "core/proxmox/ProxmoxDemoData.h"

#include "core/docker/DockerDemoData.h"

#include "core/proxmox/ProxmoxTexts.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Tollgard::Core::Proxmox {
namespace {

namespace Demo = ProxmoxDemoData;

TEST(ProxmoxDemoData, GuestLookupFallsBackToTheFirstGuest)
{
    EXPECT_EQ(Demo::ProxmoxVeGuestStatus(999, ProxmoxGuestType::Qemu).VmId, 100);
    // 102 is a container: asked for as a VM it is not found.
    EXPECT_EQ(Demo::ProxmoxVeGuestStatus(102, ProxmoxGuestType::Qemu).VmId, 100);
    const QString config = Demo::ProxmoxVeGuestConfig(999, ProxmoxGuestType::Qemu);
    EXPECT_TRUE(config.contains(Demo::ProxmoxVeGuestStatus(100, ProxmoxGuestType::Qemu).Name));
    EXPECT_TRUE(config.contains(QStringLiteral("999")));

    const auto stopped = Demo::ProxmoxVeGuestStatus(103, ProxmoxGuestType::Lxc);
    EXPECT_FALSE(stopped.IsRunning);
    EXPECT_EQ(stopped.Uptime.count(), 0);
    EXPECT_EQ(stopped.MemoryUsedBytes, 0);
    EXPECT_FALSE(stopped.IpAddress);
    EXPECT_EQ(stopped.CpuCoreCount, 1);
    EXPECT_EQ(stopped.SwapTotalBytes, 536870912);
    EXPECT_GT(stopped.DiskUsedBytes, 0);

    EXPECT_TRUE(Demo::ProxmoxVeGuestStatus(101, ProxmoxGuestType::Qemu).IpAddress->endsWith(QStringLiteral(".101")));
    EXPECT_TRUE(Demo::ProxmoxVeGuestStatus(102, ProxmoxGuestType::Lxc).IpAddress->endsWith(QStringLiteral(".102")));
    EXPECT_EQ(Demo::ProxmoxVeGuestStatus(102, ProxmoxGuestType::Lxc).Name,
              QString::fromLatin1(Docker::DockerDemoData::FirstContainerId));
}

TEST(ProxmoxDemoData, ConfigurationTemplatesHaveTheirFixedLengths)
{
    struct Case {
        int32_t VmId;
        ProxmoxGuestType Type;
        qsizetype FixedCharacters;
    };
    for (const Case& c : {Case{100, ProxmoxGuestType::Qemu, 162}, Case{103, ProxmoxGuestType::Lxc, 165},
                          Case{4321, ProxmoxGuestType::Lxc, 165}}) {
        const QString config = Demo::ProxmoxVeGuestConfig(c.VmId, c.Type);
        const QString name = Demo::ProxmoxVeGuestStatus(c.VmId, c.Type).Name;
        EXPECT_TRUE(config.contains(name));
        EXPECT_EQ(config.size() - name.size() - QString::number(c.VmId).size(), c.FixedCharacters) << c.VmId;
    }
}

TEST(ProxmoxDemoData, CountsTasksAndNodes)
{
    const auto guests = Demo::ProxmoxVeGuests();
    EXPECT_EQ(guests.TotalVms, 2);
    EXPECT_EQ(guests.RunningVms, 2);
    EXPECT_EQ(guests.TotalLxcs, 2);
    EXPECT_EQ(guests.RunningLxcs, 1);

    for (const auto& recent : {Demo::ProxmoxVeRecentTasks(), Demo::PbsRecentTasks()}) {
        ASSERT_EQ(recent.size(), 4);
        EXPECT_NE(recent[0].Type, recent[2].Type);
        EXPECT_EQ(recent[2].Type, recent[3].Type);
    }
    // A task of a guest names a guest of the kind it acts on.
    for (const auto& task : Demo::ProxmoxVeRecentTasks()) {
        const bool containerTask = task.Type && task.Type->startsWith(QStringLiteral("vz")) &&
                                   *task.Type != QString(Proxmox::ProxmoxWire::PveBackupTaskType);
        const bool machineTask = task.Type && task.Type->startsWith(QStringLiteral("qm"));
        if (!containerTask && !machineTask) {
            continue;
        }
        const auto guests = Demo::ProxmoxVeGuestList();
        const auto guest = std::find_if(guests.begin(), guests.end(),
                                        [&](const auto& g) { return QString::number(g.VmId) == task.Target; });
        ASSERT_NE(guest, guests.end()) << task.Id.toStdString();
        EXPECT_EQ(guest->Type, containerTask ? ProxmoxGuestType::Lxc : ProxmoxGuestType::Qemu) << task.Id.toStdString();
    }
    EXPECT_EQ(Demo::ProxmoxVeBackupTasks()[0].Type, QString(Proxmox::ProxmoxWire::PveBackupTaskType));
    EXPECT_EQ(Demo::PbsBackupTasks()[0].Type, QString(Proxmox::ProxmoxWire::PbsBackupTaskType));
    const auto backup = Demo::PbsBackupTasks()[0];
    EXPECT_EQ(backup.StartedAt.secsTo(*backup.EndedAt), 11 * 60);

    const auto pbs = Demo::PbsNodeStatus();
    EXPECT_FALSE(pbs.PveVersion);
    EXPECT_EQ(pbs.SwapUsedBytes, 0);
    EXPECT_EQ(pbs.NodeName, QString(Proxmox::ProxmoxWire::PbsNodeName));
    EXPECT_TRUE(Demo::ProxmoxVeNodeStatus().PveVersion);
    const auto storage = Demo::ProxmoxVeStorage();
    ASSERT_EQ(storage.size(), 2);
    EXPECT_NEAR(static_cast<double>(storage[0].UsedBytes), 225485783040.0, 225485783040.0 * 0.025 + 1);
}

} // namespace
} // namespace Tollgard::Core::Proxmox
