// The SMB tool page against the loopback Samba: the form's refusals, a
// folder of a thousand files, a round trip and a bounded preview.
#include "app/pages/files/SmbToolViewModel.h"
#include "core/smb/SmbClientService.h"
#include "tests/app/files/FilesTestBed.h"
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
