// The file transfer pages in the real window: they load without a QML
// warning, show their cards, take the keyboard, and the browser, the preview
// page and the transfer controls follow their view models.
#include "app/pages/files/FtpToolViewModel.h"
#include "app/pages/files/RemoteFilePreviewViewModel.h"
#include "app/pages/files/SftpToolViewModel.h"
#include "app/pages/files/SmbToolViewModel.h"
#include "tests/app/window/SftpPage.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"
#include "tests/support/FtpServers.h"
#include "tests/support/PeerRequirement.h"
#include "tests/support/SshdFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Tollgard;

namespace {

bool Visible(Tests::WindowHarness& app, const char* name)
{
    auto* item = app.Item(name);
    return item != nullptr && item->isVisible();
}

// A local file of that content, for the upload.
QString LocalFile(const QTemporaryDir& folder, const QByteArray& content)
{
    const QString file = folder.filePath(QStringLiteral("notes.txt"));
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
    return file;
}

// The FTP tool page opened from the hub, set for an anonymous login to the
// server; null (and a failure) when it did not open.
App::Pages::Files::FtpToolViewModel* OpenFtpPage(Tests::WindowHarness& app, const Tests::VsftpdFixture& server)
{
    app.shell->Routes().OpenTool(App::Pages::ToolPage::Ftp);
    auto* page = qobject_cast<App::Pages::Files::FtpToolViewModel*>(app.Navigator().ShownPage());
    EXPECT_NE(page, nullptr);
    if (page == nullptr || !Tests::Eventually([&] { return Visible(app, "hostEntry"); })) {
        ADD_FAILURE() << "the FTP page did not show";
        return nullptr;
    }
    page->setHost(QStringLiteral("127.0.0.1"));
    page->setPort(QString::number(server.Port()));
    page->setAnonymous(true);
    return page;
}

} // namespace

