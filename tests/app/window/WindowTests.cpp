#include "core/async/WaitFor.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include "app/localization/AppStrings.h"
#include "app/pages/editors/EndpointEditorViewModel.h"
#include "app/theme/ThemeController.h"

#include <QQmlExpression>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <optional>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)

using namespace Tollgard;

namespace {

// QML warnings fail the running test (RunQuickTests installs the check).
class WindowTest : public ::testing::Test {
protected:
    static void Click(QQuickWindow* window, QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(Tests::ClickWhenReady(window, item));
        Tests::Settle();
    }
};

} // namespace

// The real window on the in-memory stores: the tabs switch, the search page
// is pushed (with a row for a stored endpoint) and popped again by the back
// button, and nothing prints a warning on the way.
TEST_F(WindowTest, WalksTheTabsAndPushesAndPopsAPage)
{
    Tests::WindowHarness app;
    auto endpoint = Core::Endpoints::EndpointConfig::Create(
        Core::Endpoints::EndpointType::Ssh, QStringLiteral("<b>lab</b>"), QStringLiteral("10.0.0.2"), {});
    Core::Async::WaitFor(app.services->Stores.Endpoints->AddAsync(endpoint));
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();

    const std::pair<const char*, int> segments[] = {
        {"toolsSegment", 1}, {"settingsSegment", 2}, {"dashboardSegment", 0}};
    for (const auto& [segment, tab] : segments) {
        Click(app.window, app.Item(segment));
        EXPECT_EQ(nav.CurrentTab(), tab) << segment;
        EXPECT_EQ(nav.ShownPage(), nav.Root(tab)) << segment;
    }

    Click(app.window, app.Item("searchButton"));
    ASSERT_EQ(nav.Depth(0), 2);
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("searchQuery") != nullptr; }));
    // The endpoint's name is shown as it is, not as markup.
    ASSERT_TRUE(Tests::Eventually([&] {
        for (auto* label : app.Items()) {
            if (label->property("text").toString() == QStringLiteral("<b>lab</b>") && label->isVisible()) {
                return label->property("textFormat").toInt() == Qt::PlainText;
            }
        }
        return false;
    }));

    QPointer<QObject> searchPage = nav.ShownPage();
    Click(app.window, app.Item("backButton"));
    EXPECT_EQ(nav.Depth(0), 1);
    EXPECT_EQ(nav.ShownPage(), nav.Root(0));
    EXPECT_EQ(app.Item("searchQuery"), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(searchPage);
}

// A tab's page is made the first time the tab shows, not with the window, and
// the same page is shown again after the other tabs took turns.
TEST_F(WindowTest, ATabIsMadeWhenFirstShownAndKept)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    const auto anywhere = [&](const char* name) -> QQuickItem* {
        for (auto* item : app.Items()) {
            if (item->objectName() == QLatin1String(name)) {
                return item;
            }
        }
        return nullptr;
    };
    EXPECT_EQ(anywhere("themePicker"), nullptr);

    nav.SetCurrentTab(2);
    QPointer<QQuickItem> picker;
    ASSERT_TRUE(Tests::Eventually([&] { return (picker = app.Item("themePicker")) != nullptr; }));
    for (const int tab : {1, 0, 2}) {
        nav.SetCurrentTab(tab);
        Tests::Settle();
    }
    EXPECT_EQ(app.Item("themePicker"), picker.data());
    EXPECT_NE(picker, nullptr);
}

