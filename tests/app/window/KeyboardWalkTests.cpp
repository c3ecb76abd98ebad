#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/files/FileTransferViewModel.h"
#include "app/pages/files/FtpToolViewModel.h"
#include "app/pages/files/SftpToolViewModel.h"
#include "app/pages/files/SmbToolViewModel.h"
#include "core/async/WaitFor.h"
#include "core/endpoints/EndpointConfig.h"
#include "tests/app/window/WalkSettings.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/FtpServers.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/QuickTestSupport.h"
#include "tests/support/SambaFixture.h"
#include "tests/support/SshdFixture.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

// The whole application by keyboard alone, in the smallest, a middle and a
// wide window, in English and German, light and dark: from the dashboard
// every endpoint's detail page, an object page from a row of each, every
// tool and every settings page, each file browser against its real server,
// and back each time. A control that Tab never reaches, a focus that lands
// on a hidden control or does not show, a control without a name (or named
// by its value or its hint) and a route that does not open fail the walk.

using namespace Tollgard;

namespace {

QString Describe(const QQuickItem* item)
{
    if (!item) {
        return QStringLiteral("(nothing)");
    }
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(item->metaObject()->className()), item->objectName());
}

bool Inherits(const QQuickItem* item, const char* className)
{
    for (const auto* meta = item->metaObject(); meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), className) == 0) {
            return true;
        }
    }
    return false;
}

bool IsInside(const QQuickItem* item, const QQuickItem* ancestor)
{
    for (auto* at = item; at; at = at->parentItem()) {
        if (at == ancestor) {
            return true;
        }
    }
    return false;
}

// A focused control shows it: a text field by its caret and accent edge,
// anything else by a focus mark in sight inside it (its own, or that of the
// current row of a list that holds the focus) or around it (drawn by the
// frame the control sits in).
bool ShowsFocus(QQuickItem* item)
{
    if (Inherits(item, "QQuickTextInput") || Inherits(item, "QQuickTextEdit")) {
        return true;
    }
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    QList<QQuickItem*> inside{item->parentItem() ? item->parentItem() : item};
    for (qsizetype i = 0; i < inside.size(); ++i) {
        auto* one = inside.at(i);
        if (one->objectName() == QLatin1String("focusRing") && one->isVisible()) {
            const QRectF ring = one->mapRectToScene(QRectF(0, 0, one->width(), one->height()));
            if (IsInside(one, item) || ring.contains(area.center())) {
                return true;
            }
        }
        inside.append(one->childItems());
    }
    return false;
}

// What a screen reader calls the control: its accessible name, or where Qt
// Quick names a control itself once a reader runs (a button by its text),
// that. A picker's shown value is no name.
QString AccessibleName(QQuickItem* item)
{
    auto* node = QAccessible::queryAccessibleInterface(item);
    QString name = node ? node->text(QAccessible::Name) : QString();
    if (name.isEmpty() && Inherits(item, "QQuickAbstractButton")) {
        name = item->property("text").toString();
    }
    return name;
}

// A field or picker named by what it holds ("22", a MAC address, the chosen
// item) or by its hint ("Host name or IP address") says nothing of what it
// is for.
bool NamedByWhatItHolds(QQuickItem* item, const QString& name)
{
    QStringList held;
    if (Inherits(item, "QQuickTextInput") || Inherits(item, "QQuickTextEdit")) {
        held = {item->property("text").toString(), item->property("placeholderText").toString()};
    } else if (Inherits(item, "QQuickComboBox")) {
        held = {item->property("displayText").toString()};
    }
    return std::any_of(held.begin(), held.end(), [&](const QString& one) { return !one.isEmpty() && name == one; });
}

class KeyboardWalk : public ::testing::TestWithParam<Tests::WalkSetting> {
protected:
    void SetUp() override
    {
        App::Localization::AppStrings::Apply(QString::fromLatin1(GetParam().Language));
        // No lookups leave this machine.
        Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
        ASSERT_TRUE(app.Open(GetParam().Theme));
        app.window->resize(GetParam().Size);
        Tests::Settle();
    }

