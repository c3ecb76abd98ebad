// The file, folder and save dialogs that pages open, for real, in the
// window: each is opened, a file in a temporary folder is picked by keyboard
// alone, and the page receives it. The window's platform offers no dialogs of
// its own, so these are Qt Quick's (the desktop portal's are tested by
// test_app_portal).
#include "app/localization/AppStrings.h"
#include "app/pages/files/FileTransferViewModel.h"
#include "app/pages/settings/BackupViewModel.h"
#include "app/pages/settings/SettingsViewModel.h"
#include "app/shell/AppShell.h"
#include "app/pages/tools/CertificateToolViewModel.h"
#include "app/theme/ThemeController.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/QuickTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define TOLLGARD_LSAN 1
#endif
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

using namespace Tollgard;
using App::Pages::ToolPage;

namespace {

// Qt 6.4's Qt Quick file dialog leaks what its folder bar makes on every
// change of folder (QQuickFolderBreadcrumbBarPrivate::createDelegateItem
// hands out items that no object owns), and the icons' textures with them.
// Leaks are not checked while a test drives the dialogs; every other error
// the sanitizer finds still is.
struct [[maybe_unused]] QtDialogLeaksIgnored {
#ifdef TOLLGARD_LSAN
    QtDialogLeaksIgnored() { __lsan_disable(); }
    ~QtDialogLeaksIgnored() { __lsan_enable(); }
#endif
};

// HOME in a temporary folder, as a fresh account has it: no downloads or
// documents folder yet.
struct FreshHome {
    QTemporaryDir dir;
    QByteArray previous = qgetenv("HOME");
    FreshHome() { qputenv("HOME", dir.path().toLocal8Bit()); }
    ~FreshHome() { qputenv("HOME", previous); }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString Write(const char* name, const QByteArray& content) const
    {
        const QString path = Path(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
};

QString TextOf(QQuickItem* item)
{
    return item ? QQmlProperty::read(item, QStringLiteral("text")).toString() : QString();
}

// The Qt Quick file or folder dialog once it shows.
bool DialogShown(Tests::WindowHarness& app)
{
    return Tests::Eventually(
        [&] { return app.Item("fileDialogListView") != nullptr || app.Item("folderDialogListView") != nullptr; });
}

bool DialogGone(Tests::WindowHarness& app)
{
    return Tests::Eventually(
        [&] { return app.Item("fileDialogListView") == nullptr && app.Item("folderDialogListView") == nullptr; });
}

// The dialog is up and takes keys: its list (which takes the focus when the
// dialog opens) holds it.
::testing::AssertionResult DialogTakesKeys(Tests::WindowHarness& app)
{
    return Tests::WaitUntil(
        [&] {
            auto* list = app.Item("fileDialogListView");
            list = list ? list : app.Item("folderDialogListView");
            return Tests::HoldsFocus(app.window, list);
        },
        "the file dialog's list to hold the keyboard focus");
}

// The location field that Ctrl+L shows in the dialog's folder bar (it has no
// name of its own), once it holds the focus.
QQuickItem* FocusedLocationField(Tests::WindowHarness& app)
{
    auto* focused = app.window->activeFocusItem();
    if (!Tests::InheritsClass(focused, "QQuickTextInput")) {
        return nullptr;
    }
    for (auto* at = focused->parentItem(); at; at = at->parentItem()) {
        if (Tests::InheritsClass(at, "QQuickFolderBreadcrumbBar")) {
            return focused;
        }
    }
    return nullptr;
}

// The dialog's list shows the folder, loaded: so many rows, each of a file
// in it (the list keeps the rows of the folder before until the new one is read).
::testing::AssertionResult ListShows(Tests::WindowHarness& app, const QString& folder, int rows)
{
    return Tests::WaitUntil(
        [&] {
            auto* list = app.Item("fileDialogListView");
            list = list ? list : app.Item("folderDialogListView");
            auto* model = list ? list->property("model").value<QObject*>() : nullptr;
            // FolderListModel.Ready
            if (!model || model->property("status").toInt() != 1 || list->property("count").toInt() != rows ||
                QDir(model->property("folder").toUrl().toLocalFile()) != QDir(folder)) {
                return false;
            }
            for (int i = 0; i < rows; ++i) {
                QQuickItem* row = nullptr;
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, i));
                if (!row ||
                    QDir(QFileInfo(row->property("fileUrl").toUrl().toLocalFile()).absolutePath()) != QDir(folder)) {
                    return false;
                }
            }
            return true;
        },
        "the dialog to list the " + std::to_string(rows) + " rows of " + folder.toStdString());
}

// Opens the dialog's location field by keyboard (Ctrl+L) once the dialog
// takes keys and has read its folder, and types the path over what it holds,
// each key once the field holds the focus.
QQuickItem* TypeLocation(Tests::WindowHarness& app, const QString& path)
{
    QQuickItem* field = nullptr;
    [&] {
        ASSERT_TRUE(DialogTakesKeys(app));
        ASSERT_TRUE(Tests::WaitUntil(
            [&] {
                auto* list = app.Item("fileDialogListView");
                list = list ? list : app.Item("folderDialogListView");
                auto* model = list ? list->property("model").value<QObject*>() : nullptr;
                // FolderListModel.Ready
                return model && model->property("status").toInt() == 1;
            },
            "the dialog to have read its folder"));
        QTest::keyClick(app.window, Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(Tests::WaitUntil([&] { return (field = FocusedLocationField(app)) != nullptr; },
                                     "the dialog's location field to hold the focus after Ctrl+L"))
            << "the focus is on " << Tests::DescribeItem(app.window->activeFocusItem());
        QTest::keyClick(app.window, Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(Tests::WaitUntil([&] { return field->property("selectedText") == field->property("text"); },
                                     "the location field's text to be selected"));
        ASSERT_TRUE(Tests::WaitForFocus(app, field, "the location field"));
        for (const QChar c : path) {
            QTest::keyClick(app.window, c.toLatin1());
        }
        ASSERT_TRUE(Tests::WaitUntil([&] { return field->property("text").toString() == path; },
                                     "the location field to hold " + path.toStdString()))
            << "it holds " << field->property("text").toString().toStdString();
    }();
    return ::testing::Test::HasFatalFailure() ? nullptr : field;
}

// Picks a file or folder by keyboard: the path in the location field, then Enter.
void PickByPath(Tests::WindowHarness& app, const QString& path)
{
    auto* field = TypeLocation(app, path);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(Tests::KeyTo(app, field, Qt::Key_Return));
}

// The button of that text on the dialog shown on top (a file dialog or the
// window's question), once it is visible and enabled.
QQuickItem* DialogButton(Tests::WindowHarness& app, const QString& text)
{
    QQuickItem* button = nullptr;
    EXPECT_TRUE(Tests::WaitUntil(
        [&] {
            button = nullptr;
            for (auto* item : app.Items()) {
                if (!Tests::InheritsClass(item, "QQuickAbstractButton") || !Tests::Ready(item) ||
                    item->property("text").toString() != text) {
                    continue;
                }
                for (auto* at = item->parentItem(); at; at = at->parentItem()) {
                    if (Tests::InheritsClass(at, "QQuickPopupItem")) {
                        button = item;
                    }
                }
            }
            return button != nullptr;
        },
        "a dialog's button " + text.toStdString() + " to be visible and enabled"));
    return button;
}

// That button taken by the keyboard: focus, then Space (or the key given).
void PressDialogButton(Tests::WindowHarness& app, const QString& text, Qt::Key key = Qt::Key_Space)
{
    auto* button = DialogButton(app, text);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(Tests::PressWhenReady(app, button, key));
}

// A button taken by the keyboard: focus, then Space.
void Press(Tests::WindowHarness& app, const char* name) { ASSERT_TRUE(Tests::PressWhenReady(app, name)); }

// The text of Qt's Open button in the language applied (Qt's catalogue's,
// without the mnemonic mark).
QString OpenText() { return QCoreApplication::translate("QPlatformTheme", "Open").remove(QLatin1Char('&')); }

// The button opens the folder dialog; it goes into the folder wanted (which
// may have no subfolders at all), and Open takes the folder it shows.
void ChooseFolder(Tests::WindowHarness& app, const char* button, const QString& folder)
{
    Press(app, button);
    ASSERT_TRUE(DialogShown(app));
    PickByPath(app, folder);
    ASSERT_TRUE(ListShows(app, folder, 0));
    PressDialogButton(app, OpenText(), Qt::Key_Return);
    ASSERT_TRUE(DialogGone(app));
}

template<typename Page>
Page* Shown(Tests::WindowHarness& app)
{
    Tests::Settle();
    return qobject_cast<Page*>(app.Navigator().ShownPage());
}

// The upload page's file dialog, opened and gone into the folder by keyboard.
void OpenUploadDialogIn(Tests::WindowHarness& app, const QString& folder)
{
    app.shell->Routes().OpenTool(ToolPage::Sftp);
    ASSERT_NE(Shown<App::Pages::Files::FileTransferViewModel>(app), nullptr);
    Press(app, "pickFileButton");
    ASSERT_TRUE(DialogShown(app));
    PickByPath(app, folder);
}

App::Pages::CertificateCard CertificateCard()
{
    App::Pages::CertificateCard card;
    card.RoleLabel = QStringLiteral("Server certificate");
    card.FileName = QStringLiteral("example.org.cer");
    card.RawData = QByteArray("DER bytes");
    return card;
}

// The certificate page showing the one card.
App::Pages::CertificateToolViewModel* CertificatePageWith(Tests::WindowHarness& app,
                                                          const App::Pages::CertificateCard& card)
{
    app.shell->Routes().OpenTool(ToolPage::Certificate);
    auto* page = Shown<App::Pages::CertificateToolViewModel>(app);
    if (page) {
        page->Cards()->Replace({card});
    }
    return page;
}

App::Pages::SettingsViewModel* OpenSettings(Tests::WindowHarness& app)
{
    app.Navigator().SetCurrentTab(App::Shell::AppShell::SettingsTab);
    Tests::Settle();
    auto* page = qobject_cast<App::Pages::SettingsViewModel*>(app.Navigator().Root(App::Shell::AppShell::SettingsTab));
    EXPECT_TRUE(Tests::Eventually([&] { return page && page->Loaded() && app.Item("cloudFolderButton"); }));
    return page;
}

} // namespace

// The three file pages: the file to upload and the folder downloads go to,
// each chosen in its dialog by keyboard.
TEST(FileDialogWindowTest, FilePagesChooseAFileAndAFolder)
{
    QtDialogLeaksIgnored leaks;
    FreshHome home;
    const QString upload = home.Write("pick/upload.txt", "hello");
    const QString folder = home.Path("save/here");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto tool : {ToolPage::Sftp, ToolPage::Ftp, ToolPage::Smb}) {
        SCOPED_TRACE(static_cast<int>(tool));
        Tests::WindowHarness app;
        ASSERT_TRUE(app.Open());
        app.shell->Routes().OpenTool(tool);
        auto* page = Shown<App::Pages::Files::FileTransferViewModel>(app);
        ASSERT_NE(page, nullptr);

        Press(app, "pickFileButton");
        ASSERT_TRUE(DialogShown(app));
        PickByPath(app, upload);
        ASSERT_TRUE(DialogGone(app));
        ASSERT_TRUE(Tests::Eventually([&] {
            return TextOf(app.Item("selectedFileLabel")) == QStringLiteral("upload.txt (5 bytes)");
        })) << TextOf(app.Item("selectedFileLabel")).toStdString();

        page->setOperation(1);
        ChooseFolder(app, "chooseFolderButton", folder);
        ASSERT_TRUE(Tests::Eventually([&] { return page->DownloadFolder() == folder; }))
            << page->DownloadFolder().toStdString();
    }
}

// The Qt Quick dialog's Open takes the row that looks selected: with the
// first file highlighted and nothing clicked, Open opens it. A listing that
// arrives late (a busy machine) can leave the rows with none highlighted,
// which the second round makes on purpose: the first row is highlighted
// again and Open opens it.
TEST(FileDialogWindowTest, OpenTakesTheHighlightedRow)
{
    QtDialogLeaksIgnored leaks;
    FreshHome home;
    const QString only = home.Write("one/only.txt", "abc");
    for (const bool noneHighlighted : {false, true}) {
        SCOPED_TRACE(noneHighlighted);
        Tests::WindowHarness app;
        ASSERT_TRUE(app.Open());
        ASSERT_NO_FATAL_FAILURE(OpenUploadDialogIn(app, QFileInfo(only).absolutePath()));
        ASSERT_TRUE(ListShows(app, QFileInfo(only).absolutePath(), 1));
        if (noneHighlighted) {
            app.Item("fileDialogListView")->setProperty("currentIndex", -1);
        }
        ASSERT_TRUE(
            Tests::WaitUntil([&] { return app.Item("fileDialogListView")->property("currentIndex").toInt() == 0; },
                             "the only row to be highlighted"));
        PressDialogButton(app, QStringLiteral("Open"));
        ASSERT_TRUE(DialogGone(app));
        EXPECT_TRUE(Tests::Eventually([&] {
            return TextOf(app.Item("selectedFileLabel")) == QStringLiteral("only.txt (3 bytes)");
        })) << TextOf(app.Item("selectedFileLabel")).toStdString();
    }
}

// Rows that the dialog reads while a path is typed into its location field
// (a slow or large folder) leave the typed path alone: Enter takes it.
TEST(FileDialogWindowTest, RowsReadWhileAPathIsTypedKeepThePath)
{
    QtDialogLeaksIgnored leaks;
    FreshHome home;
    const QString upload = home.Write("pick/upload.txt", "hello");
    const QString late = home.Path("late");
    ASSERT_TRUE(QDir().mkpath(late));
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    ASSERT_NO_FATAL_FAILURE(OpenUploadDialogIn(app, late));
    ASSERT_TRUE(ListShows(app, late, 0));
    // The location field leaves the focus in the folder bar; the list takes
    // it back as Tab would give it.
    app.Item("fileDialogListView")->forceActiveFocus(Qt::TabFocusReason);

    auto* field = TypeLocation(app, upload);
    ASSERT_NE(field, nullptr);
    // A row comes while the path stands typed, and is highlighted.
    home.Write("late/arrived.txt", "late");
    ASSERT_TRUE(ListShows(app, late, 1));
    ASSERT_TRUE(Tests::WaitUntil([&] { return app.Item("fileDialogListView")->property("currentIndex").toInt() == 0; },
                                 "the row that came to be highlighted"));
    Tests::Settle();
    EXPECT_EQ(field->property("text").toString().toStdString(), upload.toStdString()) << "the typed path stands";
    ASSERT_TRUE(Tests::KeyTo(app, field, Qt::Key_Return));
    ASSERT_TRUE(DialogGone(app));
    EXPECT_TRUE(Tests::WaitUntil(
        [&] { return TextOf(app.Item("selectedFileLabel")) == QStringLiteral("upload.txt (5 bytes)"); },
        "the page to take the typed file"))
        << TextOf(app.Item("selectedFileLabel")).toStdString();
}

// The settings page's shared folder for cloud synchronisation, chosen in the
// folder dialog by keyboard.
TEST(FileDialogWindowTest, CloudSyncFolder)
{
    QtDialogLeaksIgnored leaks;
    FreshHome home;
    const QString shared = home.Path("cloud/shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto* settings = OpenSettings(app);
    ASSERT_NE(settings, nullptr);
    ChooseFolder(app, "cloudFolderButton", shared);
    EXPECT_TRUE(Tests::Eventually([&] { return settings->CloudSync()->CloudFolder() == shared; }))
        << settings->CloudSync()->CloudFolder().toStdString();
}

namespace {

// The named status line says the text, shown whole in the window, and the
// other card's says nothing.
void ExpectOutcomeIn(Tests::WindowHarness& app, const char* line, const char* other, const QString& text)
{
    auto* shown = app.Item(line);
    ASSERT_NE(shown, nullptr) << line << " is hidden";
    EXPECT_EQ(QQmlProperty::read(shown, QStringLiteral("text")).toString(), text) << line;
    EXPECT_EQ(app.Item(other), nullptr) << other << " shows too";
    EXPECT_TRUE(Tests::WaitUntil(
        [&] {
            const QRectF area = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
            return QRectF(QPointF(0, 0), app.window->size()).contains(area);
        },
        std::string(line) + " in sight"));
}

} // namespace

// The folder a dialog shows.
QUrl ShownFolder(Tests::WindowHarness& app)
{
    auto* list = app.Item("fileDialogListView");
    list = list ? list : app.Item("folderDialogListView");
    auto* model = list ? list->property("model").value<QObject*>() : nullptr;
    return model ? model->property("folder").toUrl() : QUrl();
}

// Turns the wheel over the page, a notch at a time, until the named control
// lies whole in the view that scrolls it.
::testing::AssertionResult WheelTo(Tests::WindowHarness& app, const char* name)
{
    return Tests::WheelUntil(
        app,
        [&] {
            // Whole inside the view that scrolls it, and so in the window.
            auto* item = app.Item(name);
            QQuickItem* view = item ? item->parentItem() : nullptr;
            while (view && !Tests::InheritsClass(view, "QQuickFlickable")) {
                view = view->parentItem();
            }
            return item && view &&
                   view->mapRectToScene(QRectF(0, 0, view->width(), view->height()))
                       .contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
        },
        std::string("the wheel to bring ") + name + " into sight");
}

// A row of the folder dialog's list by the folder's name.
QQuickItem* FolderRow(Tests::WindowHarness& app, const QString& name)
{
    for (auto* item : app.Items()) {
        if (item->objectName().startsWith(QLatin1String("folderDialogDelegate")) && item->isVisible() &&
            item->property("fileName").toString() == name) {
            return item;
        }
    }
    return nullptr;
}

// The folder dialog chooses the folder it shows, in English and in German.
// By keyboard: a folder without subfolders, typed into the location field
// (Open was off there), and a folder whose one subfolder Down highlighted
// (Open took the subfolder). By the mouse: a folder entered by double
// clicks, one of its subfolders clicked, then Open.
TEST(FileDialogWindowTest, FolderDialogChoosesTheFolderItShows)
{
    QtDialogLeaksIgnored leaks;
    const auto english =
        qScopeGuard([] { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); });
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        App::Localization::AppStrings::Apply(QString::fromLatin1(language));
        FreshHome home;
        const QString parent = home.Path("save");
        const QString empty = home.Path("save/empty");
        const QString shared = home.Path("cloud/shared");
        for (const QString& folder : {empty, shared + QStringLiteral("/inner")}) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        Tests::WindowHarness app;
        ASSERT_TRUE(app.Open());
        app.shell->Routes().OpenTool(ToolPage::Sftp);
        auto* page = Shown<App::Pages::Files::FileTransferViewModel>(app);
        ASSERT_NE(page, nullptr);
        page->setOperation(1);

        ChooseFolder(app, "chooseFolderButton", empty);
        EXPECT_TRUE(Tests::WaitUntil([&] { return page->DownloadFolder() == empty; }, "the empty folder chosen"))
            << page->DownloadFolder().toStdString();

        Press(app, "chooseFolderButton");
        ASSERT_TRUE(DialogShown(app));
        PickByPath(app, parent);
        ASSERT_TRUE(ListShows(app, parent, 1));
        auto* list = app.Item("folderDialogListView");
        list->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(DialogTakesKeys(app));
        if (list->property("currentIndex").toInt() != 0) {
            QTest::keyClick(app.window, Qt::Key_Down);
        }
        ASSERT_TRUE(
            Tests::WaitUntil([&] { return list->property("currentIndex").toInt() == 0; }, "the subfolder highlighted"));
        PressDialogButton(app, OpenText(), Qt::Key_Return);
        ASSERT_TRUE(DialogGone(app));
        EXPECT_TRUE(Tests::WaitUntil([&] { return page->DownloadFolder() == parent; }, "the folder shown chosen"))
            << page->DownloadFolder().toStdString();

        auto* settings = OpenSettings(app);
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(WheelTo(app, "cloudFolderButton"));
        ASSERT_TRUE(Tests::ClickWhenReady(app, "cloudFolderButton"));
        ASSERT_TRUE(DialogShown(app));
        for (const char* name : {"cloud", "shared"}) {
            QQuickItem* row = nullptr;
            ASSERT_TRUE(Tests::WaitUntil([&] { return Tests::Ready(row = FolderRow(app, QString::fromLatin1(name))); },
                                         std::string("the row of ") + name));
            const QString into = QDir(ShownFolder(app).toLocalFile()).filePath(QString::fromLatin1(name));
            QTest::mouseDClick(app.window, Qt::LeftButton, {},
                               row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
            ASSERT_TRUE(ListShows(app, into, 1));
        }
        QQuickItem* inner = nullptr;
        ASSERT_TRUE(Tests::WaitUntil([&] { return Tests::Ready(inner = FolderRow(app, QStringLiteral("inner"))); },
                                     "the subfolder's row"));
        ASSERT_TRUE(Tests::ClickWhenReady(app.window, inner));
        ASSERT_TRUE(
            Tests::WaitUntil([&] { return app.Item("folderDialogListView")->property("currentIndex").toInt() == 0; },
                             "the clicked subfolder highlighted"));
        ASSERT_TRUE(Tests::ClickWhenReady(app.window, DialogButton(app, OpenText())));
        ASSERT_TRUE(DialogGone(app));
        EXPECT_TRUE(Tests::WaitUntil([&] { return settings->CloudSync()->CloudFolder() == shared; },
                                     "the folder shown chosen by the mouse"))
            << settings->CloudSync()->CloudFolder().toStdString();
    }
}

// Export, a second export that would replace the first (declined), then
// imports of that file with the right and a wrong password: every file
// through the real dialogs, every answer by keyboard, in the smallest
// window. Each outcome shows in the card of its action, in sight.
TEST(FileDialogWindowTest, BackupExportAndImport)
{
    QtDialogLeaksIgnored leaks;
    FreshHome home;
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    app.window->resize(QSize(640, 480));
    auto* page = static_cast<App::Pages::BackupViewModel*>(app.Navigator().Push(app.shell->Settings().Backup()));
    ASSERT_TRUE(
        Tests::Eventually([&] { return app.Item("passwordEntry") && app.Item("passwordEntry")->hasActiveFocus(); }));
    ASSERT_TRUE(Tests::TypeInto(app, "passwordEntry", QStringLiteral("a long password")));
    ASSERT_TRUE(Tests::KeyTo(app, "passwordEntry", Qt::Key_Return));
    ASSERT_TRUE(DialogShown(app));
    EXPECT_TRUE(page->Exporting());
    const QString target = home.Path("my.tollgard.enc");
    PickByPath(app, target);
    ASSERT_TRUE(Tests::Eventually([&] { return !page->Exporting(); }));
    EXPECT_EQ(page->StatusText(), QStringLiteral("Backup saved as my.tollgard.enc."));
    ExpectOutcomeIn(app, "exportStatusLine", "importStatusLine", QStringLiteral("Backup saved as my.tollgard.enc."));
    const QByteArray exported = [&] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_GE(exported.size(), 44);

    // The same name again: the window asks, Escape keeps the file.
    page->exportBackup();
    ASSERT_TRUE(DialogShown(app));
    PickByPath(app, target);
    ASSERT_TRUE(Tests::Eventually([&] { return app.shell->Dialogs()->IsOpen(); }));
    EXPECT_EQ(app.shell->Dialogs()->Title(), QStringLiteral("Replace my.tollgard.enc?"));
    ASSERT_TRUE(Tests::WaitForDialogKeys(app));
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(Tests::Eventually([&] { return !page->Exporting(); }));
    EXPECT_EQ(page->StatusText(), QStringLiteral("The backup was not saved."));

    struct Attempt {
        const char* password;
        QString status;
    };
    const Attempt attempts[] = {
        {"wrong password",
         QStringLiteral(
             "The backup could not be decrypted. Check the password; the file may also be damaged or incomplete.")},
        {"a long password", QStringLiteral("The backup was imported.")},
    };
    for (const auto& attempt : attempts) {
        SCOPED_TRACE(attempt.password);
        page->SetPassword(QString::fromLatin1(attempt.password));
        page->importBackup();
        ASSERT_TRUE(DialogShown(app));
        PickByPath(app, target);
        // The confirmation starts on Cancel (it replaces data): Tab, then Enter.
        ASSERT_TRUE(Tests::WaitForDialogKeys(app));
        PressDialogButton(app, QStringLiteral("Replace"));
        ASSERT_TRUE(Tests::Eventually([&] { return !page->Importing(); }));
        EXPECT_EQ(page->StatusText(), attempt.status);
        ExpectOutcomeIn(app, "importStatusLine", "exportStatusLine", attempt.status);
    }
}

// The certificate page on a fresh account: the downloads folder is made, the
// save dialog starts there at the card's name, and Enter saves.
TEST(FileDialogWindowTest, CertificateSaveIntoAFreshDownloadsFolder)
{
    QtDialogLeaksIgnored leaks;
    FreshHome home;
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    const auto card = CertificateCard();
    auto* page = CertificatePageWith(app, card);
    ASSERT_NE(page, nullptr);
    const QString downloads = home.Path("Downloads");
    EXPECT_TRUE(QFileInfo(downloads).isDir());
    Press(app, "downloadButton");
    ASSERT_TRUE(DialogShown(app));
    const QString saved = QDir(downloads).filePath(card.FileName);
    EXPECT_EQ(page->Files()->SuggestedFile(), QUrl::fromLocalFile(saved));
    PickByPath(app, saved);
    ASSERT_TRUE(Tests::Eventually([&] { return page->StatusText() == QStringLiteral("Saved to %1.").arg(saved); }))
        << page->StatusText().toStdString();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), card.RawData);
}