// With the lock on, the lock page covers the tabs; Escape leaves it in place;
// the typed password unlocks it. A question from a page shows in the window's
// dialog, and the privacy cover is up while the application is inactive.
TEST_F(WindowTest, LockPageDialogAndPrivacyCover)
{
    Tests::WindowHarness app;
    Core::Async::WaitFor(app.services->Stores.Settings->SetAppLockEnabledAsync(true));
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    ASSERT_TRUE(Tests::Eventually([&] { return nav.ModalDepth() == 1; }));
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("lockPassword") != nullptr; }));
    // The tabs under the lock page take no clicks (they are not even enabled:
    // the click goes where they are drawn).
    auto* tools = app.Item("toolsSegment");
    ASSERT_NE(tools, nullptr);
    QTest::mouseClick(app.window, Qt::LeftButton, {},
                      tools->mapToScene(QPointF(tools->width() / 2, tools->height() / 2)).toPoint());
    Tests::Settle();
    EXPECT_EQ(nav.CurrentTab(), 0);

    ASSERT_TRUE(Tests::KeyTo(app, "lockPassword", Qt::Key_Escape));
    Tests::Settle();
    EXPECT_EQ(nav.ModalDepth(), 1);

    app.Item("lockPassword")->setProperty("text", QStringLiteral("right"));
    Click(app.window, app.Item("lockUnlock"));
    ASSERT_TRUE(Tests::Eventually([&] { return nav.ModalDepth() == 0; }));
    EXPECT_EQ(app.auth->Prompts, 1);

    auto answer = app.shell->Dialogs()->ConfirmAsync(
        QStringLiteral("Delete <i>lab</i>?"), QStringLiteral("Gone for good."), QStringLiteral("Delete"),
        QStringLiteral("Keep"), false, Core::Async::CancellationToken::None());
    Tests::Settle();
    app.shell->Dialogs()->answer(true);
    EXPECT_TRUE(Core::Async::WaitFor(std::move(answer)));

    QQuickItem* cover = nullptr;
    for (auto* item : app.Items()) {
        if (item->objectName() == QLatin1String("privacyCover")) {
            cover = item;
        }
    }
    ASSERT_NE(cover, nullptr);
    EXPECT_FALSE(cover->isVisible());
    app.lifecycle.OnApplicationStateChanged(Qt::ApplicationInactive);
    Tests::Settle();
    EXPECT_TRUE(cover->isVisible());
    app.lifecycle.OnApplicationStateChanged(Qt::ApplicationActive);
    Tests::Settle();
    EXPECT_FALSE(cover->isVisible());
}

// A question pending when the privacy cover or the lock page comes is neither
// visible nor answerable (by key or by the service) until they go; then it
// shows again and its answer goes through.
TEST_F(WindowTest, DialogsWaitBelowThePrivacyCoverAndTheLockPage)
{
    Tests::WindowHarness app;
    Core::Async::WaitFor(app.services->Stores.Settings->SetAppLockEnabledAsync(true));
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("lockPassword") != nullptr; }));
    app.Item("lockPassword")->setProperty("text", QStringLiteral("right"));
    Click(app.window, app.Item("lockUnlock"));
    ASSERT_TRUE(Tests::Eventually([&] { return nav.ModalDepth() == 0; }));

    auto* dialogs = app.shell->Dialogs();
    auto answer =
        dialogs->ConfirmAsync(QStringLiteral("Delete endpoint?"), QStringLiteral("lab"), QStringLiteral("Delete"),
                              QStringLiteral("Cancel"), true, Core::Async::CancellationToken::None());
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("dialogAcceptButton") != nullptr; }));

    app.lifecycle.OnApplicationStateChanged(Qt::ApplicationInactive);
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("dialogAcceptButton") == nullptr; }));
    EXPECT_TRUE(dialogs->Title().isEmpty());
    dialogs->answer(true);
    QTest::keyClick(app.window, Qt::Key_Return);
    QTest::keyClick(app.window, Qt::Key_Escape);
    Tests::Settle();
    EXPECT_TRUE(dialogs->IsPending());

    // Stopped and active again: the lock page comes over the cover's going.
    app.lifecycle.OnVisibilityChanged(QWindow::Hidden);
    app.lifecycle.OnVisibilityChanged(QWindow::Windowed);
    app.lifecycle.OnApplicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("lockPassword") != nullptr; }));
    Tests::Settle();
    EXPECT_EQ(app.Item("dialogAcceptButton"), nullptr);
    dialogs->answer(true);
    EXPECT_TRUE(dialogs->IsPending());

    app.Item("lockPassword")->setProperty("text", QStringLiteral("right"));
    Click(app.window, app.Item("lockUnlock"));
    ASSERT_TRUE(Tests::Eventually([&] { return nav.ModalDepth() == 0; }));
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("dialogAcceptButton") != nullptr; }));
    EXPECT_EQ(dialogs->Title(), QStringLiteral("Delete endpoint?"));
    Click(app.window, app.Item("dialogAcceptButton"));
    EXPECT_TRUE(Core::Async::WaitFor(std::move(answer)));
}