TEST(FileToolWindowTest, SftpPageAndPreview)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    app.shell->Routes().OpenSftpTool();
    auto* page = qobject_cast<App::Pages::Files::SftpToolViewModel*>(app.Navigator().ShownPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Tests::WaitForFocus(app, "hostEntry"));
    EXPECT_TRUE(Visible(app, "sshKeySection"));
    EXPECT_FALSE(Visible(app, "identitySection"));
    EXPECT_TRUE(Visible(app, "noCredentialsLabel"));
    EXPECT_FALSE(Visible(app, "browserCard"));
    EXPECT_TRUE(Visible(app, "uploadSection"));
    EXPECT_FALSE(Visible(app, "transferProgressBar"));

    // Typing goes to the host; Tab moves on to the port.
    ASSERT_TRUE(Tests::TypeInto(app, "hostEntry", QStringLiteral("files.lan")));
    EXPECT_EQ(page->Host(), QStringLiteral("files.lan"));
    ASSERT_TRUE(Tests::KeyTo(app, "hostEntry", Qt::Key_Tab));
    EXPECT_TRUE(Tests::WaitForFocus(app, "portEntry"));

    page->setOperation(1);
    page->setAuthMethod(1);
    Tests::Settle();
    EXPECT_FALSE(Visible(app, "uploadSection"));
    EXPECT_TRUE(Visible(app, "downloadSection"));
    EXPECT_TRUE(Visible(app, "identitySection"));

    // Browse with no credential: the browser shows why, and in a small
    // window it comes into sight below the form.
    app.window->resize(640, 480);
    Tests::Settle();
    QMetaObject::invokeMethod(page, "browse");
    ASSERT_TRUE(Tests::Eventually([&] { return Visible(app, "browseErrorLabel"); }));
    EXPECT_TRUE(Visible(app, "browserCard"));
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* error = app.Item("browseErrorLabel");
        const QRectF area = error->mapRectToScene(QRectF(0, 0, error->width(), error->height()));
        return area.top() >= 0 && area.bottom() <= app.window->height();
    }));
    page->Entries()->Replace({{QStringLiteral("etc"), true, {}}, {QStringLiteral("<b>notes</b>.txt"), false, 12}});
    Tests::Settle();
    EXPECT_NE(app.Item("previewButton"), nullptr);
    // A file row taken by the keyboard: Enter puts its path in the transfer.
    QQuickItem* fileRow = nullptr;
    for (auto* item : app.Items()) {
        if (item->objectName() == QLatin1String("entryRow") &&
            item->property("name").toString().endsWith(QLatin1String(".txt"))) {
            fileRow = item;
        }
    }
    ASSERT_NE(fileRow, nullptr);
    ASSERT_TRUE(Tests::PressWhenReady(app, fileRow, Qt::Key_Return));
    EXPECT_TRUE(Tests::WaitUntil([&] { return page->RemotePath() == QStringLiteral("/<b>notes</b>.txt"); },
                                 "Enter on the file row to put its path in the transfer"))
        << page->RemotePath().toStdString();

    app.shell->Routes().OpenRemoteFilePreview(QStringLiteral("notes.txt"), QByteArray(300'000, 'a'));
    ASSERT_TRUE(Tests::Eventually([&] { return Visible(app, "previewContent"); }));
    EXPECT_TRUE(Visible(app, "truncationNotice"));
    EXPECT_EQ(app.Item("previewContent")->property("text").toString().size(), 204800);
}

// The FTP and SMB pages load and take the keyboard; the FTP credentials hide
// for the anonymous login.
TEST(FileToolWindowTest, FtpAndSmbPages)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    app.shell->Routes().OpenTool(App::Pages::ToolPage::Ftp);
    auto* ftp = qobject_cast<App::Pages::Files::FtpToolViewModel*>(app.Navigator().ShownPage());
    ASSERT_NE(ftp, nullptr);
    ASSERT_TRUE(Tests::WaitForFocus(app, "hostEntry"));
    EXPECT_TRUE(Visible(app, "credentialsPanel"));
    EXPECT_EQ(app.Item("passwordEntry")->property("echoMode").toInt(), 2); // TextInput.Password
    // The focused password field hides with its panel: the focus goes on to
    // the control Tab reaches next, which shows.
    app.Item("passwordEntry")->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(Tests::WaitForFocus(app, "passwordEntry"));
    ftp->setAnonymous(true);
    Tests::Settle();
    EXPECT_FALSE(Visible(app, "credentialsPanel"));
    EXPECT_TRUE(Tests::WaitUntil(
        [&] {
            auto* focused = app.window->activeFocusItem();
            return focused && focused->isVisible() && focused->activeFocusOnTab();
        },
        "the focus to move on from the hidden password field"))
        << Tests::DescribeItem(app.window->activeFocusItem());
    app.Item("hostEntry")->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(Tests::KeyTo(app, "hostEntry", Qt::Key_Escape));
    ASSERT_TRUE(Tests::Eventually([&] { return app.Navigator().Depth(1) <= 1 && app.Navigator().Depth(0) <= 1; }));

    app.shell->Routes().OpenTool(App::Pages::ToolPage::Smb);
    auto* smb = qobject_cast<App::Pages::Files::SmbToolViewModel*>(app.Navigator().ShownPage());
    ASSERT_NE(smb, nullptr);
    ASSERT_TRUE(Tests::Eventually([&] { return Visible(app, "shareEntry"); }));
    EXPECT_TRUE(Tests::WaitForFocus(app, "hostEntry"));
    EXPECT_TRUE(Visible(app, "noIdentitiesLabel"));
    QMetaObject::invokeMethod(smb, "start");
    ASSERT_TRUE(Tests::Eventually([&] { return Visible(app, "statusLine"); }));
}

