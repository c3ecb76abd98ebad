#include "ProxmoxTestSupport.h"

#include "core/proxmox/ProxmoxDisks.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core::Proxmox;
using namespace Tollgard::Core::Proxmox::Testing;

namespace {

QList<ProxmoxDiskSummary> MapDisksJson(const char* json) { return MapDisks(Read<ProxmoxDisksResponse>(json)); }

QStringList PartitionPaths(const ProxmoxDiskSummary& disk)
{
    QStringList paths;
    for (const ProxmoxDiskPartition& partition : disk.Partitions) {
        paths.append(partition.DevicePath);
    }
    return paths;
}

} // namespace

TEST(MapDisksTest, ProxmoxVeListWithPartitionEntries)
{
    const QList<ProxmoxDiskSummary> disks = MapDisks(ReadFixture<ProxmoxDisksResponse>("pve-disks.json"));
    ASSERT_EQ(disks.size(), 3);

    const ProxmoxDiskSummary& nvme = disks[0];
    EXPECT_EQ(nvme.DevicePath, QStringLiteral("/dev/nvme0n1"));
    EXPECT_EQ(nvme.Model, QStringLiteral("Samsung SSD 970 EVO Plus 1TB"));
    EXPECT_FALSE(nvme.Vendor.has_value()); // "unknown"
    EXPECT_EQ(nvme.SizeBytes, 1000204886016);
    EXPECT_EQ(nvme.Health, QStringLiteral("PASSED"));
    EXPECT_EQ(nvme.Type, QStringLiteral("nvme"));
    EXPECT_FALSE(nvme.Rpm.has_value()); // 0
    EXPECT_EQ(nvme.WearoutPercent, 98);
    EXPECT_EQ(nvme.UsedBy, QStringLiteral("partitions"));
    EXPECT_EQ(nvme.HasGpt, true);
    EXPECT_EQ(nvme.Partitions, (QList<ProxmoxDiskPartition>{
                                   {QStringLiteral("/dev/nvme0n1p1"), QStringLiteral("nvme0n1p1"), 1031168,
                                    std::nullopt, QStringLiteral("BIOS boot"), false},
                                   {QStringLiteral("/dev/nvme0n1p2"), QStringLiteral("nvme0n1p2"), 1073741824,
                                    std::nullopt, QStringLiteral("EFI"), true},
                                   {QStringLiteral("/dev/nvme0n1p3"), QStringLiteral("nvme0n1p3"), 999129922048,
                                    std::nullopt, QStringLiteral("LVM"), false},
                               }));

    const ProxmoxDiskSummary& hdd = disks[1];
    EXPECT_EQ(hdd.Vendor, QStringLiteral("ATA")); // "ATA     " trimmed
    EXPECT_EQ(hdd.Rpm, 5400);
    EXPECT_FALSE(hdd.WearoutPercent.has_value()); // "N/A"
    EXPECT_EQ(PartitionPaths(hdd), (QStringList{QStringLiteral("/dev/sda1"), QStringLiteral("/dev/sda9")}));
    EXPECT_EQ(hdd.Partitions[1].Used, QString()); // an empty usage stays on a partition
    EXPECT_TRUE(hdd.Partitions[1].Used.has_value());

    const ProxmoxDiskSummary& usb = disks[2];
    EXPECT_EQ(usb.Vendor, QStringLiteral("USB"));
    EXPECT_FALSE(usb.Rpm.has_value()); // -1
    EXPECT_FALSE(usb.UsedBy.has_value());
    EXPECT_EQ(usb.HasGpt, false);
    EXPECT_TRUE(usb.Partitions.isEmpty());
}

TEST(MapDisksTest, BackupServerListWithNestedPartitions)
{
    const QList<ProxmoxDiskSummary> disks = MapDisks(ReadFixture<ProxmoxDisksResponse>("pbs-disks.json"));
    ASSERT_EQ(disks.size(), 3);

    const ProxmoxDiskSummary& hdd = disks[0];
    EXPECT_EQ(hdd.Health, QStringLiteral("passed"));
    EXPECT_EQ(hdd.Type, QStringLiteral("hdd"));
    EXPECT_EQ(hdd.Rpm, 5980);
    EXPECT_FALSE(hdd.WearoutPercent.has_value()); // null
    EXPECT_EQ(hdd.HasGpt, true);
    // The third nested partition has no device path and is dropped; the
    // second has an empty name and is named by its path.
    EXPECT_EQ(hdd.Partitions, (QList<ProxmoxDiskPartition>{
                                  {QStringLiteral("/dev/sda1"), QStringLiteral("sda1"), 4000785104896,
                                   QStringLiteral("xfs"), QStringLiteral("filesystem"), true},
                                  {QStringLiteral("/dev/sda9"), QStringLiteral("/dev/sda9"), 8388608, std::nullopt,
                                   QStringLiteral("zfsreserved"), false},
                              }));

    const ProxmoxDiskSummary& ssd = disks[1];
    EXPECT_FALSE(ssd.Vendor.has_value());
    EXPECT_EQ(ssd.WearoutPercent, 3);        // 3.0
    EXPECT_FALSE(ssd.Partitions[1].Mounted); // no mounted member

    const ProxmoxDiskSummary& unused = disks[2];
    EXPECT_EQ(unused.Type, QStringLiteral("unknown"));
    EXPECT_EQ(unused.HasGpt, false);
    EXPECT_TRUE(unused.Partitions.isEmpty());
}

