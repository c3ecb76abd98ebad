#include "core/ssh/PowerShell.h"

#include "tests/support/PowerShellLiteral.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace Tollgard::Core::Ssh;
using Tollgard::Tests::ReadSingleQuotedLiteral;

namespace {

// Names that try to leave the literal with each quote PowerShell knows, or
// to reach cmd.exe with its own metacharacters.
const QString HostileNames[] = {
    QStringLiteral("plain"),
    QStringLiteral(""),
    QStringLiteral("it's"),
    QString::fromUtf8("x\u2019;Remove-Item C:\\t;\u2019"),
    QString::fromUtf8("\u2018a\u2019\u201Ab\u201B"),
    QStringLiteral("a&calc"),
    QStringLiteral("a|b<c>d^e%PATH%\"f\""),
    QStringLiteral("''"),
    QStringLiteral("$(Stop-Computer)`n$env:X"),
    QString::fromUtf8("Ümlaut \xF0\x9F\x98\x80 vm"),
};

} // namespace

TEST(PowerShellTest, EscapeDoublesEveryQuoteCharacterAndNothingElse)
{
    struct Case {
        QString In;
        QString Out;
    };
    const Case cases[] = {
        {QStringLiteral("web01"), QStringLiteral("web01")},
        {QStringLiteral("it's"), QStringLiteral("it''s")},
        {QString::fromUtf8("a\u2018b\u2019c\u201Ad\u201Be"),
         QString::fromUtf8("a\u2018\u2018b\u2019\u2019c\u201A\u201Ad\u201B\u201Be")},
        {QStringLiteral("a&b\"c`d$e"), QStringLiteral("a&b\"c`d$e")},
        // U+201C and U+201D are double quotes, no string delimiter inside single quotes.
        {QString::fromUtf8("\u201Cx\u201D"), QString::fromUtf8("\u201Cx\u201D")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PowerShell::EscapeSingleQuoted(c.In), c.Out) << c.In.toStdString();
    }
    EXPECT_EQ(PowerShell::QuoteLiteral(QStringLiteral("it's")), QStringLiteral("'it''s'"));
}

TEST(PowerShellTest, QuotedLiteralReadsBackAsTheWholeNameWithNothingAfterIt)
{
    for (const auto& name : HostileNames) {
        const QString script = QStringLiteral("Get-VM -Name ") + PowerShell::QuoteLiteral(name) + QStringLiteral(";X");
        qsizetype end = 0;
        const auto value = ReadSingleQuotedLiteral(script, 14, end);
        ASSERT_TRUE(value) << name.toStdString();
        EXPECT_EQ(*value, name);
        EXPECT_EQ(script.mid(end), QStringLiteral(";X")) << name.toStdString();
    }
}

TEST(PowerShellTest, EncodedCommandIsBase64OfUtf16LittleEndian)
{
    // "dir" in UTF-16LE is 64 00 69 00 72 00.
    EXPECT_EQ(PowerShell::EncodedCommand(QStringLiteral("dir")),
              QStringLiteral("powershell -NoProfile -NonInteractive -EncodedCommand ZABpAHIA"));
}

TEST(PowerShellTest, EncodedCommandCarriesAnyScriptPastCmdIntact)
{
    // Nothing cmd.exe acts on may appear in the line, whatever the script holds.
    const QRegularExpression inert(QStringLiteral("^[A-Za-z -]+ [A-Za-z0-9+/=]*$"));
    for (const auto& name : HostileNames) {
        const QString script = QStringLiteral("Stop-VM -Name ") + PowerShell::QuoteLiteral(name);
        const QString line = PowerShell::EncodedCommand(script);
        EXPECT_TRUE(inert.match(line).hasMatch()) << line.toStdString();
        EXPECT_EQ(PowerShell::DecodeEncodedCommand(line), script);
    }
}