// The trust question by keyboard, against the loopback sshd: a question
// starts on its accept button and a change on cancel; Escape declines and
// nothing is listed; Enter (after Tab, for a change) accepts, and the browse
// that asked goes on. A changed key is asked about by the browse that meets
// it, naming the old key first.
TEST(FileToolWindowTest, SftpTrustQuestionByKeyboard)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);
    Tests::WindowHarness app;
    const Core::Credentials::IdentityCredential login{QUuid::createUuid(), QStringLiteral("test"),
                                                      QString::fromLatin1(Tests::SshdFixture::User),
                                                      QString::fromLatin1(Tests::SshdFixture::Password)};
    Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(login));
    ASSERT_TRUE(app.Open());
    auto* page = Tests::OpenSftpForIdentity(app, *sshd);
    ASSERT_NE(page, nullptr);
    page->setRemotePath(QStringLiteral("/"));
    auto& dialogs = *app.shell->Dialogs();

    struct Step {
        const char* What;
        bool NewKey;
        QList<Qt::Key> Keys;
        bool Listed;
    };
    const Step steps[] = {
        {"first use, Escape", false, {Qt::Key_Escape}, false},
        {"first use, Enter", false, {Qt::Key_Return}, true},
        {"changed key, Escape", true, {Qt::Key_Escape}, false},
        {"changed key, Tab and Enter", false, {Qt::Key_Tab, Qt::Key_Return}, true},
    };
    QString confirmed;
    for (const auto& step : steps) {
        if (step.NewKey) {
            sshd->RestartWithNewHostKey();
        }
        QMetaObject::invokeMethod(page, "browse");
        ASSERT_TRUE(Tests::WaitForDialogKeys(app)) << step.What;
        const QString message = dialogs.Message();
        if (confirmed.isEmpty()) {
            EXPECT_EQ(message, App::Localization::Text("trust.firstUseMessage", {sshd->HostKeyFingerprint()}))
                << step.What;
        } else {
            EXPECT_EQ(message, App::Localization::Text("trust.changedMessage", {confirmed, sshd->HostKeyFingerprint()}))
                << step.What;
        }
        for (const Qt::Key key : step.Keys) {
            // Each key once the question's focus settled (Tab moves it on).
            auto* before = app.window->activeFocusItem();
            ASSERT_TRUE(Tests::KeyTo(app, before, key)) << step.What;
            if (key == Qt::Key_Tab) {
                ASSERT_TRUE(Tests::WaitUntil([&] { return app.window->activeFocusItem() != before; },
                                             "Tab to move the focus in the question"))
                    << step.What;
            }
        }
        ASSERT_TRUE(Tests::Eventually([&] { return !dialogs.IsPending() && !page->IsBrowsing(); })) << step.What;
        if (step.Listed) {
            EXPECT_TRUE(page->BrowseError().isEmpty()) << step.What << ": " << page->BrowseError().toStdString();
            EXPECT_GT(page->Entries()->rowCount(), 0) << step.What;
            confirmed = sshd->HostKeyFingerprint();
        } else {
            EXPECT_EQ(page->BrowseError(), App::Localization::Text("failure.declined")) << step.What;
            EXPECT_EQ(page->Entries()->rowCount(), 0) << step.What;
        }
    }
}