TEST(MapDisksTest, PartitionEntriesAttachByExactParentPath)
{
    const QList<ProxmoxDiskSummary> disks = MapDisksJson(R"({"data":[
        {"devpath":"/dev/sda","type":"hdd"},
        {"devpath":"/dev/sda1","type":"PARTITION","parent":"/dev/sda","mounted":true},
        {"devpath":"/dev/sdb","type":"partition","parent":""},
        {"devpath":"/dev/sdc","type":"hdd","parent":"/dev/sda"},
        {"devpath":"/dev/SDA2","type":"partition","parent":"/dev/SDA"},
        {"devpath":"sdz3","type":"partition","parent":"/dev/sda","mounted":"1"},
        {"devpath":"/dev/sda","type":"ssd"}]})");
    QStringList paths;
    for (const ProxmoxDiskSummary& disk : disks) {
        paths.append(disk.DevicePath);
    }
    // A partition word without a parent is a disk; so is a parent with another
    // type; a parent in other letter case attaches nowhere.
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb"), QStringLiteral("/dev/sdc"),
                                  QStringLiteral("/dev/sda")}));
    const QStringList expected{QStringLiteral("/dev/sda1"), QStringLiteral("sdz3")};
    EXPECT_EQ(PartitionPaths(disks[0]), expected);
    EXPECT_EQ(PartitionPaths(disks[3]), expected); // the same path gets the same partitions
    EXPECT_TRUE(disks[1].Partitions.isEmpty());
    EXPECT_TRUE(disks[2].Partitions.isEmpty());
    EXPECT_EQ(disks[0].Partitions[0].Mounted, true);
    EXPECT_EQ(disks[0].Partitions[1].Name, QStringLiteral("sdz3"));
    EXPECT_EQ(disks[0].Partitions[1].Mounted, false); // a text is no boolean
}

TEST(MapDisksTest, NestedPartitionsWinOverPartitionEntries)
{
    const QList<ProxmoxDiskSummary> disks = MapDisksJson(R"({"data":[
        {"devpath":"/dev/sda","partitions":[{"devpath":"/dev/sda5","name":"five"},{"devpath":""}]},
        {"devpath":"/dev/sda1","type":"partition","parent":"/dev/sda"},
        {"devpath":"/dev/sdb","partitions":[]},
        {"devpath":"/dev/sdb1","type":"partition","parent":"/dev/sdb"}]})");
    ASSERT_EQ(disks.size(), 2);
    EXPECT_EQ(PartitionPaths(disks[0]), QStringList{QStringLiteral("/dev/sda5")});
    EXPECT_EQ(disks[0].Partitions[0].Name, QStringLiteral("five"));
    // An empty nested list leaves the partition entries in charge.
    EXPECT_EQ(PartitionPaths(disks[1]), QStringList{QStringLiteral("/dev/sdb1")});
}

TEST(MapDisksTest, HealthAndTypeFallBackOnlyWhenTheVeFieldIsAbsent)
{
    const QList<ProxmoxDiskSummary> disks = MapDisksJson(R"({"data":[
        {"devpath":"a","health":"","status":"passed","type":"","disk-type":"ssd","used":""},
        {"devpath":"b","status":"passed","disk-type":"ssd","wearout":0,"rpm":"7200","gpt":"1"},
        {"devpath":"c","health":null,"status":"failed","wearout":-1,"rpm":7200.0,"gpt":2}]})");
    ASSERT_EQ(disks.size(), 3);
    EXPECT_EQ(disks[0].Health, QString());
    EXPECT_TRUE(disks[0].Health.has_value());
    EXPECT_EQ(disks[0].Type, QString());
    EXPECT_FALSE(disks[0].UsedBy.has_value());
    EXPECT_EQ(disks[0].SizeBytes, 0);
    EXPECT_EQ(disks[1].Health, QStringLiteral("passed"));
    EXPECT_EQ(disks[1].Type, QStringLiteral("ssd"));
    EXPECT_EQ(disks[1].WearoutPercent, 0);
    EXPECT_EQ(disks[1].Rpm, 7200);
    EXPECT_FALSE(disks[1].HasGpt.has_value());
    EXPECT_EQ(disks[2].Health, QStringLiteral("failed"));
    EXPECT_FALSE(disks[2].WearoutPercent.has_value());
    EXPECT_EQ(disks[2].Rpm, 7200);
    EXPECT_EQ(disks[2].HasGpt, true);
    EXPECT_TRUE(MapDisksJson(R"({})").isEmpty());
}

