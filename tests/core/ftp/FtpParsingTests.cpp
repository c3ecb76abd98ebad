#include "core/ftp/FtpParsing.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core::Ftp;

namespace {

std::optional<FtpReply> Feed(const QStringList& lines)
{
    FtpReplyAssembler assembler;
    for (const QString& line : lines) {
        if (auto reply = assembler.AddLine(line)) {
            return reply;
        }
    }
    return std::nullopt;
}

TEST(FtpReplyAssemblerTests, CollectsOneReplyFromItsLines)
{
    struct Case {
        const char* name;
        QStringList lines;
        std::optional<FtpReply> expected;
    };
    const QList<Case> cases{
        {"single line", {"220 Ready"}, FtpReply{220, "220 Ready"}},
        {"multi-line greeting ends at code and space",
         {"220-Welcome", "second line", "220 Ready"},
         FtpReply{220, "220 Ready"}},
        {"bare code neither starts nor ends", {"230", "230 Logged in"}, FtpReply{230, "230 Logged in"}},
        {"2301 sets the code but does not end", {"2301 x"}, std::nullopt},
        {"2301 then its end line", {"2301 x", "230 done"}, FtpReply{230, "230 done"}},
        {"inner line with the code and a space ends early",
         {"211-Features", "211 early", "211 End"},
         FtpReply{211, "211 early"}},
        {"other code inside a multi-line reply does not end it",
         {"150-a", "226 not yet", "150 ok"},
         FtpReply{150, "150 ok"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Feed(c.lines), c.expected) << c.name;
    }
}

TEST(FtpReplyAssemblerTests, RefusesWhatIsNotAnFtpReply)
{
    for (const QString& first :
         {QStringLiteral("HTTP/1.1 400"), QStringLiteral("2x0 Ready"), QStringLiteral("-12 x")}) {
        FtpReplyAssembler assembler;
        EXPECT_THROW(assembler.AddLine(first), FtpProtocolException) << first.toStdString();
    }
    // A server that never ends its reply cannot grow it without end.
    FtpReplyAssembler endless;
    endless.AddLine(QStringLiteral("220-start"));
    EXPECT_THROW(
        {
            for (int i = 0; i < FtpReplyAssembler::MaxLines + 1; ++i) {
                endless.AddLine(QStringLiteral("more"));
            }
        },
        FtpProtocolException);
}

TEST(FtpPasvTests, ReadsAddressAndDecimalPort)
{
    EXPECT_EQ(ParsePasvResponse(QStringLiteral("227 Entering Passive Mode (192,168,1,20,195,80)")),
              (FtpPassiveEndpoint{QStringLiteral("192.168.1.20"), 50000}));
    // Leading zeros are decimal, not octal; spaces after commas are allowed.
    EXPECT_EQ(ParsePasvResponse(QStringLiteral("227 =127,0,0,1, 010, 011")),
              (FtpPassiveEndpoint{QStringLiteral("127.0.0.1"), 10 * 256 + 11}));
}

TEST(FtpPasvTests, RefusesMissingOrOutOfRangeNumbers)
{
    for (const char* line : {"227 Entering Passive Mode", "227 (1,2,3,4,5)", "227 (1,2,3,4,256,1)",
                             "227 (1,2,3,4,1,99999999999999999999)", "227 (1,2,3,4,0,0)"}) {
        EXPECT_THROW(ParsePasvResponse(QString::fromLatin1(line)), FtpProtocolException) << line;
    }
}

TEST(FtpSizeTests, ReadsOnly213WithANumber)
{
    EXPECT_EQ(ParseSizeReply({213, QStringLiteral("213 1048576")}), 1048576);
    EXPECT_EQ(ParseSizeReply({213, QStringLiteral("213 12 34")}), std::nullopt);
    EXPECT_EQ(ParseSizeReply({550, QStringLiteral("550 No such file")}), std::nullopt);
    EXPECT_EQ(ParseSizeReply({213, QStringLiteral("213")}), std::nullopt);
}

TEST(FtpListingTests, MlsdLines)
{
    struct Case {
        const char* line;
        std::optional<FtpDirectoryEntry> expected;
    };
    const QList<Case> cases{
        {"type=file;size=1024;perm=r; report.pdf", FtpDirectoryEntry{"report.pdf", false, 1024}},
        {"Type=DIR;Size=4096; photos", FtpDirectoryEntry{"photos", true, 4096}},
        {"type=cdir; /home", std::nullopt},
        {"type=pdir; ..", std::nullopt},
        {"type=dir; .", std::nullopt},
        {"no semicolon at all", std::nullopt},
        {"; bare name", FtpDirectoryEntry{"bare name", false, std::nullopt}},
        {"type=file;size=abc;noequals; f", FtpDirectoryEntry{"f", false, std::nullopt}},
        {"type=file; name with trailing space ", FtpDirectoryEntry{"name with trailing space ", false, std::nullopt}},
        // The name is cut at its last semicolon.
        {"type=file;size=1; a;b", FtpDirectoryEntry{"b", false, 1}},
        {"type=OS.unix=symlink; link", FtpDirectoryEntry{"link", false, std::nullopt}},
    };
    for (const Case& c : cases) {
        const auto entries = ParseMlsdLines({QString::fromUtf8(c.line)});
        if (c.expected) {
            EXPECT_EQ(entries, QList<FtpDirectoryEntry>{*c.expected}) << c.line;
        } else {
            EXPECT_TRUE(entries.isEmpty()) << c.line;
        }
    }
}

TEST(FtpListingTests, UnixListLines)
{
    struct Case {
        const char* line;
        std::optional<FtpDirectoryEntry> expected;
    };
    const QList<Case> cases{
        {"drwxr-xr-x    2 user group     4096 Jan 10 12:00 My Documents",
         FtpDirectoryEntry{"My Documents", true, std::nullopt}},
        {"-rw-r--r-- 1 user group 123456 Mar  3  2023 notes.txt", FtpDirectoryEntry{"notes.txt", false, 123456}},
        {"-rw-r--r-- 1 user group size Mar  3  2023 notes.txt", FtpDirectoryEntry{"notes.txt", false, std::nullopt}},
        {"total 12", std::nullopt},
        {"drwxr-xr-x 2 user group 4096 Jan 10 12:00 .", std::nullopt},
        {"drwxr-xr-x 2 user group 4096 Jan 10 12:00 ..", std::nullopt},
        {"lrwxrwxrwx 1 user group 15 Jan 10 12:00 current -> releases/latest",
         FtpDirectoryEntry{"current -> releases/latest", false, 15}},
        // Without a group column a one-word name is lost, a longer one loses its first word.
        {"-rw-r--r-- 1 user 123 Mar 3 2023 notes.txt", std::nullopt},
        {"-rw-r--r-- 1 user 123 Mar 3 2023 my notes.txt", FtpDirectoryEntry{"notes.txt", false, std::nullopt}},
    };
    for (const Case& c : cases) {
        const auto entries = ParseUnixListLines({QString::fromUtf8(c.line)});
        if (c.expected) {
            EXPECT_EQ(entries, QList<FtpDirectoryEntry>{*c.expected}) << c.line;
        } else {
            EXPECT_TRUE(entries.isEmpty()) << c.line;
        }
    }
}

TEST(FtpListingTests, KeepOrderAndDuplicates)
{
    const QStringList mlsd{"type=file; b", "type=dir; a", "type=file; b"};
    const QList<FtpDirectoryEntry> parsed = ParseMlsdLines(mlsd);
    ASSERT_EQ(parsed.size(), 3);
    EXPECT_EQ(parsed[0].Name, "b");
    EXPECT_EQ(parsed[1].Name, "a");
    EXPECT_EQ(parsed[2], parsed[0]);
}

} // namespace