    void TearDown() override { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); }

    App::Framework::Navigator& Nav() { return app.Navigator(); }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(app.window, key, modifiers);
        Tests::Settle();
    }

    QQuickItem* Focused() const { return app.window->activeFocusItem(); }

    // The shown page's root item (the current tab's top page).
    QQuickItem* ShownPageItem() const
    {
        for (auto* item : app.Items()) {
            if (item->property("viewModel").value<QObject*>() == app.shell->GetNavigator()->ShownPage() &&
                item->isVisible()) {
                return item;
            }
        }
        return nullptr;
    }

    // Tab, up to `limit` times, until the focused item passes `wanted`.
    // Each control met on the way shows its focus and lies in the window.
    template<typename Wanted>
    QQuickItem* TabTo(Wanted wanted, int limit = 120, Qt::Key key = Qt::Key_Tab)
    {
        for (int i = 0; i < limit; ++i) {
            Key(key);
            auto* item = Focused();
            if (!item) {
                ADD_FAILURE() << "the focus went nowhere";
                return nullptr;
            }
            if (!visited.contains(item)) {
                visited.append(item);
            }
            CheckFocused(item);
            // The page scrolls the focused control into sight once its list
            // has laid out the new rows, which on a loaded machine can take
            // longer than the passes Key() gives it: wait for it, boundedly.
            const QPointer<QQuickItem> watched(item);
            const auto inSight = [&] {
                if (!watched) {
                    return false;
                }
                const QRectF area = watched->mapRectToScene(QRectF(0, 0, watched->width(), watched->height()));
                return area.intersects(QRectF(QPointF(0, 0), app.window->size()));
            };
            EXPECT_TRUE(inSight() || Tests::PumpUntil(inSight, 10000))
                << "focused out of sight (waited 10 s for it to come into sight): " << Describe(item).toStdString();
            if (!watched) {
                ADD_FAILURE() << "the focused control went away";
                return nullptr;
            }
            if (wanted(item)) {
                return item;
            }
        }
        return nullptr;
    }

    // The focused control shows it, is shown itself, lies in the window and
    // has a name that says what it is for.
    void CheckFocused(QQuickItem* item)
    {
        EXPECT_TRUE(item->isVisible()) << "focus on a hidden control: " << Describe(item).toStdString();
        EXPECT_TRUE(ShowsFocus(item)) << "focus not visible on " << Describe(item).toStdString();
        const QString name = AccessibleName(item);
        EXPECT_FALSE(name.isEmpty()) << "no accessible name: " << Describe(item).toStdString();
        EXPECT_FALSE(NamedByWhatItHolds(item, name))
            << "named by its value or hint: " << Describe(item).toStdString() << " '" << name.toStdString() << "'";
    }

    // The focus is on the named item, or inside it (a list's current row).
    QQuickItem* TabToName(const char* name, int limit = 120)
    {
        return TabTo([&](QQuickItem* item) { return Named(item, name); }, limit);
    }

    static bool Named(const QQuickItem* item, const char* name)
    {
        for (auto* at = item; at; at = at->parentItem()) {
            if (at->objectName() == QLatin1String(name)) {
                return true;
            }
        }
        return false;
    }

    // Tab once round the whole page (until the focus comes back to where it
    // started), then every visible control of the page that takes Tab must
    // have been met.
    void TabRoundAndCheckReach()
    {
        visited.clear();
        auto* start = TabTo([](QQuickItem*) { return true; }, 1);
        ASSERT_NE(start, nullptr);
        EXPECT_TRUE(TabTo([&](QQuickItem* item) { return item == start; }, 250)) << "Tab never came round";
        auto* page = ShownPageItem();
        ASSERT_NE(page, nullptr);
        for (auto* item : app.Items()) {
            if (!IsInside(item, page) || !item->isVisible() || !item->isEnabled() || !item->activeFocusOnTab()) {
                continue;
            }
            const bool reached = std::any_of(visited.begin(), visited.end(), [&](const QPointer<QQuickItem>& one) {
                return one && IsInside(one, item);
            });
            EXPECT_TRUE(reached) << "Tab never reaches " << Describe(item).toStdString();
        }
        // Everything a tap opens is also a tab stop (or inside one).
        for (auto* item : app.Items()) {
            if (!IsInside(item, page) || !item->isVisible()) {
                continue;
            }
            for (auto* child : item->children()) {
                auto* handler = qobject_cast<QQuickItem*>(child) ? nullptr : child;
                if (!handler || !handler->inherits("QQuickTapHandler") || !handler->property("enabled").toBool()) {
                    continue;
                }
                bool reachable = false;
                for (auto* at = item; at && at != page; at = at->parentItem()) {
                    reachable = reachable || at->activeFocusOnTab();
                }
                EXPECT_TRUE(reachable || item == page) << "mouse only: " << Describe(item).toStdString();
            }
        }
    }

    // A form page starts in its first field (typing goes there at once), a
    // page without one on its first action.
    void ExpectStartsInItsField()
    {
        Tests::Pump(100);
        auto* first = Focused();
        ASSERT_NE(first, nullptr);
        const bool typing = Inherits(first, "QQuickTextInput") || Inherits(first, "QQuickTextEdit");
        EXPECT_TRUE(typing || Inherits(first, "QQuickAbstractButton")) << Describe(first).toStdString();
    }

    // Presses the first enabled button Tab reaches on the shown page (an
    // action of its own, not the way back), answers a question it asks with
    // Escape, and leaves a page it opens again; the page stays shown.
    void RunOneAction()
    {
        auto* page = Nav().ShownPage();
        const int tab = Nav().CurrentTab();
        const int depth = Nav().Depth(tab);
        auto* button = TabTo(
            [](QQuickItem* item) {
                return Inherits(item, "QQuickButton") && item->isEnabled() &&
                       item->objectName() != QLatin1String("backButton");
            },
            60);
        if (!button) {
            return;
        }
        SCOPED_TRACE(Describe(button).toStdString());
        Key(Qt::Key_Return);
        Tests::Pump(200);
        if (auto* cancel = app.Item("dialogCancelButton"); cancel && cancel->isVisible()) {
            Key(Qt::Key_Escape);
        }
        if (Nav().Depth(tab) > depth) {
            Tests::Pump(200);
            Back(depth);
        }
        ASSERT_TRUE(Tests::Eventually([&] { return Nav().ShownPage() == page; }));
    }

    // Escape goes back one page, and the focus given back shows.
    void Back(int depth)
    {
        Key(Qt::Key_Escape);
        ASSERT_TRUE(Tests::Eventually([&] { return Nav().Depth(Nav().CurrentTab()) == depth; }))
            << "Escape did not leave " << Describe(Focused()).toStdString();
        Tests::Settle();
        if (auto* item = Focused(); item && item->activeFocusOnTab()) {
            EXPECT_TRUE(ShowsFocus(item)) << "focus given back unseen on " << Describe(item).toStdString();
        }
    }

    // The current card lies whole inside the grid's part of the window,
    // above the tab bar.
    void ExpectCurrentCardInSight(QQuickItem* grid)
    {
        auto* current = grid->property("currentItem").value<QQuickItem*>();
        ASSERT_NE(current, nullptr);
        const QRectF card = current->mapRectToScene(QRectF(0, 0, current->width(), current->height()));
        auto* area = grid->parentItem();
        const QRectF shown = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()))
                                 .intersected(QRectF(QPointF(0, 0), app.window->size()));
        EXPECT_TRUE(shown.adjusted(-1, -1, 1, 1).contains(card))
            << "card " << grid->property("currentIndex").toInt() << " at " << card.y() << "-" << card.bottom()
            << " beyond " << shown.y() << "-" << shown.bottom();
        if (auto* bar = app.Item("dashboardSegment")) {
            EXPECT_LE(card.bottom(), bar->mapToScene(QPointF(0, 0)).y()) << "behind the tab bar";
        }
    }

    Tests::WindowHarness app;
    // Guarded: a list's rows and a grid's cards that scroll out of sight are
    // destroyed while the walk goes on.
    QList<QPointer<QQuickItem>> visited;
};