TEST(NormalizeVendorTest, TrimsAndDropsBlankOrUnknown)
{
    struct Case {
        std::optional<QString> Vendor;
        std::optional<QString> Expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("unknown"), std::nullopt},
        {QStringLiteral(" UNKNOWN "), std::nullopt},
        {QStringLiteral("  Samsung "), QStringLiteral("Samsung")},
        {QStringLiteral("unknown vendor"), QStringLiteral("unknown vendor")},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(NormalizeVendor(test.Vendor), test.Expected)
            << test.Vendor.value_or(QStringLiteral("(absent)")).toStdString();
    }
}

TEST(MapSmartTest, ProxmoxVeAttributeTable)
{
    const ProxmoxDiskSmartInfo info = MapSmart(ReadFixture<ProxmoxDiskSmartResponse>("pve-disk-smart-ata.json"));
    EXPECT_EQ(info.Health, QStringLiteral("PASSED"));
    EXPECT_EQ(info.DiskType, QStringLiteral("ata"));
    EXPECT_FALSE(info.RawText.has_value());
    ASSERT_EQ(info.Attributes.size(), 4);
    EXPECT_EQ(info.Attributes[0],
              (ProxmoxSmartAttribute{QStringLiteral("Raw_Read_Error_Rate"), QStringLiteral("200"),
                                     QStringLiteral("200"), QStringLiteral("51"), QStringLiteral("0"), false}));
    EXPECT_EQ(info.Attributes[2].RawValue, QStringLiteral("33"));
    EXPECT_TRUE(info.Attributes[3].Failed); // "In_the_past"
}

TEST(MapSmartTest, TextReportAndBackupServerShape)
{
    const ProxmoxDiskSmartInfo nvme = MapSmart(ReadFixture<ProxmoxDiskSmartResponse>("pve-disk-smart-nvme.json"));
    EXPECT_EQ(nvme.DiskType, QStringLiteral("text"));
    EXPECT_TRUE(nvme.RawText->contains(QStringLiteral("Temperature:                        38 Celsius")));
    EXPECT_TRUE(nvme.Attributes.isEmpty());

    // The Backup Server reports its figures as doubles: their text stays.
    const ProxmoxDiskSmartInfo pbs = MapSmart(ReadFixture<ProxmoxDiskSmartResponse>("pbs-disk-smart.json"));
    EXPECT_FALSE(pbs.Health.has_value());
    ASSERT_EQ(pbs.Attributes.size(), 2);
    EXPECT_EQ(pbs.Attributes[0],
              (ProxmoxSmartAttribute{QStringLiteral("Raw_Read_Error_Rate"), QStringLiteral("12345"),
                                     QStringLiteral("64.0"), QStringLiteral("6.0"), std::nullopt, false}));
    EXPECT_EQ(pbs.Attributes[1].Value, QStringLiteral("34 (0 14 0 0 0)"));

    EXPECT_EQ(MapSmart(Read<ProxmoxDiskSmartResponse>(R"({})")), ProxmoxDiskSmartInfo{});
}

TEST(MapSmartTest, AttributesWithoutNameAreDroppedAndFailureMarkersRead)
{
    const ProxmoxDiskSmartInfo info = MapSmart(Read<ProxmoxDiskSmartResponse>(R"({"data":{"attributes":[
        {"name":"a","fail":"-"},{"name":"b","fail":"0"},{"name":"c","fail":""},{"name":"d"},
        {"name":"e","fail":"FAILING_NOW"},{"name":"f","fail":" -"},{"name":"g","fail":"1"},
        {"fail":"FAILING_NOW"},{"name":"","value":1},{"name":"h","value":null,"worst":true,"raw":{"x":1.0}}]}})"));
    QStringList failed;
    for (const ProxmoxSmartAttribute& attribute : info.Attributes) {
        if (attribute.Failed) {
            failed.append(attribute.Name);
        }
    }
    ASSERT_EQ(info.Attributes.size(), 8);
    EXPECT_EQ(failed, (QStringList{QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g")}));
    EXPECT_FALSE(info.Attributes[7].Value.has_value());
    EXPECT_EQ(info.Attributes[7].Worst, QStringLiteral("true"));
    EXPECT_EQ(info.Attributes[7].RawValue, QStringLiteral(R"({"x":1.0})"));
}
