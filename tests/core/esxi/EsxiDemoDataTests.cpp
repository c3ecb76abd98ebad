#include "core/esxi/EsxiDemoData.h"

#include "tests/support/QtPrinters.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
namespace DemoData = Tollgard::Core::Esxi::EsxiDemoData;

TEST(EsxiDemoData, HostAndDatastoresKeepFixedTotalsAroundJitteredUse)
{
    bool moved = false;
    const auto first = DemoData::HostStats();
    for (int i = 0; i < 200; ++i) {
        const auto host = DemoData::HostStats();
        EXPECT_EQ(host.CpuTotalMhz, 55128);
        EXPECT_EQ(host.CpuCoreCount, 24);
        EXPECT_EQ(host.MemoryTotalBytes, 147102629888);
        EXPECT_EQ(host.UptimeSeconds, 3574800);
        EXPECT_TRUE(host.CpuModel.has_value());
        EXPECT_GT(host.CpuUsageMhz, 0);
        EXPECT_LE(host.CpuUsageMhz, 0.30 * 55128);
        EXPECT_LE(std::llabs(host.MemoryUsedBytes - 68719476736), 68719476736 * 0.075 + 1);
        moved = moved || host.CpuUsageMhz != first.CpuUsageMhz;

        const auto stores = DemoData::Datastores();
        ASSERT_EQ(stores.size(), 2);
        EXPECT_EQ(stores[0].TotalBytes, 2199023255552);
        EXPECT_EQ(stores[1].TotalBytes, 536870912000);
        EXPECT_LT(stores[0].UsedBytes, stores[0].TotalBytes);
        EXPECT_LT(stores[1].UsedBytes, stores[1].TotalBytes);
    }
    EXPECT_TRUE(moved);
}

TEST(EsxiDemoData, GuestsNetworkingAndHardwareHangTogether)
{
    const auto guests = DemoData::Guests();
    ASSERT_EQ(guests.size(), 3);
    EXPECT_EQ((QList<int>{guests[0].VmId, guests[1].VmId, guests[2].VmId}), (QList<int>{10, 14, 21}));
    EXPECT_EQ(guests[0].PowerState, QString::fromLatin1(DemoData::PoweredOnState));
    EXPECT_EQ(guests[1].PowerState, guests[0].PowerState);
    EXPECT_EQ(guests[2].PowerState, QString::fromLatin1(DemoData::PoweredOffState));
    EXPECT_EQ(guests[0].UptimeSeconds, 3549600);
    EXPECT_EQ(guests[1].UptimeSeconds, 828000);
    EXPECT_EQ(guests[2].CpuUsageMhz, 0);
    EXPECT_EQ(guests[2].MemoryConfiguredMb, 4096);

    const auto net = DemoData::Networking();
    EXPECT_EQ(net, DemoData::Networking());
    ASSERT_EQ(net.Nics.size(), 2);
    ASSERT_EQ(net.VSwitches.size(), 1);
    ASSERT_EQ(net.PortGroups.size(), 2);
    ASSERT_EQ(net.VmkernelAdapters.size(), 1);
    EXPECT_EQ(net.VSwitches[0].Uplinks, QList<QString>{net.Nics[0].Name});
    EXPECT_EQ(net.VSwitches[0].PortGroups, (QList<QString>{net.PortGroups[1].Name, net.PortGroups[0].Name}));
    EXPECT_EQ(net.VmkernelAdapters[0].MacAddress, net.Nics[0].MacAddress);
    EXPECT_EQ(net.VmkernelAdapters[0].PortGroupName, net.PortGroups[0].Name);
    EXPECT_EQ(net.VmkernelAdapters[0].VSwitchName, net.VSwitches[0].Name);
    EXPECT_FALSE(net.Nics[1].LinkUp);
    EXPECT_FALSE(net.Nics[1].Duplex.has_value());

    const auto hardware = DemoData::VmHardware(14);
    EXPECT_EQ(hardware, DemoData::VmHardware(14));
    EXPECT_EQ(hardware.NetworkAdapters.value(0).PortGroup, net.PortGroups[1].Name);
    EXPECT_EQ(hardware.Notes, QString());
    EXPECT_EQ(hardware.Disks.value(0).CapacityBytes, 68719476736);
    EXPECT_FALSE(hardware.CdromDrives.value(0).IsoPath.has_value());

    // Each machine has its own hardware, sized as the machine list shows it.
    QSet<QString> systems;
    QSet<QString> macs;
    for (const auto& guest : DemoData::Guests()) {
        const auto own = DemoData::VmHardware(guest.VmId);
        EXPECT_EQ(own.NumCpu, guest.NumCpu) << guest.Name.toStdString();
        EXPECT_EQ(own.MemoryMb, guest.MemoryConfiguredMb) << guest.Name.toStdString();
        EXPECT_TRUE(own.VmPathName.value_or(QString()).contains(guest.Name)) << guest.Name.toStdString();
        systems.insert(own.GuestFullName.value_or(QString()));
        macs.insert(own.NetworkAdapters.value(0).MacAddress);
    }
    EXPECT_EQ(systems.size(), DemoData::Guests().size());
    EXPECT_EQ(macs.size(), DemoData::Guests().size());
}