// The dashboard: Tab goes from Add to the first card and on through every
// card in turn (in a short window, where one card shows, the others come into
// sight), then along the tab bar and the search button; Backtab comes back
// in on the last card. The arrows move between the cards and along the bar.
// Every card opens its endpoint's page with Enter; there Tab reaches every
// control, and a row that opens something opens with Enter; Escape comes back.
TEST_P(KeyboardWalk, DashboardEveryDetailPageAndItsObjectPages)
{
    QQuickItem* grid = nullptr;
    ASSERT_TRUE(Tests::Eventually([&] {
        grid = app.Item("endpointCards");
        return grid && grid->property("count").toInt() == 6;
    }));
    const int cards = grid->property("count").toInt();
    Tests::Settle();
    TabRoundAndCheckReach();
    ASSERT_TRUE(TabToName("endpointCards"));
    for (int card = 0; card < cards; ++card) {
        SCOPED_TRACE(card);
        if (card > 0) {
            Key(Qt::Key_Tab);
        }
        ASSERT_TRUE(Named(Focused(), "endpointCards"));
        EXPECT_EQ(grid->property("currentIndex").toInt(), card) << "Tab goes through the cards in order";
        EXPECT_TRUE(ShowsFocus(Focused()));
        ExpectCurrentCardInSight(grid);
    }
    for (const char* next : {"dashboardSegment", "toolsSegment", "settingsSegment", "searchButton"}) {
        Key(Qt::Key_Tab);
        EXPECT_EQ(Focused()->objectName(), QLatin1String(next)) << "in reading order";
    }
    for (int i = 0; i < 4; ++i) {
        Key(Qt::Key_Backtab);
    }
    ASSERT_TRUE(Named(Focused(), "endpointCards"));
    EXPECT_EQ(grid->property("currentIndex").toInt(), cards - 1) << "Backtab comes in on the last card";
    for (int i = 0; i < 4; ++i) {
        Key(Qt::Key_Tab);
    }
    Key(Qt::Key_Left);
    EXPECT_EQ(Focused()->objectName(), QLatin1String("settingsSegment")) << "Left along the tab bar";

    for (int card = 0; card < cards; ++card) {
        SCOPED_TRACE(card);
        ASSERT_TRUE(TabToName("endpointCards"));
        grid->setProperty("currentIndex", 0);
        for (int i = 0; i < card; ++i) {
            // Right then down: every layout of columns reaches each card.
            const int before = grid->property("currentIndex").toInt();
            Key(Qt::Key_Right);
            if (grid->property("currentIndex").toInt() == before) {
                Key(Qt::Key_Down);
                while (grid->property("currentIndex").toInt() > before + 1) {
                    Key(Qt::Key_Left);
                }
            }
        }
        ASSERT_EQ(grid->property("currentIndex").toInt(), card);
        ASSERT_TRUE(ShowsFocus(Focused()));
        ExpectCurrentCardInSight(grid);
        Key(Qt::Key_Return);
        ASSERT_TRUE(Tests::Eventually([&] { return Nav().Depth(0) == 2; })) << "Enter did not open the card";
        // The first poll of a demonstration endpoint fills the page.
        ASSERT_TRUE(Tests::Eventually([&] { return !Nav().ShownPage()->property("loading").toBool(); }));
        Tests::Pump(200);
        Tests::Settle();
        TabRoundAndCheckReach();
        RunOneAction();

        // The first row that opens a page of its own.
        auto* row = TabTo(
            [](QQuickItem* item) {
                return Inherits(item, "QQuickAbstractButton") &&
                       (QString::fromLatin1(item->metaObject()->className()).contains(QLatin1String("Row")) ||
                        QString::fromLatin1(item->metaObject()->className()).contains(QLatin1String("Card")));
            },
            80);
        if (row) {
            // A row that takes the focus opens what it shows: its page must
            // come, however long a loaded machine takes to push it.
            const auto depth = Nav().Depth(0);
            const std::string described = Describe(row).toStdString();
            Key(Qt::Key_Return);
            ASSERT_TRUE(Tests::PumpUntil([&] { return Nav().Depth(0) > depth; }))
                << "Enter on " << described << " opened no page within 30 s";
            Tests::Pump(200);
            Tests::Settle();
            TabRoundAndCheckReach();
            RunOneAction();
            Back(depth);
        }
        Back(1);
    }
}

