#include "app/framework/DialogService.h"
#include "app/theme/PaletteTable.h"
#include "core/async/WaitFor.h"
#include "tests/support/QuickTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlContext>
#include <QTest>

#include <functional>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)

namespace Tollgard::App::Controls {
namespace {

using Theme::PaletteColor;
using Theme::Tone;
using Theme::ToneTextColor;
using Mode = Theme::ThemeController::Mode;

class FormKitTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_theme.Install();
        m_theme.Theme->setMode(Mode::Light);
    }

    QQuickWindow* Show(const QByteArray& qml)
    {
        m_window = qobject_cast<QQuickWindow*>(m_theme.Create(qml));
        EXPECT_NE(m_window, nullptr);
        return m_window;
    }

    // The dialog service, as `testDialogs` to the markup shown next.
    Framework::DialogService& ExposeDialogs()
    {
        m_theme.Engine.rootContext()->setContextProperty(QStringLiteral("testDialogs"), &m_dialogs);
        return m_dialogs;
    }

    // By object name, also among items a Repeater made (which have no
    // object parent to find them through).
    QQuickItem* Named(const char* name, QQuickItem* in = nullptr)
    {
        const QString wanted = QString::fromLatin1(name);
        const std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* item) -> QQuickItem* {
            for (auto* child : item->childItems()) {
                if (child->objectName() == wanted) {
                    return child;
                }
                if (auto* found = search(child)) {
                    return found;
                }
            }
            return nullptr;
        };
        auto* found = search(in ? in : m_window->contentItem());
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The first descendant of a C++ class (QQuickText for a Label, ...).
    static QQuickItem* FirstOfClass(QQuickItem* in, const char* className)
    {
        for (auto* child : in->findChildren<QQuickItem*>()) {
            if (child->inherits(className)) {
                return child;
            }
        }
        return nullptr;
    }

    void Tab() { QTest::keyClick(m_window, Qt::Key_Tab); }

    // Outlives the windows, which may show it.
    Framework::DialogService m_dialogs;
    Tests::ThemedEngine m_theme;
    QQuickWindow* m_window = nullptr;
};

TEST_F(FormKitTests, StatusLineShowsItsTextInTheToneColourAndFollowsTheAppearance)
{
    Show(R"(
        import QtQuick
        import Tollgard.Theme
        import Tollgard.Controls
        Window {
            width: 400; height: 200
            StatusLine { objectName: "status"; width: 300 }
        }
    )");
    auto* status = Named("status");
    EXPECT_FALSE(status->isVisible()) << "hidden without a text";
    status->setProperty("text", QStringLiteral("Connected."));
    EXPECT_TRUE(status->isVisible());
    auto* label = FirstOfClass(status, "QQuickText");
    ASSERT_NE(label, nullptr);

    for (const auto tone : {Tone::Success, Tone::Warning, Tone::Danger, Tone::Neutral, Tone::None}) {
        status->setProperty("tone", static_cast<int>(tone));
        for (const bool dark : {false, true}) {
            m_theme.Theme->setMode(dark ? Mode::Dark : Mode::Light);
            EXPECT_EQ(label->property("color").value<QColor>(), ToneTextColor(tone, dark))
                << static_cast<int>(tone) << (dark ? " dark" : " light");
        }
    }

    auto* busy = FirstOfClass(status, "QQuickBusyIndicator");
    ASSERT_NE(busy, nullptr);
    EXPECT_FALSE(busy->isVisible());
    status->setProperty("busy", true);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_TRUE(busy->property("running").toBool());
    // Busy with nothing to say yet still shows nothing.
    status->setProperty("text", QString());
    EXPECT_FALSE(status->isVisible());
}