// A dialog that the page gives no folder starts in the home folder, not in
// the process's working folder; a file is found from there by keyboard.
TEST(FileDialogWindowTest, OpenDialogsStartAtHome)
{
    QtDialogLeaksIgnored leaks;
    FreshHome home;
    home.Write("pick/upload.txt", "hello");
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    app.shell->Routes().OpenTool(ToolPage::Sftp);
    auto* page = Shown<App::Pages::Files::FileTransferViewModel>(app);
    ASSERT_NE(page, nullptr);
    Press(app, "pickFileButton");
    ASSERT_TRUE(DialogShown(app));
    EXPECT_EQ(ShownFolder(app).toLocalFile(), home.dir.path());
    PickByPath(app, home.Path("pick/upload.txt"));
    ASSERT_TRUE(DialogGone(app));
    EXPECT_TRUE(Tests::Eventually([&] {
        return TextOf(app.Item("selectedFileLabel")) == QStringLiteral("upload.txt (5 bytes)");
    })) << TextOf(app.Item("selectedFileLabel")).toStdString();

    page->setOperation(1);
    Press(app, "chooseFolderButton");
    ASSERT_TRUE(DialogShown(app));
    EXPECT_EQ(ShownFolder(app).toLocalFile(), home.dir.path());
    ASSERT_TRUE(DialogTakesKeys(app));
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(DialogGone(app));
}