// The tab bar by keyboard: each tab's page, every tool and every settings
// page open with Enter and close with Escape; the search page opens a result.
TEST_P(KeyboardWalk, ToolsSettingsAndSearch)
{
    ASSERT_TRUE(TabToName("toolsSegment"));
    Key(Qt::Key_Return);
    ASSERT_EQ(Nav().CurrentTab(), 1);
    Tests::Settle();
    for (int tile = 0;; ++tile) {
        const QByteArray name = "toolTile" + QByteArray::number(tile);
        if (!TabToName(name.constData(), 40)) {
            EXPECT_GE(tile, 10) << "tiles reached";
            break;
        }
        SCOPED_TRACE(name.constData());
        Key(Qt::Key_Return);
        ASSERT_TRUE(Tests::Eventually([&] { return Nav().Depth(1) == 2; }));
        Tests::Settle();
        ExpectStartsInItsField();
        TabRoundAndCheckReach();
        RunOneAction();
        Back(1);
    }

    ASSERT_TRUE(TabToName("settingsSegment"));
    Key(Qt::Key_Space);
    ASSERT_EQ(Nav().CurrentTab(), 2);
    Tests::Settle();
    TabRoundAndCheckReach();
    for (const char* row : {"noIpRow", "credentialsRow", "backupRow", "licencesRow"}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(TabToName(row, 80));
        Key(Qt::Key_Return);
        ASSERT_TRUE(Tests::Eventually([&] { return Nav().Depth(2) == 2; }));
        Tests::Settle();
        ExpectStartsInItsField();
        TabRoundAndCheckReach();
        Back(1);
    }

    ASSERT_TRUE(TabToName("searchButton"));
    Key(Qt::Key_Enter);
    const int tab = Nav().CurrentTab();
    ASSERT_TRUE(Tests::TypeInto(app, "searchQuery", QStringLiteral("demo")));
    Tests::Settle();
    Key(Qt::Key_Down);
    ASSERT_TRUE(Named(Focused(), "searchResults")) << Describe(Focused()).toStdString();
    auto* results = app.Item("searchResults");
    EXPECT_TRUE(ShowsFocus(Focused()));
    EXPECT_EQ(results->property("currentIndex").toInt(), 0);
    Key(Qt::Key_Down);
    EXPECT_EQ(results->property("currentIndex").toInt(), 1);
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    EXPECT_TRUE(app.Item("searchQuery")->hasActiveFocus()) << "Up from the first result goes back to the field";
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    ASSERT_TRUE(Tests::Eventually([&] { return Nav().Depth(tab) == 3; })) << "Enter on a result opens it";
    Back(2);
    Back(1);
}

