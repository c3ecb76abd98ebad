// The SMB tool page against the loopback Samba: the form's refusals, a
// folder of a thousand files, a round trip and a bounded preview.
#include "app/pages/files/SmbToolViewModel.h"
#include "core/smb/SmbClientService.h"
#include "tests/app/files/FilesTestBed.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeSmbServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SambaFixture.h"

#include <QDir>

using namespace Tollgard;
using App::Pages::Files::SmbToolViewModel;
using App::Theme::Tone;
using Core::Async::WaitFor;
using namespace Tollgard::Tests;

TEST(SmbToolPeerTest, AgainstTheLoopbackSamba)
{
    TOLLGARD_REQUIRE_SAMBA();
    auto server = SambaFixture::Start();
    ASSERT_TRUE(server);
    const QString many = server->ShareDirectory() + QStringLiteral("/many");
    QDir().mkpath(many);
    for (int i = 0; i < 1000; ++i) {
        WriteAll(many + QStringLiteral("/f%1.txt").arg(i, 4, 10, QLatin1Char('0')), "x");
    }
    WriteAll(server->ShareDirectory() + QStringLiteral("/server.log"), QByteArray(3'000'000, 'L'));

    FilesBed bed;
    bed.AddIdentity(QStringLiteral("samba"), QString::fromLatin1(SambaFixture::User),
                    QString::fromLatin1(SambaFixture::Password));
    Core::Smb::SmbClientService smb;
    auto& page = bed.Show(std::make_unique<SmbToolViewModel>(bed.Services(), smb));

    // Host and share are needed; a port out of range is refused.
    page.setHost(QStringLiteral("127.0.0.1"));
    WaitFor(page.BrowseAsync());
    EXPECT_EQ(page.BrowseError(), Str("files.smb.hostAndShareNeeded"));
    page.setShare(QStringLiteral(" share "));
    page.setPort(QStringLiteral("70000"));
    WaitFor(page.BrowseAsync());
    EXPECT_EQ(page.BrowseError(), Str("files.badPort"));

    page.setPort(QString::number(server->Port()));
    page.setIdentityIndex(0);
    EXPECT_EQ(page.Username(), QString::fromLatin1(SambaFixture::User));
    WaitFor(page.BrowseAsync());
    ASSERT_TRUE(page.BrowseError().isEmpty()) << page.BrowseError().toStdString();
    EXPECT_FALSE(bed.Dialogs.IsOpen());
    WaitFor(page.OpenEntryAsync(RowOf(*page.Entries(), QStringLiteral("many"))));
    EXPECT_EQ(page.CurrentPath(), QStringLiteral("/many"));
    EXPECT_EQ(page.Entries()->rowCount(), 1000);
    WaitFor(page.GoUpAsync());

    RoundTrip(bed, page, QStringLiteral("/payload.bin"), server->ShareDirectory() + QStringLiteral("/payload.bin"));

    WaitFor(page.PreviewEntryAsync(RowOf(*page.Entries(), QStringLiteral("server.log"))));
    ASSERT_EQ(bed.Routes.Previews.size(), 1);
    EXPECT_EQ(bed.Routes.Previews.last(), QByteArray(SmbToolViewModel::PreviewReadBytes, 'L'));

    // A wrong password is a failure that says so, and nothing stays busy.
    page.setPassword(QStringLiteral("wrong"));
    page.setRemotePath(QStringLiteral("/missing.bin"));
    WaitFor(page.StartAsync());
    EXPECT_EQ(page.StatusTone(), Tone::Danger);
    EXPECT_FALSE(page.IsTransferring());
    EXPECT_FALSE(QFileInfo::exists(bed.Downloads.filePath(QStringLiteral("missing.bin"))));
}

namespace {

// The page, signed in to the fixture's share with its account.
SmbToolViewModel& OpenShare(FilesBed& bed, Core::Smb::SmbClientService& smb, const SambaFixture& server)
{
    bed.AddIdentity(QStringLiteral("samba"), QString::fromLatin1(SambaFixture::User),
                    QString::fromLatin1(SambaFixture::Password));
    auto& page = bed.Show(std::make_unique<SmbToolViewModel>(bed.Services(), smb));
    page.setHost(QStringLiteral("127.0.0.1"));
    page.setPort(QString::number(server.Port()));
    page.setShare(QString::fromLatin1(SambaFixture::Share));
    page.setIdentityIndex(0);
    return page;
}

// Neither the server's status code nor the library's English words.
void ExpectNoForeignWords(const QString& said)
{
    for (const char* foreign : {"0xC", "STATUS", "connection", "Connection", "closed", "lost", "Writing"}) {
        EXPECT_FALSE(said.contains(QString::fromLatin1(foreign))) << said.toStdString();
    }
}

} // namespace