// In the save dialog the list has the focus. Return saves under the name in
// the name field unless a row is highlighted: at once (the focused first row
// is a folder nobody chose), and in an empty folder entered from the list.
TEST(FileDialogWindowTest, ReturnSavesFromTheList)
{
    QtDialogLeaksIgnored leaks;
    // Each key goes to the list once it shows the folder named beside it,
    // with that many rows.
    struct Key {
        Qt::Key key;
        const char* folder;
        int rows;
    };
    struct Row {
        const char* name;
        std::vector<Key> keys;
        const char* saved;
    };
    const Row rows[] = {
        {"Return at once", {{Qt::Key_Return, "Downloads", 2}}, "Downloads/example.org.cer"},
        {"into an empty folder, then Return",
         {{Qt::Key_Down, "Downloads", 2}, {Qt::Key_Return, "Downloads", 2}, {Qt::Key_Return, "Downloads/sub", 0}},
         "Downloads/sub/example.org.cer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshHome home;
        // Folders first or not, "sub" is the first row.
        ASSERT_TRUE(QDir().mkpath(home.Path("Downloads/sub")));
        home.Write("Downloads/zz.cer", "another");
        Tests::WindowHarness app;
        ASSERT_TRUE(app.Open());
        const auto card = CertificateCard();
        auto* page = CertificatePageWith(app, card);
        ASSERT_NE(page, nullptr);
        Press(app, "downloadButton");
        ASSERT_TRUE(DialogShown(app));
        for (const auto& [key, folder, rows] : row.keys) {
            ASSERT_TRUE(ListShows(app, home.Path(folder), rows));
            ASSERT_TRUE(DialogTakesKeys(app));
            QTest::keyClick(app.window, key);
        }
        const QString saved = home.Path(row.saved);
        EXPECT_TRUE(Tests::WaitUntil([&] { return page->StatusText() == QStringLiteral("Saved to %1.").arg(saved); },
                                     "the page to say it saved " + saved.toStdString()))
            << page->StatusText().toStdString();
        EXPECT_FALSE(app.shell->Dialogs()->IsOpen());
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), card.RawData);
    }
}

