// The endpoint detail page in the real window, for every kind of endpoint.
#include "core/async/WaitFor.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/QuickTestSupport.h"

#include "app/pages/detail/EndpointDetailViewModel.h"
#include "app/pages/detail/HostActionsViewModel.h"
#include "app/pages/detail/HostSectionsViewModel.h"

#include <QFont>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Tollgard;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

namespace {

const char* const NamedItems[] = {
    "hostOverviewCard",      "processesSection",      "containersSection",  "iisSitesSection",
    "mssqlDatabasesSection", "hyperVVmsSection",      "consoleButton",      "rdpButton",
    "restartHostButton",     "shutdownHostButton",    "consoleHintLabel",   "rdpHintLabel",
    "proxmoxOverviewCard",   "proxmoxStorageSection", "pbsOverviewCard",    "pbsOverviewDatastoreSection",
    "esxiOverviewCard",      "esxiDatastoresBlock",   "esxiNetworkingBlock"};

// Opens the detail page of a demonstration endpoint of the kind and waits
// for its first poll.
App::Pages::Detail::EndpointDetailViewModel* OpenDemoDetail(Tests::WindowHarness& app, EndpointType kind)
{
    auto endpoint = EndpointConfig::Create(kind, QStringLiteral("demo"), QStringLiteral("demo.lan"), {});
    endpoint.IsDemo = true;
    app.shell->Routes().OpenEndpointDetail(endpoint);
    auto* page = qobject_cast<App::Pages::Detail::EndpointDetailViewModel*>(app.Navigator().ShownPage());
    if (page) {
        EXPECT_TRUE(Tests::Eventually([&] { return !page->Loading(); }));
        Tests::Settle();
    }
    return page;
}

} // namespace

// Each demonstration endpoint shows the sections and buttons of its kind
// and no others; the address, however it is written, shows as text.
TEST(DetailPageQmlTest, EveryKindShowsItsSections)
{
    struct Case {
        EndpointType kind;
        QStringList shown;
    };
    const Case cases[] = {
        {EndpointType::Ssh,
         {"hostOverviewCard", "processesSection", "containersSection", "consoleButton", "restartHostButton",
          "shutdownHostButton", "consoleHintLabel"}},
        {EndpointType::WindowsSsh,
         {"hostOverviewCard", "processesSection", "containersSection", "iisSitesSection", "mssqlDatabasesSection",
          "hyperVVmsSection", "consoleButton", "rdpButton", "restartHostButton", "shutdownHostButton",
          "consoleHintLabel"}},
        {EndpointType::WindowsRdp, {"rdpButton", "rdpHintLabel"}},
        {EndpointType::ProxmoxVe,
         {"consoleButton", "restartHostButton", "shutdownHostButton", "consoleHintLabel", "proxmoxOverviewCard",
          "proxmoxStorageSection"}},
        {EndpointType::Pbs,
         {"consoleButton", "restartHostButton", "shutdownHostButton", "consoleHintLabel", "pbsOverviewCard",
          "pbsOverviewDatastoreSection"}},
        {EndpointType::Esxi,
         {"consoleButton", "restartHostButton", "shutdownHostButton", "consoleHintLabel", "esxiOverviewCard",
          "esxiDatastoresBlock", "esxiNetworkingBlock"}},
    };
    Tests::WindowHarness app;
    // No lookups leave this machine.
    Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    for (const auto& c : cases) {
        auto endpoint = EndpointConfig::Create(c.kind, QStringLiteral("demo"), QStringLiteral("<b>x</b>:22"), {});
        endpoint.IsDemo = true;
        app.shell->Routes().OpenEndpointDetail(endpoint);
        auto* page = qobject_cast<App::Pages::Detail::EndpointDetailViewModel*>(nav.ShownPage());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(Tests::Eventually([&] { return !page->Loading() && app.Item("endpointUrlLabel"); }));
        Tests::Settle();
        QStringList shown;
        for (const auto* name : NamedItems) {
            if (app.Item(name)) {
                shown.append(QString::fromLatin1(name));
            }
        }
        EXPECT_EQ(shown, c.shown) << static_cast<int>(c.kind);
        auto* url = app.Item("endpointUrlLabel");
        EXPECT_EQ(url->property("text").toString(), QStringLiteral("<b>x</b>:22"));
        EXPECT_EQ(url->property("textFormat").toInt(), Qt::PlainText);
        nav.goBack();
        Tests::Settle();
    }
}

