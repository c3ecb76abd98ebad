// Where the focus goes once a page's question is answered, by keyboard in a
// small window against the loopback sshd: back to the control that asked,
// with its focus mark, and the page where it was scrolled to.
#include "app/localization/AppStrings.h"
#include "app/pages/editors/EndpointEditorViewModel.h"
#include "app/pages/files/SftpToolViewModel.h"
#include "core/async/WaitFor.h"
#include "tests/app/window/EditorPage.h"
#include "tests/app/window/SftpPage.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"
#include "tests/support/SshdFixture.h"

#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tollgard;

namespace {

class FocusReturn : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_SSHD();
        sshd = Tests::SshdFixture::Start();
        ASSERT_TRUE(sshd);
        Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(
            {QUuid::createUuid(), QStringLiteral("test"), QString::fromLatin1(Tests::SshdFixture::User),
             QString::fromLatin1(Tests::SshdFixture::Password)}));
        ASSERT_TRUE(app.Open());
        app.window->resize(640, 480);
        Tests::Settle();
    }

    void Key(Qt::Key key)
    {
        QTest::keyClick(app.window, key);
        Tests::Settle();
    }

    QQuickItem* Focused() const { return app.window->activeFocusItem(); }

    // Tab until the named control has the focus.
    bool TabTo(const char* name)
    {
        for (int i = 0; i < 80; ++i) {
            Key(Qt::Key_Tab);
            if (Focused() && Focused()->objectName() == QLatin1String(name)) {
                return true;
            }
        }
        return false;
    }

    // The focus mark of the control shows.
    static bool RingShown(QQuickItem* item)
    {
        QList<QQuickItem*> inside{item};
        for (qsizetype i = 0; i < inside.size(); ++i) {
            if (inside.at(i)->objectName() == QLatin1String("focusRing") && inside.at(i)->isVisible()) {
                return true;
            }
            inside.append(inside.at(i)->childItems());
        }
        return false;
    }

    // How far the view around the item is scrolled.
    static qreal ScrolledTo(QQuickItem* item)
    {
        for (auto* at = item->parentItem(); at; at = at->parentItem()) {
            if (at->inherits("QQuickFlickable")) {
                return at->property("contentY").toReal();
            }
        }
        return -1;
    }

    // Answers each question with the keys given for it, in order, until
    // `done` holds.
    template<typename Done>
    void Answer(QList<QList<Qt::Key>> answers, Done done)
    {
        auto& dialogs = *app.shell->Dialogs();
        ASSERT_TRUE(Tests::WaitUntil(
            [&] {
                if (dialogs.IsOpen() && !answers.isEmpty() && Tests::WaitForDialogKeys(app)) {
                    for (const Qt::Key key : answers.takeFirst()) {
                        Key(key);
                    }
                }
                return answers.isEmpty() && !dialogs.IsPending() && done();
            },
            "every question answered and the work done"));
    }

    std::unique_ptr<Tests::SshdFixture> sshd;
    Tests::WindowHarness app;
};

} // namespace

// The editor's trust question, asked by the identity test: once accepted the
// focus is on Test again (not on the kind picker, where Down would have
// turned Linux into another kind), and Down there changes nothing.
TEST_F(FocusReturn, EditorTrustQuestionGivesTheFocusBackToTest)
{
    auto* editor = Tests::OpenSshEditorWithIdentity(app, QStringLiteral("127.0.0.1:%1").arg(sshd->Port()));
    ASSERT_NE(editor, nullptr);
    const int kind = editor->TypeIndex();

    ASSERT_TRUE(TabTo("testIdentityConnectionButton"));
    auto* test = Focused();
    const qreal scrolled = ScrolledTo(test);
    ASSERT_TRUE(Tests::KeyTo(app, test, Qt::Key_Return));
    Answer({{Qt::Key_Return}}, [&] { return !editor->IdentitySshTest()->IsTesting(); });
    EXPECT_EQ(editor->IdentitySshTest()->StatusTone(), App::Theme::Tone::Success)
        << editor->IdentitySshTest()->Text().toStdString();
    EXPECT_EQ(Focused(), test) << "the focus is back on Test";
    EXPECT_TRUE(RingShown(test));
    // The page does not jump back up; it may move on to show the outcome
    // under the button.
    EXPECT_GE(ScrolledTo(test), scrolled);
    ASSERT_TRUE(Tests::KeyTo(app, test, Qt::Key_Down));
    Tests::Settle();
    EXPECT_EQ(editor->TypeIndex(), kind) << "Down after the question does not change the kind";
    EXPECT_EQ(Focused(), test);
}