// The server's process for the session is killed in the middle of a
// download: in German, the page says the connection was lost during the
// work, never that the host could not be reached.
TEST(SmbToolPeerTest, ASessionDroppedMidDownloadIsSaidInGerman)
{
    TOLLGARD_REQUIRE_SAMBA();
    auto server = SambaFixture::Start();
    ASSERT_TRUE(server);
    WriteSparse(server->ShareDirectory() + QStringLiteral("/big.bin"), qint64(1) << 30);
    InGerman german;
    FilesBed bed;
    Core::Smb::SmbClientService smb;
    auto& page = OpenShare(bed, smb, *server);

    DropOnFirstProgress drop(page, server->Pid(), server->Port());
    page.setOperation(1);
    page.setRemotePath(QStringLiteral("/big.bin"));
    WaitFor(page.StartAsync());
    ASSERT_TRUE(drop.Dropped());
    const QString said = page.StatusText();
    EXPECT_TRUE(said.contains(QStringLiteral("abgebrochen, bevor die Arbeit fertig war"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("nicht erreichbar"))) << said.toStdString();
    ExpectNoForeignWords(said);
    EXPECT_EQ(page.StatusTone(), Tone::Danger);
    EXPECT_FALSE(page.IsTransferring());
}

// A share on a small file system of its own: an upload that does not fit
// says the server's disk is full, in German, and the file it was to replace
// is still there, whole.
TEST(SmbToolPeerTest, AnUploadOntoAFullShareSaysSoAndKeepsTheFileItReplaces)
{
    TOLLGARD_REQUIRE_AVAILABLE("A share on a file system of its own", SambaFixture::SizedShareUnavailableReason());
    SambaFixture::Options options;
    options.ShareBytes = 8 * 1024 * 1024;
    auto server = SambaFixture::Start(options);
    ASSERT_TRUE(server);
    const QString served = server->ServedShareDirectory();
    const QByteArray kept = RandomBytes(200'000, 11);
    WriteAll(served + QStringLiteral("/report.bin"), kept);
    WriteAll(served + QStringLiteral("/filler.bin"), QByteArray(5 * 1024 * 1024, 'f'));
    InGerman german;
    FilesBed bed;
    Core::Smb::SmbClientService smb;
    auto& page = OpenShare(bed, smb, *server);

    page.pickFile(bed.LocalFile(QStringLiteral("report.bin"), RandomBytes(4 * 1024 * 1024, 12)));
    page.setOperation(0);
    page.setRemotePath(QStringLiteral("/report.bin"));
    RunAnswering(bed, page.StartAsync(), true);
    const QString said = page.StatusText();
    EXPECT_TRUE(said.contains(QStringLiteral("ist voll"))) << said.toStdString();
    ExpectNoForeignWords(said);
    EXPECT_EQ(page.StatusTone(), Tone::Danger);
    EXPECT_EQ(ReadAll(served + QStringLiteral("/report.bin")), kept);
    // Nothing of the cut upload stays beside it.
    EXPECT_EQ(QDir(served).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("filler.bin"), QStringLiteral("report.bin")}));
}

namespace {

// The page, signed in to the fake server's share.
SmbToolViewModel& OpenFakeShare(FilesBed& bed, Core::Smb::SmbClientService& smb, const FakeSmbServer& server)
{
    bed.AddIdentity(QStringLiteral("fake"), QStringLiteral("u"), QString::fromLatin1(FakeSmbServer::Password));
    auto& page = bed.Show(std::make_unique<SmbToolViewModel>(bed.Services(), smb));
    page.setHost(QStringLiteral("127.0.0.1"));
    page.setPort(QString::number(server.Port()));
    page.setShare(QStringLiteral("s"));
    page.setIdentityIndex(0);
    return page;
}

} // namespace

// A server that answers in a way that cannot be used: in German, the page
// says so with the reason in German after the kind's sentence, and the
// server's status (its own words) kept as it came.
TEST(SmbToolTest, UnusableRepliesAreExplainedInGerman)
{
    const QByteArray noHeader = FakeSmbServer::Frame(QByteArray(64, 'x'));
    const struct {
        const char* name;
        FakeSmbServer::Options options;
        const char* kind;
        const char* reason;
        QVariantList arguments;
    } cases[] = {
        {"no SMB2 header", {.RawAnswer = std::pair{0, noHeader}}, "failure.protocolError", "smb.badHeader", {}},
        {"forged signature", {.ForgeSignatures = true}, "failure.protocolError", "smb.badSignature", {}},
        {"other dialect", {.Dialect = 0x0300}, "failure.protocolError", "smb.otherDialect", {"0x0300"}},
        {"negotiation refused",
         {.NegotiateStatus = 0xC0000001},
         "failure.hostError",
         "smb.negotiationFailed",
         {"0xC0000001"}},
    };
    InGerman german;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmbServer server(c.options);
        FilesBed bed;
        Core::Smb::SmbClientService smb{std::chrono::seconds(10)};
        auto& page = OpenFakeShare(bed, smb, server);
        WaitFor(page.BrowseAsync());
        EXPECT_EQ(page.BrowseError(),
                  Str("failure.sentence",
                      {Str("files.listAction"), Str("failure.withDetail", {Str(c.kind), Str(c.reason, c.arguments)})}));
    }
}

// The server refuses the temporary file beside the target for a full disk:
// the question whether to write in place says so in German.
TEST(SmbToolTest, ARefusedTemporaryFileIsAskedAboutWithItsReason)
{
    InGerman german;
    FakeSmbServer server({.NewFileStatus = 0xC000007F});
    FilesBed bed;
    Core::Smb::SmbClientService smb{std::chrono::seconds(10)};
    auto& page = OpenFakeShare(bed, smb, server);
    page.pickFile(bed.LocalFile(QStringLiteral("report.bin"), RandomBytes(1000, 3)));
    page.setOperation(0);
    page.setRemotePath(QStringLiteral("/report.bin"));
    // The fake server has a file at every path: the replace question comes
    // first, and is accepted; the write in place is declined.
    bool done = false;
    auto watched = [](QCoro::Task<> inner, bool& flag) -> QCoro::Task<> {
        co_await std::move(inner);
        flag = true;
    };
    auto running = watched(page.StartAsync(), done);
    QStringList asked;
    EXPECT_TRUE(Within([&] {
        if (bed.Dialogs.IsOpen()) {
            asked.append(bed.Dialogs.Message());
            bed.Dialogs.answer(asked.size() == 1);
        }
        return done;
    }));
    WaitFor(std::move(running));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.last(), Str("files.temporaryRefused", {QStringLiteral("/report.bin"), Str("failure.diskFull")}));
    EXPECT_TRUE(server.Writes.isEmpty());
}