// Each tab of a kind's body shows its own panel and no other.
TEST(DetailPageQmlTest, TabsShowTheirPanels)
{
    struct Case {
        EndpointType kind;
        QStringList tabs;
        QStringList panels;
    };
    const Case cases[] = {
        {EndpointType::ProxmoxVe,
         {"proxmoxOverviewTabButton", "proxmoxGuestsTabButton", "proxmoxDisksTabButton", "proxmoxTasksTabButton",
          "proxmoxBackupsTabButton"},
         {"proxmoxOverviewPanel", "proxmoxGuestsPanel", "proxmoxDisksPanel", "proxmoxTasksPanel",
          "proxmoxBackupsPanel"}},
        {EndpointType::Pbs,
         {"pbsOverviewTabButton", "pbsDatastoresTabButton", "pbsDisksTabButton", "pbsTasksTabButton"},
         {"pbsOverviewPanel", "pbsDatastoresPanel", "pbsDisksPanel", "pbsTasksPanel"}},
        {EndpointType::Esxi,
         {"esxiOverviewTabButton", "esxiGuestsTabButton"},
         {"esxiOverviewPanel", "esxiGuestsPanel"}},
    };
    Tests::WindowHarness app;
    Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    for (const auto& c : cases) {
        ASSERT_NE(OpenDemoDetail(app, c.kind), nullptr);
        for (qsizetype tab = c.tabs.size() - 1; tab >= 0; --tab) {
            auto* button = app.Item(c.tabs.at(tab).toLatin1().constData());
            ASSERT_NE(button, nullptr) << c.tabs.at(tab).toStdString();
            QMetaObject::invokeMethod(button, "clicked");
            Tests::Settle();
            for (qsizetype panel = 0; panel < c.panels.size(); ++panel) {
                EXPECT_EQ(app.Item(c.panels.at(panel).toLatin1().constData()) != nullptr, panel == tab)
                    << c.panels.at(panel).toStdString() << " on tab " << tab;
            }
        }
        nav.goBack();
        Tests::Settle();
    }
}

// The tab bar the kinds' sections share: the first tab is selected at
// first, a tap selects another, and the selected caption takes the accent
// tone while the others are neutral.
TEST(DetailPageQmlTest, TabBarSelectsByTap)
{
    Tests::ThemedEngine engine;
    engine.Install();
    auto* root = engine.Create(R"(
import QtQuick
import Tollgard
Window {
    width: 400; height: 100
    DetailTabBar {
        objectName: "bar"
        width: 400
        captions: ["Overview", "Guests", "Disks"]
        buttonNames: ["overviewTab", "guestsTab", "disksTab"]
    }
}
)");
    ASSERT_NE(root, nullptr);
    auto* bar = root->findChild<QQuickItem*>(QStringLiteral("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->property("currentIndex").toInt(), 0);
    QQuickItem* guests = nullptr;
    QList<QQuickItem*> items{bar};
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i)->objectName() == QStringLiteral("guestsTab")) {
            guests = items.at(i);
        }
        items.append(items.at(i)->childItems());
    }
    ASSERT_NE(guests, nullptr);
    QMetaObject::invokeMethod(guests, "clicked");
    EXPECT_EQ(bar->property("currentIndex").toInt(), 1);
}