// The editors by keyboard alone: Add on the dashboard opens the endpoint
// editor, where Down on the kind picker goes through every kind and Tab
// reaches each kind's controls; Escape asks before it drops the changes,
// and Tab and Enter drop them. Each add button of the credential manager
// opens its editor, where Tab reaches every control.
TEST_P(KeyboardWalk, EditorsOfEveryKind)
{
    ASSERT_TRUE(TabToName("addEndpoint"));
    Key(Qt::Key_Return);
    ASSERT_TRUE(Tests::Eventually([&] { return Nav().Depth(0) == 2; })) << "Enter on Add opens the editor";
    Tests::Settle();
    ExpectStartsInItsField();
    auto* kinds = app.Item("typePicker");
    ASSERT_NE(kinds, nullptr);
    const int count = kinds->property("count").toInt();
    EXPECT_GE(count, 6);
    for (int kind = 0; kind < count; ++kind) {
        SCOPED_TRACE(kind);
        TabRoundAndCheckReach();
        if (kind + 1 < count) {
            ASSERT_TRUE(TabToName("typePicker"));
            ASSERT_TRUE(Tests::KeyTo(app, "typePicker", Qt::Key_Down));
            ASSERT_TRUE(Tests::WaitUntil([&] { return kinds->property("currentIndex").toInt() == kind + 1; },
                                         "Down to choose the next kind"));
            Tests::Settle();
        }
    }
    Key(Qt::Key_Escape);
    ASSERT_TRUE(Tests::WaitForDialogKeys(app)) << "a changed editor asks before it goes";
    Key(Qt::Key_Tab);
    Key(Qt::Key_Return);
    ASSERT_TRUE(Tests::Eventually([&] { return Nav().Depth(0) == 1; }));

    ASSERT_TRUE(TabToName("settingsSegment"));
    Key(Qt::Key_Space);
    ASSERT_EQ(Nav().CurrentTab(), 2);
    ASSERT_TRUE(TabToName("credentialsRow", 80));
    Key(Qt::Key_Return);
    ASSERT_TRUE(Tests::Eventually([&] { return Nav().Depth(2) == 2; }));
    Tests::Settle();
    for (const char* add : {"addIdentityButton", "addSshKeyButton", "addApiKeyButton"}) {
        SCOPED_TRACE(add);
        ASSERT_TRUE(TabToName(add, 60));
        Key(Qt::Key_Return);
        ASSERT_TRUE(Tests::Eventually([&] { return Nav().Depth(2) == 3; })) << "Enter opens the editor";
        Tests::Settle();
        ExpectStartsInItsField();
        TabRoundAndCheckReach();
        Back(2);
    }
    Back(1);
}