// The endpoint editor in the window: sections follow the kind, the test
// button stays disabled while its probe is held by a peer that never answers,
// and a refused save shows its error. The credential manager opens its editors.
TEST_F(WindowTest, EndpointEditorAndCredentialManager)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    Click(app.window, app.Item("addEndpoint"));
    ASSERT_EQ(nav.Depth(0), 2);
    auto* editor = qobject_cast<App::Pages::Editors::EndpointEditorViewModel*>(nav.ShownPage());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("testCertButton") != nullptr; }));
    const auto visible = [&](const char* name) {
        auto* item = app.Item(name);
        return item != nullptr && item->isVisible();
    };
    EXPECT_TRUE(visible("certSection"));
    EXPECT_TRUE(visible("apiKeySection"));
    EXPECT_FALSE(visible("sshKeySection"));
    EXPECT_FALSE(visible("identitySshTestSection"));
    EXPECT_FALSE(visible("deleteButton"));
    EXPECT_FALSE(visible("statusLine"));
    editor->selectType(static_cast<int>(Core::Endpoints::EndpointType::Ssh));
    Tests::Settle();
    EXPECT_FALSE(visible("certSection"));
    EXPECT_FALSE(visible("hostSshSection"));
    EXPECT_TRUE(visible("sshKeySection"));
    editor->selectType(static_cast<int>(Core::Endpoints::EndpointType::ProxmoxVe));
    Tests::Settle();

    // A peer that takes the connection and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.append(silent.nextPendingConnection()); });
    editor->setProperty("url", QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort()));
    // Started through the page's action: a click could land while the page
    // is still sliding in.
    QMetaObject::invokeMethod(editor, "testCertificate");
    ASSERT_TRUE(Tests::Eventually([&] { return !held.isEmpty(); }))
        << editor->TestStatus(App::Pages::Editors::EndpointEditorViewModel::Test::Cert).toStdString();
    EXPECT_FALSE(app.Item("testCertButton")->property("available").toBool());
    // Enter in a field saves.
    ASSERT_TRUE(Tests::PressWhenReady(app, "urlEntry", Qt::Key_Return));
    ASSERT_TRUE(Tests::Eventually([&] { return visible("statusLine"); }));
    EXPECT_EQ(editor->StatusText(),
              App::Localization::AppStrings::Get(QStringLiteral("editor.save.nameAndAddressRequired")));
    for (auto* socket : held) {
        socket->abort();
    }
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("testCertButton")->property("available").toBool(); }));

    // Changes made: back asks first, and only Discard leaves.
    Click(app.window, app.Item("backButton"));
    ASSERT_TRUE(Tests::WaitForDialogKeys(app));
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(Tests::WaitUntil([&] { return !app.shell->Dialogs()->IsOpen(); }, "Escape to close the question"));
    Tests::Settle();
    ASSERT_EQ(nav.Depth(0), 2);
    Click(app.window, app.Item("backButton"));
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("dialogAcceptButton") != nullptr; }));
    Click(app.window, app.Item("dialogAcceptButton"));
    ASSERT_TRUE(Tests::Eventually([&] { return nav.Depth(0) == 1; }));
    app.shell->showCredentials();
    ASSERT_TRUE(Tests::Eventually([&] { return visible("addSshKeyButton"); }));
    EXPECT_TRUE(visible("identitiesEmpty"));
    Click(app.window, app.Item("addSshKeyButton"));
    ASSERT_TRUE(Tests::Eventually([&] { return visible("publicKeyEditor"); }));
    EXPECT_TRUE(app.Item("publicKeyEditor")->property("text").toString().startsWith(QStringLiteral("ssh-ed25519 ")));
    EXPECT_FALSE(visible("passwordEntry"));
}