// Without Qt.labs.folderlistmodel, as on a machine whose install missed it,
// the dialogs cannot load: the application stays up and each page says so.
TEST(FileDialogWindowTest, DialogsThatCannotLoad)
{
    QtDialogLeaksIgnored leaks;
    FreshHome home;
    // Qt's QML modules, all but the one the dialogs need.
    QTemporaryDir imports;
    const QString qtQml = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    for (const QString& entry : QDir(qtQml).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
        if (entry != QLatin1String("Qt")) {
            ASSERT_TRUE(QFile::link(QDir(qtQml).filePath(entry), imports.filePath(entry)));
        }
    }
    ASSERT_TRUE(QDir().mkpath(imports.filePath(QStringLiteral("Qt/labs"))));
    for (const QString& entry : QDir(qtQml + QStringLiteral("/Qt/labs")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry != QLatin1String("folderlistmodel")) {
            ASSERT_TRUE(QFile::link(qtQml + QStringLiteral("/Qt/labs/") + entry,
                                    imports.filePath(QStringLiteral("Qt/labs/") + entry)));
        }
    }
    const auto withoutTheModule = [&](QQmlEngine& engine) {
        engine.setImportPathList(
            {QStringLiteral("qrc:/"), QStringLiteral("qrc:/qt-project.org/imports"), imports.path()});
    };
    {
        // A module's types stay registered in the process once any engine
        // loaded it: only a process that has not shown a dialog yet can lose
        // it (ctest runs each test in its own).
        QQmlEngine engine;
        withoutTheModule(engine);
        QQmlComponent probe(&engine);
        probe.setData("import Qt.labs.folderlistmodel\nFolderListModel {}\n", QUrl());
        if (probe.isReady()) {
            GTEST_SKIP() << "Qt.labs.folderlistmodel was loaded by an earlier test in this process";
        }
    }
    Tests::WindowHarness app;
    app.prepareEngine = withoutTheModule;
    ASSERT_TRUE(app.Open());
    app.shell->Routes().OpenTool(ToolPage::Sftp);
    auto* files = Shown<App::Pages::Files::FileTransferViewModel>(app);
    ASSERT_NE(files, nullptr);
    Press(app, "pickFileButton");
    EXPECT_EQ(files->StatusText(), QStringLiteral("The file dialog could not be opened."));
    app.Navigator().Pop();

    auto* page = static_cast<App::Pages::BackupViewModel*>(app.Navigator().Push(app.shell->Settings().Backup()));
    page->SetPassword(QStringLiteral("a long password"));
    page->exportBackup();
    ASSERT_TRUE(Tests::Eventually([&] { return !page->Exporting(); }));
    EXPECT_EQ(page->StatusText(), QStringLiteral("The export failed. The file dialog could not be opened."));
    page->importBackup();
    ASSERT_TRUE(Tests::Eventually([&] { return !page->Importing(); }));
    EXPECT_EQ(page->StatusText(), QStringLiteral("The import failed. The file dialog could not be opened."));
    app.Navigator().Pop();

    auto* settings = OpenSettings(app);
    ASSERT_NE(settings, nullptr);
    Press(app, "cloudFolderButton");
    EXPECT_EQ(settings->StatusText(), QStringLiteral("The file dialog could not be opened."));
    EXPECT_EQ(settings->StatusTone(), App::Theme::Tone::Danger);
    EXPECT_TRUE(settings->CloudSync()->CloudFolder().isEmpty());
}