// An upload into a folder browsed to, in the window against the loopback
// vsftpd: the picked file goes into that folder under its own name, and once
// it is there the browser lists it where it said the folder was empty.
TEST(FileToolWindowTest, FtpUploadIsListedInTheBrowsedFolder)
{
    TOLLGARD_REQUIRE_PEER(Tests::VsftpdFixture);
    auto server = Tests::VsftpdFixture::Start();
    ASSERT_TRUE(server);
    QTemporaryDir local;
    const QString file = LocalFile(local, "uploaded from the window\n");
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto* page = OpenFtpPage(app, *server);
    ASSERT_NE(page, nullptr);
    page->setSecurity(1);
    page->setRemotePath(QStringLiteral("/upload/"));
    auto& dialogs = *app.shell->Dialogs();
    ASSERT_TRUE(Tests::PressWhenReady(app, "browseButton"));
    // The certificate's first use, accepted where the question starts.
    ASSERT_TRUE(Tests::Eventually([&] { return dialogs.IsOpen(); }));
    ASSERT_TRUE(Tests::WaitForDialogKeys(app));
    ASSERT_TRUE(Tests::PressWhenReady(app, "dialogAcceptButton", Qt::Key_Return));
    ASSERT_TRUE(Tests::Eventually([&] { return !page->IsBrowsing() && Visible(app, "emptyFolderLabel"); }))
        << page->BrowseError().toStdString();
    EXPECT_EQ(page->CurrentPath(), QStringLiteral("/upload"));

    page->setRemotePath(QString());
    page->pickFile(QUrl::fromLocalFile(file));
    Tests::Settle();
    EXPECT_EQ(app.Item("remotePathEntry")->property("text").toString(), QStringLiteral("/upload/notes.txt"));
    ASSERT_TRUE(Tests::PressWhenReady(app, "startButton"));
    const auto listed = [&] {
        for (auto* item : app.Items()) {
            if (item->objectName() == QLatin1String("entryRow") && item->isVisible() &&
                item->property("name").toString() == QLatin1String("notes.txt")) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(Tests::Eventually(listed)) << page->StatusText().toStdString();
    EXPECT_FALSE(Visible(app, "emptyFolderLabel"));
    EXPECT_EQ(page->StatusTone(), App::Theme::Tone::Success) << page->StatusText().toStdString();
    QFile arrived(server->Root() + QStringLiteral("/upload/notes.txt"));
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_EQ(arrived.readAll(), QByteArray("uploaded from the window\n"));
}

// Uploading over a file that is there: while "Replace the file?" waits,
// nothing is being sent, so the page shows no "Uploading", no progress and
// no Cancel; answered by keyboard (Escape declines, Tab to Replace and Enter
// replaces), the progress shows only once the file is being sent.
TEST(FileToolWindowTest, TheUploadShowsItsProgressOnlyOnceTheReplaceQuestionIsAnswered)
{
    TOLLGARD_REQUIRE_PEER(Tests::VsftpdFixture);
    auto server = Tests::VsftpdFixture::Start();
    ASSERT_TRUE(server);
    server->WriteFile(QStringLiteral("upload/notes.txt"), "the old notes\n");
    QTemporaryDir local;
    const QString file = LocalFile(local, "the new notes\n");
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto* page = OpenFtpPage(app, *server);
    ASSERT_NE(page, nullptr);
    page->pickFile(QUrl::fromLocalFile(file));
    page->setRemotePath(QStringLiteral("/upload/notes.txt"));
    auto& dialogs = *app.shell->Dialogs();
    const auto arrived = [&] {
        QFile stored(server->Root() + QStringLiteral("/upload/notes.txt"));
        return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
    };
    // Whether the page shows a transfer under way.
    const auto showsProgress = [&] {
        return Visible(app, "transferProgressBar") || Visible(app, "cancelTransferButton") ||
               page->StatusText() == App::Localization::Text("files.uploading");
    };

    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "declined");
        ASSERT_TRUE(Tests::PressWhenReady(app, "startButton"));
        ASSERT_TRUE(Tests::WaitForDialogKeys(app));
        EXPECT_EQ(dialogs.Message(),
                  App::Localization::Text("files.replaceQuestion", {"/upload/notes.txt", "notes.txt"}));
        Tests::Settle();
        EXPECT_FALSE(showsProgress());
        EXPECT_FALSE(app.Item("startButton")->property("busy").toBool());
        auto* question = app.window->activeFocusItem();
        EXPECT_EQ(question->objectName(), QStringLiteral("dialogCancelButton"));
        if (replace) {
            ASSERT_TRUE(Tests::KeyTo(app, question, Qt::Key_Tab));
            ASSERT_TRUE(Tests::WaitUntil(
                [&] { return app.window->activeFocusItem()->objectName() == QLatin1String("dialogAcceptButton"); },
                "Tab to reach Replace"));
            ASSERT_TRUE(Tests::KeyTo(app, app.window->activeFocusItem(), Qt::Key_Return));
            ASSERT_TRUE(Tests::WaitUntil([&] { return !page->IsTransferring(); }, "the upload to end"));
            EXPECT_EQ(page->StatusText(),
                      App::Localization::Text("files.uploadDone", {"notes.txt", "/upload/notes.txt"}));
            EXPECT_EQ(arrived(), QByteArray("the new notes\n"));
        } else {
            ASSERT_TRUE(Tests::KeyTo(app, question, Qt::Key_Escape));
            ASSERT_TRUE(Tests::WaitUntil([&] { return !page->IsTransferring(); }, "the declined upload to end"));
            EXPECT_EQ(page->StatusText(), App::Localization::Text("files.uploadDeclined",
                                                                  {App::Localization::Text("files.remoteUnchanged",
                                                                                           {"/upload/notes.txt"})}));
            EXPECT_EQ(arrived(), QByteArray("the old notes\n"));
        }
        EXPECT_FALSE(dialogs.IsPending());
        EXPECT_FALSE(showsProgress());
    }
}

