// The readers of the four shapes of ESXi shell output.
#include "core/common/Errors.h"
#include "core/esxi/EsxiOutputParser.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Esxi;
using P = EsxiOutputParser;
using Row = P::TableRow;

TEST(EsxiReaders, NormalizeHeaderDropsSpacesOnlyAndLowerCases)
{
    EXPECT_EQ(P::NormalizeHeader(QStringLiteral("MAC Address")), QStringLiteral("macaddress"));
    EXPECT_EQ(P::NormalizeHeader(QStringLiteral("VLAN ID")), QStringLiteral("vlanid"));
    EXPECT_EQ(P::NormalizeHeader(QStringLiteral("Link\tStatus")), QStringLiteral("link\tstatus"));
}

TEST(EsxiReaders, FixedWidthTableColumnsFollowTheSeparatorRuns)
{
    // A port-group list as esxcli prints it, with CR LF line ends, a name
    // holding spaces, an empty cell, a short line, a line longer than the
    // separator, a line of spaces and trailing blank lines.
    const QString text = QStringLiteral("Name                Virtual Switch  Active Clients  VLAN ID\r\n"
                                        "------------------  --------------  --------------  -------\r\n"
                                        "Management Network  vSwitch0                     1        0\r\n"
                                        "VM Network          vSwitch0                     2         \r\n"
                                        "Short\r\n"
                                        "Long                vSwitch1                     0      100 trailing words\r\n"
                                        "      \r\n"
                                        "\r\n\r\n");
    const QList<Row> rows = P::ParseFixedWidthTable(text);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(
        rows[0],
        (Row{{"name", "Management Network"}, {"virtualswitch", "vSwitch0"}, {"activeclients", "1"}, {"vlanid", "0"}}));
    EXPECT_EQ(rows[1].value("vlanid"), QString());
    EXPECT_EQ(rows[2], (Row{{"name", "Short"}, {"virtualswitch", ""}, {"activeclients", ""}, {"vlanid", ""}}));
    EXPECT_EQ(rows[3].value("vlanid"), QStringLiteral("100 trailing words"));
    EXPECT_EQ(rows[4], (Row{{"name", ""}, {"virtualswitch", ""}, {"activeclients", ""}, {"vlanid", ""}}));
}

TEST(EsxiReaders, FixedWidthTableWithoutHeaderOrSeparatorHasNoRows)
{
    EXPECT_TRUE(P::ParseFixedWidthTable(QStringLiteral("-----  ----\nvmk0   1.2.3.4\n")).isEmpty());
    EXPECT_TRUE(P::ParseFixedWidthTable(QStringLiteral("Name  Address\nvmk0  1.2.3.4\n")).isEmpty());
    EXPECT_TRUE(P::ParseFixedWidthTable(QString()).isEmpty());
    // A carriage return inside a line stays in its cell.
    const auto rows = P::ParseFixedWidthTable(QStringLiteral("A    B\n---  ---\nx\ry  z\n"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("a"), QStringLiteral("x\ry"));
}

TEST(EsxiReaders, SliceCutsShortLinesAndLetsTheLastColumnRun)
{
    const P::Column column{4, 8};
    EXPECT_EQ(P::Slice(QStringLiteral("abc"), column, false), QString());
    EXPECT_EQ(P::Slice(QStringLiteral("abcdef"), column, false), QStringLiteral("ef"));
    EXPECT_EQ(P::Slice(QStringLiteral("abcdefghijk"), column, false), QStringLiteral("efgh"));
    EXPECT_EQ(P::Slice(QStringLiteral("abcdefghijk"), column, true), QStringLiteral("efghijk"));
}

TEST(EsxiReaders, NamedBlocksCollectIndentedFields)
{
    const QString text = QStringLiteral("   Orphan: ignored\n"
                                        "vSwitch0\r\n"
                                        "   Name: vSwitch0\n"
                                        "   Beacon Required By:\n"
                                        "   no colon here\n"
                                        "   Uplinks: vmnic0\n"
                                        "\tUplinks: vmnic1, vmnic2\n"
                                        "   Note: a: b: c\n"
                                        "\n"
                                        "vSwitch 1  \n"
                                        ":   \n");
    const QList<P::Block> blocks = P::ParseNamedKeyValueBlocks(text);
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0].Name, QStringLiteral("vSwitch0"));
    EXPECT_EQ(
        blocks[0].Fields,
        (QMap<QString, QString>{
            {"Name", "vSwitch0"}, {"Beacon Required By", ""}, {"Uplinks", "vmnic1, vmnic2"}, {"Note", "a: b: c"}}));
    EXPECT_EQ(blocks[1].Name, QStringLiteral("vSwitch 1"));
    EXPECT_TRUE(blocks[1].Fields.isEmpty());
    // An unindented line opens a block even when it looks like a field.
    EXPECT_EQ(blocks[2].Name, QStringLiteral(":"));
}