TEST_F(FormKitTests, TestButtonRefusesASecondTestWhileBusyAndStepperStepsByFiveWithinItsRange)
{
    Show(R"(
        import QtQuick
        import QtQuick.Controls
        import Tollgard.Controls
        ApplicationWindow {
            width: 400; height: 300
            property int clicks: 0
            Column {
                TestButton { objectName: "test"; onClicked: clicks++ }
                RefreshIntervalStepper { objectName: "stepper" }
            }
        }
    )");
    auto* test = Named("test");
    EXPECT_EQ(test->property("text").toString(), QStringLiteral("Test"));
    auto* mark = FirstOfClass(test, "QQuickBusyIndicator");
    ASSERT_NE(mark, nullptr);
    const auto click = [&] {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, test->mapToScene({10, test->height() / 2}).toPoint());
    };
    click();
    EXPECT_EQ(m_window->property("clicks").toInt(), 1);
    EXPECT_FALSE(mark->isVisible());
    // Busy, it takes no press by pointer or key, yet keeps the focus and its
    // mark for the keyboard user who pressed it.
    test->forceActiveFocus(Qt::TabFocusReason);
    test->setProperty("busy", true);
    EXPECT_FALSE(test->property("available").toBool());
    EXPECT_TRUE(mark->isVisible());
    click();
    for (const auto key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        test->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, key);
    }
    EXPECT_EQ(m_window->property("clicks").toInt(), 1);
    EXPECT_TRUE(test->hasActiveFocus());
    test->setProperty("busy", false);
    EXPECT_TRUE(test->property("available").toBool());
    QTest::keyClick(m_window, Qt::Key_Space);
    EXPECT_EQ(m_window->property("clicks").toInt(), 2);

    auto* stepper = Named("stepper");
    const auto value = [&] { return stepper->property("value").toInt(); };
    EXPECT_EQ(value(), 10);
    EXPECT_EQ(stepper->property("displayText").toString(), QStringLiteral("10 s"));
    stepper->forceActiveFocus();
    const int upward[] = {15, 20, 25, 30, 30};
    for (const int expected : upward) {
        QTest::keyClick(m_window, Qt::Key_Up);
        EXPECT_EQ(value(), expected);
    }
    EXPECT_EQ(stepper->property("displayText").toString(), QStringLiteral("30 s"));
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(m_window, Qt::Key_Down);
    }
    EXPECT_EQ(value(), 5);
}

TEST_F(FormKitTests, DestructiveButtonsTakeTheDangerToneAlsoInTheDialog)
{
    auto& dialogs = ExposeDialogs();
    Show(R"(
        import QtQuick
        import QtQuick.Controls
        import Tollgard
        import Tollgard.Controls
        ApplicationWindow {
            width: 500; height: 400
            Column {
                Button { objectName: "save"; text: "Save" }
                DangerButton { objectName: "delete"; text: "Delete" }
            }
            DialogLayer { service: testDialogs }
        }
    )");
    const auto textColour = [](QQuickItem* button) { return button->property("textColor").value<QColor>(); };
    const auto fill = [](QQuickItem* button) {
        return button->property("background").value<QQuickItem*>()->property("color").value<QColor>();
    };
    auto* save = Named("save");
    auto* remove = Named("delete");
    for (const bool dark : {false, true}) {
        m_theme.Theme->setMode(dark ? Mode::Dark : Mode::Light);
        EXPECT_EQ(textColour(remove), ToneTextColor(Tone::Danger, dark));
        EXPECT_NE(fill(remove), fill(save));
        EXPECT_EQ(fill(save), m_theme.Theme->accent());
    }
    // Disabled, it greys like any button.
    remove->setEnabled(false);
    save->setEnabled(false);
    EXPECT_EQ(textColour(remove), textColour(save));
    EXPECT_EQ(fill(remove), fill(save));

    m_theme.Theme->setMode(Mode::Dark);
    for (const bool destructive : {true, false}) {
        auto answer = dialogs.ConfirmAsync(QStringLiteral("Delete endpoint?"), QStringLiteral("It goes."),
                                           QStringLiteral("Delete"), QStringLiteral("Keep"), destructive,
                                           Core::Async::CancellationToken::None());
        QQuickItem* accept = nullptr;
        ASSERT_TRUE(Tests::PumpUntil([&] {
            for (auto* item : m_window->findChildren<QQuickItem*>()) {
                if (item->objectName() == QLatin1String("dialogAcceptButton") && item->isVisible() &&
                    item->property("text").toString() == QLatin1String("Delete")) {
                    accept = item;
                }
            }
            return accept != nullptr;
        }));
        EXPECT_EQ(accept->property("destructive").toBool(), destructive);
        EXPECT_EQ(textColour(accept) == ToneTextColor(Tone::Danger, true), destructive);
        dialogs.answer(true);
        EXPECT_TRUE(Core::Async::WaitFor(std::move(answer)));
    }
}