// "Replace the file?" on the SFTP page: after the trust question and the
// replace question the focus is back on the start button, which kept it
// while the upload ran, and the page has not jumped to its top: the button
// and the outcome are in sight.
TEST_F(FocusReturn, ReplaceQuestionKeepsTheFocusOnTheUploadAndThePageWhereItWas)
{
    QTemporaryDir remote;
    QFile::setPermissions(remote.path(),
                          QFile::permissions(remote.path()) | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    const QString target = remote.filePath(QStringLiteral("there.txt"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.setPermissions(file.permissions() | QFile::ReadOther | QFile::WriteOther);
    }
    QTemporaryDir local;
    const QString source = local.filePath(QStringLiteral("new.txt"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new");
    }

    auto* page = Tests::OpenSftpForIdentity(app, *sshd);
    ASSERT_NE(page, nullptr);
    page->setOperation(0);
    page->setRemotePath(target);
    page->pickFile(QUrl::fromLocalFile(source));
    Tests::Settle();

    ASSERT_TRUE(TabTo("startButton"));
    auto* start = Focused();
    const qreal scrolled = ScrolledTo(start);
    EXPECT_GT(scrolled, 0) << "the button lies below the fold of a small window";
    ASSERT_TRUE(Tests::KeyTo(app, start, Qt::Key_Return));
    // The trust question starts on accept; the replace question, which
    // destroys the file there, on cancel.
    Answer({{Qt::Key_Return}, {Qt::Key_Tab, Qt::Key_Return}}, [&] { return !page->IsTransferring(); });
    EXPECT_EQ(page->StatusText(), App::Localization::Text("files.uploadDone", {QStringLiteral("new.txt"), target}));
    EXPECT_EQ(Focused(), start) << "the focus is back on the upload";
    EXPECT_TRUE(RingShown(start));
    // The page did not jump to its top: it kept its place, or went on down
    // to show the outcome, with the button still in sight.
    EXPECT_GE(ScrolledTo(start), scrolled) << "the page kept its place";
    for (auto* item : {start, app.Item("statusLine")}) {
        ASSERT_NE(item, nullptr);
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        EXPECT_TRUE(QRectF(QPointF(0, 0), app.window->size()).contains(area)) << item->objectName().toStdString();
    }
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("new"));
}

// An upload cancelled on the SFTP page, with a folder listed beneath: by the
// mouse (a click on each) and by keyboard (Return on Upload, Tab to Cancel,
// Return), the focus is on Upload once the upload has stopped, marked
// only for the keyboard; not on the listing's Up, where a second Return
// would go up a folder.
TEST_F(FocusReturn, CancelledUploadKeepsTheFocusOnTheUpload)
{
    QTemporaryDir remote;
    QFile::setPermissions(remote.path(),
                          QFile::permissions(remote.path()) | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    QTemporaryDir local;
    const QString source = local.filePath(QStringLiteral("large.bin"));
    {
        // Far more than an upload sends before its cancel lands; sparse, so
        // it costs no disk here.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(4) << 30));
    }

    auto* page = Tests::OpenSftpForIdentity(app, *sshd);
    ASSERT_NE(page, nullptr);
    page->setRemotePath(remote.path() + QLatin1Char('/'));
    ASSERT_TRUE(TabTo("browseButton"));
    ASSERT_TRUE(Tests::KeyTo(app, "browseButton", Qt::Key_Return));
    Answer({{Qt::Key_Return}}, [&] { return !page->IsBrowsing() && page->CurrentPath() == remote.path(); });
    ASSERT_TRUE(Tests::WaitReady(app.window, "upButton")) << "the listing offers Up";
    page->pickFile(QUrl::fromLocalFile(source));
    page->setRemotePath(remote.filePath(QStringLiteral("large.bin")));

    enum class Cancel { ByKeyboard, ByMouse };
    for (const Cancel how : {Cancel::ByMouse, Cancel::ByKeyboard}) {
        SCOPED_TRACE(how == Cancel::ByKeyboard ? "by keyboard" : "by mouse");
        auto* start = app.Item("startButton");
        ASSERT_NE(start, nullptr);
        if (how == Cancel::ByKeyboard) {
            ASSERT_TRUE(TabTo("startButton"));
            ASSERT_TRUE(Tests::KeyTo(app, start, Qt::Key_Return));
        } else {
            // Where the page left Upload below the window's edge (its listing
            // came in), the person scrolls down to it first.
            ASSERT_TRUE(Tests::WheelUntil(
                app, [&] { return Tests::CentreInWindow(app.window, start); }, "the wheel to bring Upload into sight"));
            ASSERT_TRUE(Tests::ClickWhenReady(app.window, start));
        }
        ASSERT_TRUE(Tests::WaitUntil([&] { return page->IsTransferring() && page->Progress() > 0; },
                                     "the upload to send its first bytes"));
        if (how == Cancel::ByKeyboard) {
            ASSERT_TRUE(Tests::KeyTo(app, start, Qt::Key_Tab));
            ASSERT_TRUE(Tests::KeyTo(app, "cancelTransferButton", Qt::Key_Return));
        } else {
            ASSERT_TRUE(Tests::ClickWhenReady(app, "cancelTransferButton"));
        }
        ASSERT_TRUE(Tests::WaitUntil([&] { return !page->IsTransferring(); }, "the upload to stop"));
        EXPECT_EQ(page->StatusTone(), App::Theme::Tone::Neutral) << page->StatusText().toStdString();
        EXPECT_TRUE(Tests::WaitForFocus(app.window, start, "Upload"));
        Tests::Settle();
        EXPECT_EQ(Focused(), start) << Tests::DescribeItem(Focused());
        EXPECT_EQ(RingShown(start), how == Cancel::ByKeyboard);
        EXPECT_EQ(page->CurrentPath(), remote.path());
    }
}