// Each file browser against its real server, by keyboard alone. Enter in
// the host field lists the folder of the typed path (a trust question is
// answered with Enter); Tab reaches the rows; Left goes up, and the focus
// goes to the first row of the folder listed; Down and Up move between the
// rows, Enter on a folder opens it and Enter on a file takes its path. Then
// Tab goes round the page and Escape leaves it.
TEST_P(KeyboardWalk, FileBrowsersOpenFoldersAndPickFilesByKeyboard)
{
    TOLLGARD_REQUIRE_SSHD();
    TOLLGARD_REQUIRE_PEER(Tests::VsftpdFixture);
    TOLLGARD_REQUIRE_PEER(Tests::SambaFixture);
    using App::Pages::Files::FileTransferViewModel;

    // The tree every browser walks: <top>/a.txt and <top>/sub/inner.txt.
    const auto writeTree = [](const QString& top) {
        QDir().mkpath(top + QStringLiteral("/sub"));
        for (const char* name : {"/a.txt", "/sub/inner.txt"}) {
            QFile file(top + QString::fromLatin1(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
            file.setPermissions(file.permissions() | QFile::ReadOther | QFile::ReadGroup);
        }
        for (const QString& folder : {top, top + QStringLiteral("/sub")}) {
            QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadOther | QFile::ExeOther |
                                              QFile::ReadGroup | QFile::ExeGroup);
        }
    };
    const auto rowName = [&] {
        auto* item = Focused();
        return item && item->objectName() == QLatin1String("entryRow") ? item->property("name").toString() : QString();
    };
    auto& dialogs = *app.shell->Dialogs();

    const auto walk = [&](FileTransferViewModel* page, const QString& top) {
        ASSERT_NE(page, nullptr);
        const int tab = Nav().CurrentTab();
        const int depth = Nav().Depth(tab) - 1;
        page->setRemotePath(top + QStringLiteral("/sub/inner.txt"));
        ASSERT_TRUE(Tests::KeyTo(app, "hostEntry", Qt::Key_Return));
        ASSERT_TRUE(Tests::WaitUntil(
            [&] {
                if (dialogs.IsOpen() && Tests::WaitForDialogKeys(app)) {
                    Key(Qt::Key_Return);
                }
                return !page->IsBrowsing() && !dialogs.IsPending() && page->Entries()->rowCount() > 0;
            },
            "the folder listed"))
            << page->BrowseError().toStdString();
        EXPECT_EQ(page->CurrentPath(), top + QStringLiteral("/sub"));
        EXPECT_TRUE(Named(Focused(), "hostEntry")) << "the answered question gives the focus back";

        ASSERT_TRUE(TabToName("entryRow", 40)) << "the rows are tab stops";
        EXPECT_EQ(rowName(), QStringLiteral("inner.txt"));
        Key(Qt::Key_Left);
        ASSERT_TRUE(Tests::Eventually([&] { return !page->IsBrowsing() && page->CurrentPath() == top; }));
        ASSERT_TRUE(Tests::Eventually([&] { return rowName() == QStringLiteral("sub"); }))
            << Describe(Focused()).toStdString();
        CheckFocused(Focused());
        Key(Qt::Key_Down);
        EXPECT_EQ(rowName(), QStringLiteral("a.txt"));
        Key(Qt::Key_Up);
        EXPECT_EQ(rowName(), QStringLiteral("sub"));
        Key(Qt::Key_Return);
        ASSERT_TRUE(Tests::Eventually(
            [&] { return !page->IsBrowsing() && page->CurrentPath() == top + QStringLiteral("/sub"); }));
        ASSERT_TRUE(Tests::Eventually([&] { return rowName() == QStringLiteral("inner.txt"); }))
            << Describe(Focused()).toStdString();
        Key(Qt::Key_Left);
        ASSERT_TRUE(Tests::Eventually([&] { return rowName() == QStringLiteral("sub"); }));
        Key(Qt::Key_End);
        EXPECT_EQ(rowName(), QStringLiteral("a.txt"));
        Key(Qt::Key_Return);
        EXPECT_EQ(page->RemotePath(), top + QStringLiteral("/a.txt"));
        TabRoundAndCheckReach();
        Back(depth);
    };

    {
        SCOPED_TRACE("SFTP");
        auto sshd = Tests::SshdFixture::Start();
        ASSERT_TRUE(sshd);
        QTemporaryDir folder;
        writeTree(folder.path());
        Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(
            {QUuid::createUuid(), QStringLiteral("test"), QString::fromLatin1(Tests::SshdFixture::User),
             QString::fromLatin1(Tests::SshdFixture::Password)}));
        app.shell->Routes().OpenSftpTool();
        auto* page = qobject_cast<App::Pages::Files::SftpToolViewModel*>(Nav().ShownPage());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(Tests::Eventually([&] { return page->Identities().size() == 1; }));
        page->setHost(QStringLiteral("127.0.0.1"));
        page->setPort(QString::number(sshd->Port()));
        page->setAuthMethod(1);
        page->setIdentityIndex(0);
        walk(page, folder.path());
    }
    {
        SCOPED_TRACE("FTP");
        auto ftp = Tests::VsftpdFixture::Start();
        ASSERT_TRUE(ftp);
        ftp->WriteFile(QStringLiteral("kb/a.txt"), "x");
        ftp->WriteFile(QStringLiteral("kb/sub/inner.txt"), "x");
        app.shell->Routes().OpenTool(App::Pages::ToolPage::Ftp);
        auto* page = qobject_cast<App::Pages::Files::FtpToolViewModel*>(Nav().ShownPage());
        ASSERT_NE(page, nullptr);
        page->setHost(QStringLiteral("127.0.0.1"));
        page->setPort(QString::number(ftp->Port()));
        page->setAnonymous(true);
        walk(page, QStringLiteral("/kb"));
    }
    {
        SCOPED_TRACE("SMB");
        auto smb = Tests::SambaFixture::Start();
        ASSERT_TRUE(smb);
        writeTree(smb->ShareDirectory() + QStringLiteral("/kb"));
        app.shell->Routes().OpenTool(App::Pages::ToolPage::Smb);
        auto* page = qobject_cast<App::Pages::Files::SmbToolViewModel*>(Nav().ShownPage());
        ASSERT_NE(page, nullptr);
        page->setHost(QStringLiteral("127.0.0.1"));
        page->setPort(QString::number(smb->Port()));
        page->setShare(QString::fromLatin1(Tests::SambaFixture::Share));
        page->setUsername(QString::fromLatin1(Tests::SambaFixture::User));
        page->setPassword(QString::fromLatin1(Tests::SambaFixture::Password));
        walk(page, QStringLiteral("/kb"));
    }
}