TEST(PowerShellTest, DecodeRefusesWhatIsNotAnEncodedCommand)
{
    EXPECT_FALSE(PowerShell::DecodeEncodedCommand(QStringLiteral("ls -l")));
    EXPECT_FALSE(
        PowerShell::DecodeEncodedCommand(QStringLiteral("powershell -NoProfile -NonInteractive -EncodedCommand ZA")));
    EXPECT_FALSE(
        PowerShell::DecodeEncodedCommand(QStringLiteral("powershell -NoProfile -NonInteractive -EncodedCommand Z!AA")));
}

TEST(PowerShellTest, ErrorTextDecodesClixmlErrorRecordsAndKeepsPlainText)
{
    struct Case {
        const char* Name;
        QByteArray StandardError;
        QString Expected;
    };
    // What PowerShell 5.1 writes for its own error to a redirected standard
    // error: the marker line, then one <Objs> document; progress records
    // before the error are no message.
    const QByteArray clixml =
        "#< CLIXML\r\n<Objs Version=\"1.1.0.1\" xmlns=\"http://schemas.microsoft.com/powershell/2004/04\">"
        "<Obj S=\"progress\" RefId=\"0\"><TN RefId=\"0\"><T>System.Management.Automation.PSCustomObject</T></TN>"
        "<MS><I64 N=\"SourceId\">1</I64></MS></Obj>"
        "<S S=\"Error\">Der Begriff \"Get-VM\" wurde nicht erkannt._x000D__x000A_</S>"
        "<S S=\"Error\">In Zeile:1 Zeichen:1 (B\xC3\xBCro_x005F_x)_x000D__x000A_</S></Objs>";
    const Case cases[] = {
        {"plain UTF-8", "  Zugriff verweigert: B\xC3\xBCro\r\n", QString::fromUtf8("Zugriff verweigert: B\u00FCro")},
        {"CLIXML", clixml,
         QString::fromUtf8("Der Begriff \"Get-VM\" wurde nicht erkannt.\nIn Zeile:1 Zeichen:1 (B\u00FCro_x)")},
        {"text before the marker stays",
         "ERROR: first\r\n" + clixml.left(clixml.indexOf("<S S=\"Error\">In")) + "</Objs>",
         QStringLiteral("ERROR: first\nDer Begriff \"Get-VM\" wurde nicht erkannt.")},
        {"two documents",
         "#< CLIXML\r\n<Objs><S S=\"Error\">a_x000A_</S></Objs>#< CLIXML\r\n<Objs><S S=\"Error\">b</S></Objs>",
         QStringLiteral("a\nb")},
        {"progress only", "#< CLIXML\r\n<Objs><Obj S=\"progress\" RefId=\"0\"></Obj></Objs>", QString()},
        {"warnings are not errors", "#< CLIXML\r\n<Objs><S S=\"Warning\">w</S><S S=\"Error\">e</S></Objs>",
         QStringLiteral("e")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PowerShell::ErrorText(c.StandardError), c.Expected) << c.Name;
    }
}

TEST(PowerShellTest, NativeToolsPassTheirTextOnThroughTheUtf8Writers)
{
    const QString script = PowerShell::NativeToolsScript({QStringLiteral("appcmd.exe stop site '/site.name:a'"),
                                                          QStringLiteral("appcmd.exe start site '/site.name:a'")});
    EXPECT_TRUE(script.startsWith(PowerShell::Utf8Script(QString())));
    // Each tool is captured (its standard error too) rather than left to
    // write through the console's code page; the last one's status counts,
    // and a tool that cannot start leaves the status at 1.
    EXPECT_TRUE(script.contains(
        QStringLiteral("$LASTEXITCODE=1;$t+=@(@(try{appcmd.exe stop site '/site.name:a' 2>&1}catch{$_})")));
    EXPECT_TRUE(
        script.contains(QStringLiteral("$LASTEXITCODE=1;$t+=@(@(try{appcmd.exe start site '/site.name:a' 2>&1}")));
    EXPECT_TRUE(script.endsWith(
        QStringLiteral("$c=$LASTEXITCODE;$s=$t -join [char]10;if($c -eq 0){W $s}elseif($s){E $s};exit $c")));
    EXPECT_TRUE(
        QString::fromLatin1(PowerShell::Utf8WriterFunction).contains(QStringLiteral("[Console]::OpenStandardError()")));
}
