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
        {QString::fromUtf8("a\u2018b\u2019c\u201Ad\u201Be"), QString::fromUtf8("a\u2018\u2018b\u2019\u2019c\u201A\u201Ad\u201B\u201Be")},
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
    EXPECT_FALSE(PowerShell::DecodeEncodedCommand(QStringLiteral("powershell -NoProfile -NonInteractive -EncodedCommand ZA")));
    EXPECT_FALSE(PowerShell::DecodeEncodedCommand(QStringLiteral("powershell -NoProfile -NonInteractive -EncodedCommand Z!AA")));
}