// An editor opens with its first field focused; typing goes there, and
// Escape on an edited form asks before anything is thrown away.
TEST_F(WindowTest, EditorTakesTheKeyboardAndEscapeAsksFirst)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    Click(app.window, app.Item("addEndpoint"));
    ASSERT_TRUE(Tests::TypeInto(app, "nameEntry", QStringLiteral("lab")));
    EXPECT_EQ(nav.ShownPage()->property("name").toString(), QStringLiteral("lab"));
    ASSERT_TRUE(Tests::KeyTo(app, "nameEntry", Qt::Key_Escape));
    ASSERT_TRUE(Tests::WaitForDialogKeys(app));
    EXPECT_EQ(nav.Depth(0), 2);
    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(Tests::WaitUntil([&] { return !app.shell->Dialogs()->IsOpen(); }, "Escape to close the question"));
    Tests::Settle();
    EXPECT_EQ(nav.Depth(0), 2) << "the dialog's Escape cancelled the discard";
    EXPECT_EQ(nav.ShownPage()->property("name").toString(), QStringLiteral("lab"));
}

int main(int argc, char** argv) { return Tollgard::Tests::RunQuickTests(argc, argv); }

// Keys: a pushed page takes the focus (the search field answers typing at
// once); a question's dialog takes Escape (cancel) and Enter (its focused
// button) before the page does; Escape that nothing else wants goes back.
TEST_F(WindowTest, FocusEscapeAndEnterBelongToWhatIsShown)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    Click(app.window, app.Item("searchButton"));
    ASSERT_EQ(nav.Depth(0), 2);
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("searchQuery") != nullptr; }));
    auto* query = app.Item("searchQuery");
    ASSERT_TRUE(Tests::TypeInto(app, "searchQuery", QStringLiteral("lab")));
    EXPECT_EQ(query->property("text").toString(), QStringLiteral("lab"));

    auto refused =
        app.shell->Dialogs()->ConfirmAsync(QStringLiteral("Delete?"), QString(), QStringLiteral("Delete"),
                                           QStringLiteral("Keep"), false, Core::Async::CancellationToken::None());
    ASSERT_TRUE(Tests::WaitForDialogKeys(app));
    QTest::keyClick(app.window, Qt::Key_Escape);
    EXPECT_FALSE(Core::Async::WaitFor(std::move(refused)));
    EXPECT_EQ(nav.Depth(0), 2) << "the dialog's Escape reached the page";

    auto accepted =
        app.shell->Dialogs()->ConfirmAsync(QStringLiteral("Save?"), QString(), QStringLiteral("Save"),
                                           QStringLiteral("Cancel"), false, Core::Async::CancellationToken::None());
    Tests::Settle();
    ASSERT_TRUE(Tests::Eventually([&] {
        auto* accept = app.Item("dialogAcceptButton");
        return accept && accept->hasActiveFocus();
    }));
    QTest::keyClick(app.window, Qt::Key_Return);
    EXPECT_TRUE(Core::Async::WaitFor(std::move(accepted)));
    Tests::Settle();

    ASSERT_TRUE(Tests::PressWhenReady(app, query, Qt::Key_Escape));
    EXPECT_TRUE(Tests::WaitUntil([&] { return nav.Depth(0) == 1; }, "Escape in the search field to go back"));
}