namespace {

// WCAG's contrast ratio of two colours.
double Contrast(const QColor& one, const QColor& other)
{
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double a = luminance(one) + 0.05;
    const double b = luminance(other) + 0.05;
    return a > b ? a / b : b / a;
}

} // namespace

// Enter presses the dialogs' buttons as Space does (Open here), and the
// dialog reads in both appearances: the highlighted row's text at 4.5:1 or
// more on its tint, the folder bar's strip in the theme's surface colour.
TEST(FileDialogWindowTest, EnterOpensAndTheDialogReadsInLightAndDark)
{
    QtDialogLeaksIgnored leaks;
    for (const auto theme : {Core::Settings::AppColorTheme::Light, Core::Settings::AppColorTheme::Dark}) {
        SCOPED_TRACE(theme == Core::Settings::AppColorTheme::Dark ? "dark" : "light");
        FreshHome home;
        const QString only = home.Write("one/only.txt", "abc");
        Tests::WindowHarness app;
        ASSERT_TRUE(app.Open(theme));
        ASSERT_NO_FATAL_FAILURE(OpenUploadDialogIn(app, QFileInfo(only).absolutePath()));
        ASSERT_TRUE(Tests::WaitUntil(
            [&] {
                auto* list = app.Item("fileDialogListView");
                return list && list->property("count").toInt() == 1 && list->property("currentIndex").toInt() == 0;
            },
            "the one row highlighted"));

        // The list counts its row before it has made the row's item.
        ASSERT_TRUE(
            Tests::WaitUntil([&] { return app.Item("fileDialogDelegate0") != nullptr; }, "the highlighted row's item"));
        auto* row = app.Item("fileDialogDelegate0");
        ASSERT_NE(row, nullptr);
        auto* tint = row->property("background").value<QQuickItem*>();
        ASSERT_TRUE(tint && tint->isVisible());
        const QColor text = QQmlProperty::read(row, QStringLiteral("icon.color")).value<QColor>();
        EXPECT_GE(Contrast(tint->property("color").value<QColor>(), text), 4.5)
            << tint->property("color").value<QColor>().name().toStdString() << " / " << text.name().toStdString();
        QQuickItem* bar = nullptr;
        for (auto* item : app.Items()) {
            bar = Tests::InheritsClass(item, "QQuickFolderBreadcrumbBar") && item->isVisible() ? item : bar;
        }
        ASSERT_NE(bar, nullptr);
        auto* strip = bar->property("background").value<QQuickItem*>();
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->property("color").value<QColor>(), App::Theme::ThemeController::Current()->cardBackground());

        PressDialogButton(app, QStringLiteral("Open"), Qt::Key_Return);
        ASSERT_TRUE(DialogGone(app));
        EXPECT_TRUE(Tests::WaitUntil(
            [&] { return TextOf(app.Item("selectedFileLabel")) == QStringLiteral("only.txt (3 bytes)"); },
            "the file taken"));
    }
}