// The kill panel by keyboard: Enter on a process row opens it on its field;
// Tab and Backtab go round the panel's own controls, never to the page below
// it; Escape from any of them closes the panel alone, and the focus goes back
// to the row.
TEST(DetailPageQmlTest, KillPanelKeepsTheKeyboardAndGivesItBack)
{
    Tests::WindowHarness app;
    Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    ASSERT_TRUE(app.Open());
    auto& nav = app.Navigator();
    auto* page = OpenDemoDetail(app, EndpointType::Ssh);
    ASSERT_NE(page, nullptr);
    // A demonstration host keeps Kill off; the panel is the same for every
    // host, so its note is lifted here for Kill to take part in the round.
    auto* sections = qobject_cast<App::Pages::Detail::HostSectionsViewModel*>(page->Body());
    ASSERT_NE(sections, nullptr);
    sections->ProcessList()->Disable(QString());
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(app.window, k, modifiers);
        Tests::Settle();
    };
    QQuickItem* row = nullptr;
    for (int i = 0; i < 80 && !row; ++i) {
        key(Qt::Key_Tab);
        auto* focused = app.window->activeFocusItem();
        if (focused && focused->property("pid").isValid()) {
            row = focused;
        }
    }
    ASSERT_NE(row, nullptr) << "Tab reaches a process row";
    const auto name = [&] {
        auto* focused = app.window->activeFocusItem();
        return focused ? focused->objectName() : QString();
    };
    for (const char* escapeFrom : {"killPidEntry", "killProcessCancelButton", "killProcessConfirmButton"}) {
        SCOPED_TRACE(escapeFrom);
        key(Qt::Key_Return);
        ASSERT_TRUE(Tests::Eventually([&] { return name() == QLatin1String("killPidEntry"); }));
        // A valid id enables Kill, the third stop of the round.
        ASSERT_TRUE(Tests::TypeInto(app, "killPidEntry", QStringLiteral("42")));
        QStringList round;
        for (int i = 0; i < 3; ++i) {
            key(Qt::Key_Tab);
            round << name();
        }
        EXPECT_EQ(round, (QStringList{"killProcessCancelButton", "killProcessConfirmButton", "killPidEntry"}));
        key(Qt::Key_Backtab);
        EXPECT_EQ(name(), QLatin1String("killProcessConfirmButton"));
        for (int i = 0; i < 3 && name() != QLatin1String(escapeFrom); ++i) {
            key(Qt::Key_Tab);
        }
        ASSERT_EQ(name(), QLatin1String(escapeFrom));
        key(Qt::Key_Escape);
        EXPECT_EQ(nav.ShownPage(), page) << "Escape left the page";
        EXPECT_TRUE(
            Tests::WaitUntil([&] { return !app.Item("killProcessOverlay"); }, "Escape to close the kill panel"));
        EXPECT_TRUE(Tests::WaitForFocus(app, row, "the process row"));
    }
}

// Return, Enter or Space on a process column's header sorts by it and keeps
// the focus on that header (the headers are made again with the new mark).
TEST(DetailPageQmlTest, SortingByAHeaderKeepsTheFocusOnIt)
{
    Tests::WindowHarness app;
    Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    ASSERT_TRUE(app.Open());
    ASSERT_NE(OpenDemoDetail(app, EndpointType::Ssh), nullptr);
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        for (const char* header : {"processNameHeaderLabel", "processCpuHeaderLabel"}) {
            SCOPED_TRACE(header);
            QQuickItem* item = nullptr;
            for (int i = 0; i < 80 && !item; ++i) {
                QTest::keyClick(app.window, Qt::Key_Tab);
                Tests::Settle();
                auto* focused = app.window->activeFocusItem();
                item = focused && focused->objectName() == QLatin1String(header) ? focused : nullptr;
            }
            ASSERT_NE(item, nullptr) << "Tab reaches the header";
            const bool bold = item->property("font").value<QFont>().bold();
            ASSERT_TRUE(Tests::KeyTo(app, item, key));
            Tests::Settle();
            ASSERT_TRUE(Tests::WaitForFocus(app, header)) << "the focus stays on the header";
            auto* now = app.window->activeFocusItem();
            EXPECT_TRUE(bold || now->property("font").value<QFont>().bold()) << "sorted by it";
        }
    }
}