// Wide windows show the dashboard's cards side by side, a form keeps its
// readable width, and at the smallest size the cards' view still shows a row.
TEST_F(WindowTest, CardsFlowIntoColumnsAndNothingCollapses)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    QQuickItem* grid = nullptr;
    ASSERT_TRUE(Tests::Eventually([&] {
        grid = app.Item("endpointCards");
        return grid && grid->property("count").toInt() == 6;
    }));
    struct Case {
        QSize size;
        int columns;
    };
    const Case cases[] = {{{640, 480}, 1}, {{1100, 720}, 2}, {{1920, 1080}, 4}};
    for (const auto& c : cases) {
        app.window->resize(c.size);
        Tests::Settle();
        EXPECT_EQ(grid->property("columns").toInt(), c.columns) << c.size.width();
        EXPECT_GE(grid->height(), App::Theme::ThemeController::cardHeight()) << c.size.width();
        EXPECT_GE(grid->property("cellWidth").toDouble(), App::Theme::ThemeController::cardMinWidth());
        // The second card stands beside the first as soon as there are two columns.
        QQuickItem* second = nullptr;
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, second), Q_ARG(int, 1));
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->x() > 0, c.columns > 1) << c.size.width();
        EXPECT_LE(second->x() + second->width(), grid->width()) << c.size.width();
    }

    Click(app.window, app.Item("addEndpoint"));
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("nameEntry") != nullptr; }));
    Tests::Settle();
    EXPECT_LE(app.Item("nameEntry")->width(), App::Theme::ThemeController::formMaxWidth());
    EXPECT_EQ(nav.Depth(0), 2);
}

// An edited endpoint's form: every section header is one line tall and its
// card starts right below it (a wrapped header once stayed two lines tall,
// pushing its card down over the next section).
TEST_F(WindowTest, EditorSectionsLieOneBelowTheOther)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    const auto endpoints = Core::Async::WaitFor(app.services->Stores.Endpoints->GetAllAsync());
    ASSERT_FALSE(endpoints.isEmpty());
    app.Navigator().Push(app.shell->Editors().EndpointEditor(endpoints.first()));
    ASSERT_TRUE(Tests::Eventually([&] { return app.Item("urlEntry") != nullptr; }));
    Tests::Settle();
    int headers = 0;
    for (auto* item : app.Items()) {
        if (!item->isVisible() || !QString::fromLatin1(item->metaObject()->className()).startsWith("SectionHeader")) {
            continue;
        }
        ++headers;
        EXPECT_EQ(item->height(), item->implicitHeight()) << item->property("text").toString().toStdString();
    }
    EXPECT_GE(headers, 3);
}

// Every tab's first page says which it is at its top, as the Dashboard
// does: the same title style, left-aligned, above the page's content.
TEST_F(WindowTest, EveryTabShowsItsTitle)
{
    Tests::WindowHarness app;
    ASSERT_TRUE(app.Open());
    const std::pair<int, const char*> tabs[] = {{App::Shell::AppShell::DashboardTab, "tab.dashboard"},
                                                {App::Shell::AppShell::ToolsTab, "tab.tools"},
                                                {App::Shell::AppShell::SettingsTab, "tab.settings"}};
    std::optional<QFont> dashboardFont;
    for (const auto& [tab, key] : tabs) {
        app.Navigator().SetCurrentTab(tab);
        Tests::Settle();
        QQuickItem* title = nullptr;
        ASSERT_TRUE(Tests::Eventually([&] {
            // The title of the page shown, not that of a tab behind it.
            for (auto* item : app.Items()) {
                if (item->objectName() == QLatin1String("pageTitle") && item->isVisible() &&
                    item->property("text").toString() == App::Localization::Text(key)) {
                    title = item;
                }
            }
            return title != nullptr;
        })) << key;
        EXPECT_EQ(title->property("horizontalAlignment").toInt(), Qt::AlignLeft) << key;
        EXPECT_GT(title->height(), 0) << key;
        // Nearer the top than the page's middle.
        EXPECT_LT(title->mapToScene({0, 0}).y(), app.window->height() / 3.0) << key;
        const auto font = title->property("font").value<QFont>();
        if (!dashboardFont) {
            dashboardFont = font;
        }
        EXPECT_EQ(font.pixelSize(), dashboardFont->pixelSize()) << key;
        EXPECT_EQ(font.weight(), dashboardFont->weight()) << key;
    }
}