// The pages that reach a server, by keyboard alone, against a port that
// refuses and one that takes the connection and never answers. Against the
// refusing one Enter in the host field starts the work; once the refusal is
// reported the focus is still in the field and the failure line lies whole
// in the window, above the tab bar. Against the silent one the page's button
// starts it and keeps the focus, marked, while it hangs; Tab goes round the
// page, and Escape leaves it.
TEST_P(KeyboardWalk, ServerPagesAgainstARefusingAndAHungPeer)
{
    using App::Pages::ToolPage;
    const Tests::SilentListener silent;
    const Tests::RefusingPort refusing;
    const int closed = refusing.Port();
    struct Tool {
        ToolPage Page;
        const char* Name;
        const char* Button;
        bool PortInHost;
    };
    const Tool tools[] = {
        {ToolPage::PortCheck, "port check", "checkButton", false},
        {ToolPage::Certificate, "certificate", "inspectButton", true},
        {ToolPage::QuickSsh, "quick SSH", "connectButton", false},
        {ToolPage::QuickRdp, "quick RDP", "connectButton", true},
        {ToolPage::Sftp, "SFTP", "browseButton", false},
        {ToolPage::Ftp, "FTP", "browseButton", false},
        {ToolPage::Smb, "SMB", "browseButton", false},
    };
    // The outcome the page reports: its status line once it is no longer
    // busy, or the file browser's failure line.
    const auto outcome = [&]() -> QQuickItem* {
        for (const char* name : {"statusLabel", "browseErrorLabel"}) {
            auto* line = app.Item(name);
            if (line && line->isVisible() && !line->property("text").toString().isEmpty() &&
                !line->property("busy").toBool()) {
                return line;
            }
        }
        return nullptr;
    };
    for (const auto& tool : tools) {
        for (const bool hangs : {false, true}) {
            SCOPED_TRACE(std::string(tool.Name) + (hangs ? ", hung peer" : ", refused"));
            const int tab = Nav().CurrentTab();
            const int depth = Nav().Depth(tab);
            app.shell->Routes().OpenTool(tool.Page);
            ASSERT_TRUE(Tests::Eventually([&] { return Nav().Depth(tab) == depth + 1; }));
            Tests::Settle();
            auto* page = Nav().ShownPage();
            const QString port = QString::number(hangs ? silent.Port() : closed);
            page->setProperty("host",
                              tool.PortInHost ? QStringLiteral("127.0.0.1:") + port : QStringLiteral("127.0.0.1"));
            if (!tool.PortInHost) {
                page->setProperty("port", port);
            }
            // What the forms ask for besides the server.
            page->setProperty("username", QStringLiteral("someone"));
            page->setProperty("password", QStringLiteral("secret"));
            page->setProperty("share", QStringLiteral("files"));
            Tests::Settle();
            if (hangs) {
                auto* button = TabToName(tool.Button, 40);
                ASSERT_NE(button, nullptr);
                Key(Qt::Key_Return);
                Tests::Pump(500);
                EXPECT_EQ(Focused(), button)
                    << "the focus left the working button for " << Describe(Focused()).toStdString();
                CheckFocused(Focused());
                TabRoundAndCheckReach();
            } else {
                ASSERT_TRUE(Tests::KeyTo(app, "hostEntry", Qt::Key_Return));
                QQuickItem* line = nullptr;
                ASSERT_TRUE(Tests::WaitUntil([&] { return (line = outcome()) != nullptr; }, "the refusal reported"));
                Tests::Settle();
                EXPECT_TRUE(Named(Focused(), "hostEntry"))
                    << "the focus left the field: " << Describe(Focused()).toStdString();
                CheckFocused(Focused());
                const QRectF area = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
                const auto inSight = [&] {
                    const QRectF now = line->mapRectToScene(QRectF(0, 0, line->width(), line->height()));
                    auto* bar = app.Item("dashboardSegment");
                    const qreal bottom = bar ? bar->mapToScene(QPointF(0, 0)).y() : app.window->height();
                    return now.top() >= -1 && now.bottom() <= bottom + 1;
                };
                EXPECT_TRUE(inSight() || Tests::PumpUntil(inSight))
                    << "the failure line at " << area.y() << "-" << area.bottom()
                    << " is out of sight: " << line->property("text").toString().toStdString();
            }
            Back(depth);
        }
    }

    // An endpoint's page while its server refuses, and while it never
    // answers: Tab goes round what the page shows, and Escape leaves it.
    const Core::Credentials::IdentityCredential login{QUuid::createUuid(), QStringLiteral("lab"),
                                                      QStringLiteral("root"), QStringLiteral("secret")};
    Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(login));
    for (const auto type : {Core::Endpoints::EndpointType::ProxmoxVe, Core::Endpoints::EndpointType::Ssh}) {
        for (const bool hangs : {false, true}) {
            SCOPED_TRACE(std::string(type == Core::Endpoints::EndpointType::Ssh ? "SSH host" : "Proxmox node") +
                         (hangs ? ", hung peer" : ", refused"));
            const QString address = QStringLiteral("127.0.0.1:%1").arg(hangs ? silent.Port() : closed);
            const auto endpoint = Core::Endpoints::EndpointConfig::Create(
                type, QStringLiteral("lab"),
                type == Core::Endpoints::EndpointType::Ssh ? address : QStringLiteral("https://") + address,
                {Core::Endpoints::AuthMethod::Identity, login.Id});
            const int tab = Nav().CurrentTab();
            const int depth = Nav().Depth(tab);
            app.shell->Routes().OpenEndpointDetail(endpoint);
            ASSERT_TRUE(Tests::Eventually([&] { return Nav().Depth(tab) == depth + 1; }));
            auto* page = Nav().ShownPage();
            if (hangs) {
                Tests::Pump(500);
            } else {
                ASSERT_TRUE(Tests::WaitUntil([&] { return !page->property("loading").toBool(); }, "the refusal"));
            }
            Tests::Settle();
            TabRoundAndCheckReach();
            Back(depth);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, KeyboardWalk, Tests::WalkSettings(), Tests::WalkSettingName);

} // namespace