TEST(EsxiReaders, CsvLineQuotesAndEmptyFields)
{
    struct Case {
        const char* line;
        QList<QString> fields;
    };
    const Case cases[] = {
        {R"(plain,"with, comma","say ""hi""")", {"plain", "with, comma", R"(say "hi")"}},
        {"", {""}},
        {"a,b,", {"a", "b", ""}},
        {",,", {"", "", ""}},
        {R"(mid"dle, x"tail,z)", {"middle, xtail", "z"}},
        {R"("unterminated, still one)", {"unterminated, still one"}},
        {R"( " spaced " ,x)", {"  spaced  ", "x"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::SplitCsvLine(QString::fromUtf8(c.line)), c.fields) << c.line;
    }
}

TEST(EsxiReaders, CommaListTrimsAndDropsBlanks)
{
    EXPECT_TRUE(P::SplitCommaList(std::nullopt).isEmpty());
    EXPECT_TRUE(P::SplitCommaList(QStringLiteral("   ")).isEmpty());
    EXPECT_EQ(P::SplitCommaList(QStringLiteral(" VM Network , , Management Network,")),
              (QList<QString>{"VM Network", "Management Network"}));
}

TEST(EsxiReaders, ExtractsPropertiesOfAVimDump)
{
    const QString dump = QStringLiteral(R"~((vim.vm.Summary) {
   vm = 'vim.VirtualMachine:12',
   runtime = (vim.vm.RuntimeInfo) {
      powerState = "poweredOn",
      toolsInstallerMounted = false,
   },
   config = (vim.vm.Summary.ConfigSummary) {
      name = "say \"hi\" \\ $(reboot)",
      guestFullName = "",
      annotation = <unset>,
      template = False,
      numCpu = 4,
      memorySizeMB = -12,
   },
   quickStats = (vim.vm.Summary.QuickStats) {
      uptimeSeconds = 99999999999999999999,
   },
})~");
    EXPECT_EQ(P::ExtractString(dump, QStringLiteral("name")), QStringLiteral(R"(say "hi" \ $(reboot))"));
    EXPECT_EQ(P::ExtractString(dump, QStringLiteral("guestFullName")), QString());
    EXPECT_EQ(P::ExtractString(dump, QStringLiteral("annotation")), std::nullopt);
    EXPECT_EQ(P::ExtractString(dump, QStringLiteral("missing")), std::nullopt);
    // A key matches whole property names only.
    EXPECT_EQ(P::ExtractString(dump, QStringLiteral("Name")), std::nullopt);
    EXPECT_EQ(P::ExtractString(dump, QStringLiteral("State")), std::nullopt);

    EXPECT_EQ(P::ExtractLong(dump, QStringLiteral("numCpu")), 4);
    EXPECT_EQ(P::ExtractLong(dump, QStringLiteral("memorySizeMB")), -12);
    EXPECT_EQ(P::ExtractLong(dump, QStringLiteral("nothing")), std::nullopt);
    EXPECT_THROW(P::ExtractLong(dump, QStringLiteral("uptimeSeconds")), FormatError);
    // A quoted value is not a number.
    EXPECT_EQ(P::ExtractLong(dump, QStringLiteral("powerState")), std::nullopt);

    EXPECT_EQ(P::ExtractBool(dump, QStringLiteral("toolsInstallerMounted")), false);
    EXPECT_EQ(P::ExtractBool(dump, QStringLiteral("template")), false);
    EXPECT_EQ(P::ExtractBool(QStringLiteral("connected = true,"), QStringLiteral("connected")), true);
    EXPECT_EQ(P::ExtractBool(dump, QStringLiteral("connected")), std::nullopt);
    // Regular-expression characters in a key match literally.
    EXPECT_EQ(P::ExtractLong(QStringLiteral("a.b = 1, axb = 2"), QStringLiteral("a.b")), 1);
}

TEST(EsxiReaders, DeviceEntriesAreWholeObjects)
{
    const QString text = QStringLiteral(R"((vim.vm.device.VirtualDevice) [
   (vim.vm.device.VirtualDisk) {
      backing = (vim.vm.device.VirtualDisk.FlatVer2BackingInfo) {
         fileName = "[datastore1] a/b.vmdk",
      },
   },
   (vim.vm.device.VirtualCdrom) {key = 3000},
   (vim.vm.device.VirtualE1000) {
      key = 4000,
)");
    const QList<P::DeviceEntry> entries = P::ParseVimDeviceEntries(text);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].Type, QStringLiteral("VirtualDisk"));
    EXPECT_TRUE(entries[0].Body.contains(QStringLiteral("FlatVer2BackingInfo) {")));
    EXPECT_TRUE(entries[0].Body.endsWith(QStringLiteral("},\n   ")));
    EXPECT_EQ(entries[1], (P::DeviceEntry{"VirtualCdrom", "key = 3000"}));
}