// Enter, Return and Space each press a focused button once, as a click does;
// a key held down does not press it again and again.
TEST_F(FormKitTests, EnterReturnAndSpacePressAFocusedButtonOnce)
{
    Show(R"(
        import QtQuick
        import QtQuick.Controls
        import Tollgard.Controls
        ApplicationWindow {
            width: 300; height: 300
            property int presses: 0
            Column {
                Button { objectName: "button"; text: "Save"; onClicked: presses += 1 }
                DangerButton { objectName: "danger"; text: "Delete"; onClicked: presses += 1 }
                ToolButton { objectName: "tool"; text: "x"; onClicked: presses += 1 }
            }
        }
    )");
    for (const char* name : {"button", "danger", "tool"}) {
        Named(name)->forceActiveFocus(Qt::TabFocusReason);
        for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            const int before = m_window->property("presses").toInt();
            QTest::keyClick(m_window, key);
            EXPECT_EQ(m_window->property("presses").toInt(), before + 1) << name << " key " << key;
        }
        const int before = m_window->property("presses").toInt();
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(m_window, &repeat);
        EXPECT_EQ(m_window->property("presses").toInt(), before) << name << " held down";
    }
}

// A message far longer than the window scrolls inside the dialog: title and
// buttons stay in the window, the message can be selected and copied (also
// whole by its Copy button), Tab reaches it and Escape still answers cancel.
// A short message takes no tab stop and has no Copy button.
TEST_F(FormKitTests, DialogMessageScrollsWithinTheWindowAndCanBeCopied)
{
    auto& dialogs = ExposeDialogs();
    Show(R"(
        import QtQuick
        import QtQuick.Controls
        import Tollgard
        ApplicationWindow {
            width: 640; height: 480
            DialogLayer { service: testDialogs }
        }
    )");
    QString log;
    for (int i = 0; i < 60; ++i) {
        log += QStringLiteral("line %1 of the task log\n").arg(i);
    }
    log += QStringLiteral("TASK ERROR: the end");
    auto alert = dialogs.AlertAsync(QStringLiteral("Task log"), log, QStringLiteral("OK"),
                                    Core::Async::CancellationToken::None());
    QQuickItem* ok = nullptr;
    ASSERT_TRUE(Tests::PumpUntil([&] {
        ok = m_window->findChild<QQuickItem*>(QStringLiteral("dialogCancelButton"));
        return ok && ok->isVisible() && ok->hasActiveFocus();
    }));
    Tests::Pump(300);
    const QRectF button = ok->mapRectToScene(QRectF(0, 0, ok->width(), ok->height()));
    EXPECT_LE(button.bottom(), m_window->height());
    EXPECT_GE(button.top(), 0);
    auto* view = m_window->findChild<QQuickItem*>(QStringLiteral("dialogMessageView"));
    auto* message = m_window->findChild<QQuickItem*>(QStringLiteral("dialogMessage"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(view->property("scrolls").toBool());
    EXPECT_LT(view->height(), message->height());

    QTest::keyClick(m_window, Qt::Key_Tab);
    ASSERT_EQ(m_window->activeFocusItem(), message);
    EXPECT_TRUE(Named("focusRing", view)->isVisible());
    QTest::keyClick(m_window, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(message->property("selectedText").toString(), log);
    auto* copy = m_window->findChild<QQuickItem*>(QStringLiteral("dialogCopyButton"));
    ASSERT_NE(copy, nullptr);
    QTest::keyClick(m_window, Qt::Key_Tab);
    EXPECT_EQ(m_window->activeFocusItem(), copy);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(m_window, Qt::Key_Return);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), log);
    QTest::keyClick(m_window, Qt::Key_Tab);
    EXPECT_EQ(m_window->activeFocusItem(), ok);
    QTest::keyClick(m_window, Qt::Key_Escape);
    Core::Async::WaitFor(std::move(alert));

    auto shortOne = dialogs.AlertAsync(QStringLiteral("Saved"), QStringLiteral("Done."), QStringLiteral("OK"),
                                       Core::Async::CancellationToken::None());
    ASSERT_TRUE(Tests::PumpUntil([&] { return ok->isVisible() && ok->hasActiveFocus(); }));
    EXPECT_FALSE(view->property("scrolls").toBool());
    EXPECT_FALSE(copy->isVisible());
    QTest::keyClick(m_window, Qt::Key_Tab);
    EXPECT_EQ(m_window->activeFocusItem(), ok) << "a short message is no tab stop";
    QTest::keyClick(m_window, Qt::Key_Return);
    Core::Async::WaitFor(std::move(shortOne));
}

TEST_F(FormKitTests, TabShowsAFocusMarkOnEveryKindOfControlAndAClickDoesNot)
{
    Show(R"(
        import QtQuick
        import QtQuick.Controls
        import Tollgard.Controls
        ApplicationWindow {
            width: 500; height: 900
            Column {
                TextField { objectName: "first" }
                Button { objectName: "button"; text: "Save" }
                DangerButton { objectName: "danger"; text: "Delete" }
                Switch { objectName: "switch" }
                CheckBox { objectName: "check"; text: "Check" }
                RadioButton { objectName: "radio"; text: "Radio" }
                ComboBox { objectName: "picker"; model: ["one", "two"] }
                ToolButton { objectName: "tool"; text: "x" }
                RefreshIntervalStepper { objectName: "stepper" }
                TextField { objectName: "field" }
            }
        }
    )");
    const char* order[] = {"button", "danger", "switch", "check", "radio", "picker", "tool", "stepper"};
    Named("first")->forceActiveFocus(Qt::TabFocusReason);
    for (const char* name : order) {
        Tab();
        auto* control = Named(name);
        ASSERT_TRUE(control->hasActiveFocus()) << name;
        auto* ring = Named("focusRing", control);
        ASSERT_NE(ring, nullptr) << name;
        EXPECT_TRUE(ring->isVisible()) << name;
        EXPECT_EQ(ring->property("border").value<QObject*>()->property("color").value<QColor>(),
                  m_theme.Theme->accent())
            << name;
    }
    // A text field's mark is its accent edge.
    Tab();
    auto* field = Named("field");
    ASSERT_EQ(m_window->activeFocusItem(), field);
    auto* edge = field->property("background").value<QQuickItem*>()->childItems().value(0);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->property("color").value<QColor>(), m_theme.Theme->accent());
    EXPECT_EQ(edge->height(), m_theme.Theme->focusWidth());

    // Focus from a click is no keyboard focus: no mark.
    auto* button = Named("button");
    QTest::mouseClick(m_window, Qt::LeftButton, {}, button->mapToScene({5, 5}).toPoint());
    EXPECT_FALSE(Named("focusRing", button)->isVisible());
}