// The RDP desktop size menu of a host's page wears the style's look: the
// card surface with its outline and rounded corners, entries in the body
// font at the touch height, the entry the keyboard is on filled with the
// accent, names shown as plain text; it opens below its button, inside a
// narrow window, and Escape closes it.
TEST_F(WindowTest, TheRdpSizeMenuIsStyled)
{
    Tests::WindowHarness app;
    Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    ASSERT_TRUE(app.Open());
    app.window->resize(480, 700);
    auto endpoint = Core::Endpoints::EndpointConfig::Create(
        Core::Endpoints::EndpointType::WindowsRdp, QStringLiteral("desk"), QStringLiteral("127.0.0.1:1"),
        {Core::Endpoints::AuthMethod::Identity, QUuid::createUuid()});
    app.shell->Routes().OpenEndpointDetail(endpoint);
    QQuickItem* button = nullptr;
    ASSERT_TRUE(Tests::Eventually([&] {
        button = app.Item("rdpButton");
        return button && button->isEnabled();
    }));
    // A menu is no item of the visual tree: it hangs off its button.
    auto* menu = button->findChild<QObject*>(QStringLiteral("rdpSizeMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->property("opened").toBool());
    // By keyboard, as every button of the page can be pressed.
    ASSERT_TRUE(Tests::PressWhenReady(app, button));
    ASSERT_TRUE(Tests::WaitUntil([&] { return menu->property("opened").toBool(); }, "the size menu to open"));

    auto* background = menu->property("background").value<QQuickItem*>();
    ASSERT_NE(background, nullptr);
    auto themed = [](QObject* object, const char* expression) {
        QQmlExpression evaluate(qmlContext(object), object, QString::fromLatin1(expression));
        const QVariant value = evaluate.evaluate();
        EXPECT_FALSE(evaluate.hasError()) << expression << ": " << evaluate.error().toString().toStdString();
        return value;
    };
    EXPECT_EQ(background->property("color").value<QColor>(),
              themed(background, "Theme.cardBackground").value<QColor>());
    EXPECT_EQ(QQmlProperty::read(background, QStringLiteral("border.color")).value<QColor>(),
              themed(background, "Theme.cardStroke").value<QColor>());
    EXPECT_GT(QQmlProperty::read(background, QStringLiteral("border.width")).toReal(), 0);
    EXPECT_EQ(background->property("radius").toReal(), themed(background, "Theme.radiusMedium").toReal());

    // Placed below its button and inside the window.
    auto* popupItem = menu->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(popupItem, nullptr);
    const QRectF shown(background->mapToScene({0, 0}), background->size());
    EXPECT_GE(shown.top(), button->mapToScene({0, button->height()}).y() - 1);
    EXPECT_TRUE(QRectF(0, 0, app.window->width(), app.window->height()).contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();

    QList<QQuickItem*> entries;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        ASSERT_NE(entry, nullptr);
        entries.append(entry);
    }
    ASSERT_EQ(entries.size(), 3);
    // The menu holds the focus once it has opened (its own popup item, or inside it).
    ASSERT_TRUE(Tests::WaitUntil(
        [&] {
            auto* focused = app.window->activeFocusItem();
            return focused &&
                   (focused == popupItem || focused->isAncestorOf(popupItem) || popupItem->isAncestorOf(focused));
        },
        "the size menu to hold the keyboard focus"));
    QTest::keyClick(app.window, Qt::Key_Down);
    auto* first = entries.first();
    ASSERT_TRUE(Tests::WaitUntil([&] { return first->property("highlighted").toBool(); },
                                 "Down to highlight the menu's first entry"));
    auto* firstFill = first->property("background").value<QQuickItem*>();
    ASSERT_NE(firstFill, nullptr);
    EXPECT_EQ(firstFill->property("color").value<QColor>(), themed(firstFill, "Theme.accent").value<QColor>());
    for (auto* entry : entries) {
        auto* text = entry->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);
        EXPECT_FALSE(text->property("text").toString().isEmpty());
        EXPECT_EQ(entry->property("font").value<QFont>().pixelSize(), themed(entry, "Theme.fontSizeBody").toInt());
        EXPECT_GE(entry->height(), themed(entry, "Theme.touchSize").toReal());
    }

    QTest::keyClick(app.window, Qt::Key_Escape);
    ASSERT_TRUE(Tests::Eventually([&] { return !menu->property("opened").toBool(); }));
}