namespace {

QRectF SceneRect(const QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// A folder tree the test user of the loopback sshd may read.
void WriteTree(const QString& top, const QStringList& files)
{
    for (const QString& name : files) {
        const QString path = top + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.setPermissions(file.permissions() | QFile::ReadOther | QFile::ReadGroup);
    }
    QDirIterator folders(top, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList all{top};
    while (folders.hasNext()) {
        all << folders.next();
    }
    for (const QString& folder : all) {
        QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadOther | QFile::ExeOther |
                                          QFile::ReadGroup | QFile::ExeGroup);
    }
}

// The SFTP page in a 640x480 window, logged in to the loopback sshd with a
// stored identity, its browser listing `folder` (the host key accepted).
struct SftpBrowser {
    std::unique_ptr<Tests::SshdFixture> sshd;
    Tests::WindowHarness app;
    App::Pages::Files::SftpToolViewModel* page = nullptr;

    void Open(const QString& folder)
    {
        sshd = Tests::SshdFixture::Start();
        ASSERT_TRUE(sshd);
        Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(
            {QUuid::createUuid(), QStringLiteral("test"), QString::fromLatin1(Tests::SshdFixture::User),
             QString::fromLatin1(Tests::SshdFixture::Password)}));
        ASSERT_TRUE(app.Open());
        app.window->resize(640, 480);
        page = Tests::OpenSftpForIdentity(app, *sshd);
        ASSERT_NE(page, nullptr);
        page->setRemotePath(folder + QLatin1Char('/'));
        ASSERT_TRUE(Tests::ClickWhenReady(app, "browseButton"));
        ASSERT_TRUE(Tests::WaitForDialogKeys(app));
        ASSERT_TRUE(Tests::ClickWhenReady(app, "dialogAcceptButton"));
        ASSERT_TRUE(Tests::WaitUntil([&] { return !page->IsBrowsing() && page->Entries()->rowCount() > 0; },
                                     "the folder listed"))
            << page->BrowseError().toStdString();
    }

    QQuickItem* Row(const QString& name) const
    {
        for (auto* item : app.Items()) {
            if (item->objectName() == QLatin1String("entryRow") && item->isVisible() &&
                item->property("name").toString() == name) {
                return item;
            }
        }
        return nullptr;
    }

    bool InWindow(const QQuickItem* item) const
    {
        return item && QRectF(QPointF(0, 0), app.window->size()).contains(SceneRect(item));
    }

    bool Moving() const { return Tests::AnyMoving(app); }

    // Turns the wheel over the page, one notch at a time, until the
    // condition holds.
    ::testing::AssertionResult WheelUntil(const std::function<bool()>& condition, const std::string& what)
    {
        return Tests::WheelUntil(app, condition, what);
    }
};

} // namespace

// Folders opened by the mouse at 640x480 show their listing from its top:
// a folder tapped low in a long listing shows its path, Up and its one row,
// and Up from there shows the long listing's path and first rows, not its
// end at the window's bottom edge.
TEST(FileToolWindowTest, AnOpenedFolderShowsItsListingFromTheTop)
{
    TOLLGARD_REQUIRE_SSHD();
    QTemporaryDir remote;
    QStringList files;
    for (int i = 1; i <= 9; ++i) {
        files << QStringLiteral("folder%1/inside%1.txt").arg(i);
    }
    WriteTree(remote.path(), files);
    SftpBrowser bed;
    bed.Open(remote.path());
    auto& app = bed.app;
    ASSERT_TRUE(bed.WheelUntil([&] { return bed.InWindow(bed.Row(QStringLiteral("folder9"))); },
                               "the wheel to bring the last folder into sight"));

    struct Step {
        const char* What;
        std::function<QQuickItem*()> Click;
        QString Folder;
        QString FirstRow;
    };
    const Step steps[] = {
        {"the last folder tapped", [&] { return bed.Row(QStringLiteral("folder9")); },
         remote.path() + QStringLiteral("/folder9"), QStringLiteral("inside9.txt")},
        {"Up", [&] { return app.Item("upButton"); }, remote.path(), QStringLiteral("folder1")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        ASSERT_TRUE(Tests::ClickWhenReady(app.window, step.Click()));
        ASSERT_TRUE(Tests::WaitUntil([&] { return !bed.page->IsBrowsing() && bed.page->CurrentPath() == step.Folder; },
                                     "the folder listed"));
        const auto fromTheTop = [&] {
            return !bed.Moving() && bed.InWindow(app.Item("upButton")) && bed.InWindow(app.Item("currentPathLabel")) &&
                   bed.InWindow(bed.Row(step.FirstRow));
        };
        EXPECT_TRUE(Tests::WaitUntil(fromTheTop, "the listing in sight from its top"))
            << "Up at " << SceneRect(app.Item("upButton")).top() << ", the first row at "
            << SceneRect(bed.Row(step.FirstRow)).top() << " to " << SceneRect(bed.Row(step.FirstRow)).bottom();
        Tests::Settle();
        EXPECT_TRUE(fromTheTop()) << "and stays so";
    }
}