// Enter saves from the save dialog's name field and on its accept button,
// which says Save in the user's language (Qt's own would say Open), as does
// the name field's label; the focus goes back to the button that opened the
// dialog.
TEST(FileDialogWindowTest, EnterSavesFromTheNameFieldAndTheAcceptButton)
{
    QtDialogLeaksIgnored leaks;
    struct Row {
        bool onButton;
        const char* language;
        const char* save;
    };
    for (const auto& [onButton, language, save] :
         {Row{false, "en", "Save"}, Row{true, "en", "Save"}, Row{true, "de", "Speichern"}}) {
        SCOPED_TRACE(std::string(onButton ? "accept button, " : "name field, ") + language);
        App::Localization::AppStrings::Apply(QString::fromLatin1(language));
        const auto english =
            qScopeGuard([] { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); });
        FreshHome home;
        ASSERT_TRUE(QDir().mkpath(home.Path("Downloads")));
        Tests::WindowHarness app;
        ASSERT_TRUE(app.Open());
        const auto card = CertificateCard();
        auto* page = CertificatePageWith(app, card);
        ASSERT_NE(page, nullptr);
        Press(app, "downloadButton");
        ASSERT_TRUE(DialogShown(app));
        ASSERT_TRUE(DialogTakesKeys(app));
        for (auto* item : app.Items()) {
            const QString text = item->property("text").toString();
            EXPECT_FALSE(
                Tests::InheritsClass(item, "QQuickAbstractButton") && item->isVisible() &&
                (text == QStringLiteral("Open") || text == QCoreApplication::translate("QPlatformTheme", "Open")))
                << "a button of the save dialog says " << text.toStdString();
            // Qt's own catalogue has no German for the name field's label.
            EXPECT_FALSE(language == std::string_view("de") && item->isVisible() && text == QStringLiteral("File name"))
                << "the save dialog's label is English";
        }
        if (onButton) {
            PressDialogButton(app, QString::fromUtf8(save), Qt::Key_Return);
        } else {
            QQuickItem* field = nullptr;
            for (int i = 0; i < 30 && !field; ++i) {
                auto* before = app.window->activeFocusItem();
                QTest::keyClick(app.window, Qt::Key_Tab);
                Tests::WaitUntil([&] { return app.window->activeFocusItem() != before; }, "Tab to move the focus",
                                 std::chrono::seconds(5));
                auto* focused = app.window->activeFocusItem();
                if (focused && focused->objectName() == QLatin1String("fileNameTextField")) {
                    field = focused;
                }
            }
            ASSERT_NE(field, nullptr) << "Tab reaches the name field";
            ASSERT_TRUE(Tests::KeyTo(app, field, Qt::Key_Return));
        }
        const QString saved = home.Path("Downloads/example.org.cer");
        EXPECT_TRUE(Tests::WaitUntil(
            [&] { return page->StatusText() == App::Localization::Text("certificate.saved", {saved}); },
            "the certificate saved"))
            << page->StatusText().toStdString();
        EXPECT_TRUE(Tests::WaitUntil([&] { return Tests::HoldsFocus(app.window, app.Item("downloadButton")); },
                                     "the focus back on the button that opened the dialog", std::chrono::seconds(10)))
            << "the focus is on " << Tests::DescribeItem(app.window->activeFocusItem());
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), card.RawData);
    }
}