TEST_F(FormKitTests, FormViewKeepsAReadableWidthAndScrollsTheFocusedFieldIntoSight)
{
    Show(R"(
        import QtQuick
        import QtQuick.Controls
        import QtQuick.Layouts
        import Tollgard.Controls
        ApplicationWindow {
            width: 1900; height: 400
            FormView {
                objectName: "form"
                anchors.fill: parent
                FormCard {
                    objectName: "card"
                    title: "General"
                    Repeater {
                        model: 12
                        TextField { objectName: "field" + index; Layout.fillWidth: true }
                    }
                }
            }
        }
    )");
    auto* form = Named("form");
    auto* card = Named("card");
    const int maximum = m_theme.Theme->formMaxWidth();
    const int margin = m_theme.Theme->spacingLarge();
    EXPECT_EQ(card->width(), maximum);
    EXPECT_NEAR(card->mapToScene({0, 0}).x(), (m_window->width() - maximum) / 2.0, 1);
    // Narrower than the readable width: the page's margins on both sides.
    m_window->setWidth(500);
    EXPECT_TRUE(Tests::PumpUntil([&] { return qAbs(card->width() - (500 - 2 * margin)) < 1; }));

    auto* flickable = form->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flickable, nullptr);
    EXPECT_EQ(flickable->property("contentY").toReal(), 0);
    Named("field0")->forceActiveFocus(Qt::TabFocusReason);
    for (int i = 1; i < 12; ++i) {
        Tab();
        auto* field = Named(QStringLiteral("field%1").arg(i).toLatin1().constData());
        ASSERT_EQ(m_window->activeFocusItem(), field);
        const QRectF shown = field->mapRectToItem(form, QRectF(0, 0, field->width(), field->height()));
        EXPECT_GE(shown.top(), 0) << i;
        EXPECT_LE(shown.bottom(), form->height()) << i;
    }
    EXPECT_GT(flickable->property("contentY").toReal(), 0);
    // Backtab to the first field scrolls back up.
    Named("field0")->forceActiveFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(flickable->property("contentY").toReal(), 0);
}

} // namespace
} // namespace Tollgard::App::Controls