// A list panel by keyboard: Tab goes through every row in order, also those
// not drawn when it started (the list scrolls to each), Tab on the last row
// leaves the list, Backtab comes back to it, and Up and Down move between
// the rows.
TEST(DetailPageQmlTest, TabReachesEveryRowOfAListPanel)
{
    Tests::ThemedEngine engine;
    engine.Install();
    auto* window = qobject_cast<QQuickWindow*>(engine.Create(R"(
import QtQuick
import QtQuick.Controls
import Tollgard
Window {
    width: 300; height: 240
    Column {
        Button { objectName: "before"; text: "Before" }
        ListPanel {
            objectName: "panel"
            width: 300; height: 150
            title: "Rows"; empty: false; emptyText: ""
            model: 40
            delegate: RowCard {
                required property int index
                width: ListView.view.rowWidth
                contentItem: Text { text: "row " + index }
            }
        }
        Button { objectName: "after"; text: "After" }
    }
}
)"));
    ASSERT_NE(window, nullptr);
    window->show();
    auto* panel = window->findChild<QQuickItem*>(QStringLiteral("panel"));
    ASSERT_NE(panel, nullptr);
    Tests::Settle();
    const auto key = [&](Qt::Key k) {
        QTest::keyClick(window, k);
        Tests::Settle();
    };
    const auto focusedIndex = [&] {
        auto* focused = window->activeFocusItem();
        return focused && panel->isAncestorOf(focused) ? panel->property("currentIndex").toInt() : -1;
    };
    window->findChild<QQuickItem*>(QStringLiteral("before"))->forceActiveFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    ASSERT_EQ(focusedIndex(), 0);
    const int count = panel->property("count").toInt();
    for (int row = 1; row < count; ++row) {
        key(Qt::Key_Tab);
        ASSERT_EQ(focusedIndex(), row);
        auto* focused = window->activeFocusItem();
        const QRectF area = focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
        const QRectF view = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        EXPECT_TRUE(view.contains(area.center())) << "row " << row << " out of sight";
    }
    key(Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem()->objectName(), QLatin1String("after")) << "Tab on the last row leaves";
    key(Qt::Key_Backtab);
    EXPECT_EQ(focusedIndex(), count - 1);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(focusedIndex(), count - 3);
    key(Qt::Key_Down);
    EXPECT_EQ(focusedIndex(), count - 2);
}

// A power action keeps the keyboard focus on its button, by keyboard alone,
// against a host that never answers: the question answered, the button is
// busy while the action runs (it takes no press) and the focus stays on it,
// also when the outcome shows. A button disabled meanwhile dropped the focus
// to the page's back button.
TEST(DetailPageQmlTest, APowerActionKeepsTheFocusOnItsButton)
{
    const Tests::SilentListener silent;
    Tests::WindowHarness app;
    Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    const QUuid identity = QUuid::createUuid();
    Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(
        {identity, QStringLiteral("lab"), QStringLiteral("admin"), QStringLiteral("secret")}));
    ASSERT_TRUE(app.Open());
    auto endpoint = EndpointConfig::Create(EndpointType::Ssh, QStringLiteral("lab"),
                                           QStringLiteral("127.0.0.1:%1").arg(silent.Port()),
                                           {Core::Endpoints::AuthMethod::Identity, identity});
    app.shell->Routes().OpenEndpointDetail(endpoint);
    auto* page = qobject_cast<App::Pages::Detail::EndpointDetailViewModel*>(app.Navigator().ShownPage());
    ASSERT_NE(page, nullptr);
    auto* actions = page->Actions();
    ASSERT_TRUE(actions->PowerEnabled());

    QQuickItem* restart = nullptr;
    for (int i = 0; i < 40 && !restart; ++i) {
        QTest::keyClick(app.window, Qt::Key_Tab);
        Tests::Settle();
        auto* focused = app.window->activeFocusItem();
        restart = focused && focused->objectName() == QLatin1String("restartHostButton") ? focused : nullptr;
    }
    ASSERT_NE(restart, nullptr) << "Tab reaches Restart";
    ASSERT_TRUE(Tests::KeyTo(app, restart, Qt::Key_Return));
    ASSERT_TRUE(Tests::WaitForDialogKeys(app));
    // The question starts on Cancel.
    QTest::keyClick(app.window, Qt::Key_Tab);
    ASSERT_TRUE(Tests::KeyTo(app, "dialogAcceptButton", Qt::Key_Return));
    ASSERT_TRUE(Tests::WaitUntil([&] { return actions->ActionRunning(); }, "the restart to run"))
        << actions->ActionStatusText().toStdString();
    Tests::Pump(300);
    Tests::Settle();
    ASSERT_TRUE(actions->ActionRunning()) << "the host never answers: the action runs until the time-out";
    EXPECT_TRUE(restart->property("busy").toBool());
    EXPECT_TRUE(Tests::HoldsFocus(app.window, restart))
        << "while it runs, the focus is on " << Tests::DescribeItem(app.window->activeFocusItem());
    ASSERT_TRUE(Tests::WaitUntil([&] { return !actions->ActionRunning() && !actions->ActionStatusText().isEmpty(); },
                                 "the outcome"));
    Tests::Settle();
    EXPECT_EQ(actions->ActionStatusTone(), App::Theme::Tone::Danger) << actions->ActionStatusText().toStdString();
    EXPECT_FALSE(restart->property("busy").toBool());
    EXPECT_TRUE(Tests::HoldsFocus(app.window, restart))
        << "at the outcome, the focus is on " << Tests::DescribeItem(app.window->activeFocusItem());
}
