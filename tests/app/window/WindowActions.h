#pragma once

// What a window test does to the window, done only once the window is ready
// for it: keys go to a control only after it holds the keyboard focus, a
// press only after the control is visible and enabled, and each wait names
// what it waited for when it fails. A key sent after a fixed number of event
// passes lands wherever the focus happens to be on a loaded machine.

#include "tests/app/window/WindowHarness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWheelEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace Tollgard::Tests {

// Many times what a state takes to come on a loaded machine under the
// sanitizers: a wait that runs out means the state never came.
inline constexpr std::chrono::milliseconds WaitLimit{60'000};

// Runs the event loop until the condition holds. The failure says what was
// waited for and for how long.
inline ::testing::AssertionResult WaitUntil(const std::function<bool()>& condition, const std::string& what,
                                            std::chrono::milliseconds limit = WaitLimit)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count()) {
            return ::testing::AssertionFailure()
                   << "waited " << QString::number(timer.elapsed() / 1000.0, 'f', 1).toStdString() << " s for " << what
                   << " (still not so)";
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return ::testing::AssertionSuccess();
}

inline bool InheritsClass(const QObject* object, const char* className)
{
    for (const auto* meta = object ? object->metaObject() : nullptr; meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), className) == 0) {
            return true;
        }
    }
    return false;
}

// "QQuickTextField 'hostEntry'", for failure messages.
inline std::string DescribeItem(const QQuickItem* item)
{
    if (!item) {
        return "(nothing)";
    }
    return QStringLiteral("%1 '%2'")
        .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName())
        .toStdString();
}

// A visible item of the window by its objectName (Repeater and StackView
// items are not QObject children of their view, so the visual tree is walked).
// A console's web view is not walked into: its items are Qt WebEngine's,
// built without the type information the sanitizer checks calls against.
inline QQuickItem* FindVisibleItem(QQuickWindow* window, const char* name)
{
    QList<QQuickItem*> items{window->contentItem()};
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* item = items.at(i);
        if (item->objectName() == QLatin1String(name) && item->isVisible()) {
            return item;
        }
        if (item->objectName() != QLatin1String("consoleWebView")) {
            items.append(item->childItems());
        }
    }
    return nullptr;
}

// The item itself holds the keyboard focus, or an item inside it does (the
// field of a form row, the current row of a list).
inline bool HoldsFocus(QQuickWindow* window, const QQuickItem* item)
{
    auto* focused = window->activeFocusItem();
    return item && focused && (focused == item || item->isAncestorOf(focused));
}

// An item that can take a press: visible, enabled, not busy with what it
// started, and with a size.
inline bool Ready(const QQuickItem* item)
{
    return item && item->isVisible() && item->isEnabled() && !item->property("busy").toBool() && item->width() > 0 &&
           item->height() > 0;
}

// Waits until the named item is shown, enabled and has a size; `found` gets it.
inline ::testing::AssertionResult WaitReady(QQuickWindow* window, const char* name, QQuickItem** found = nullptr)
{
    QQuickItem* item = nullptr;
    auto result = WaitUntil(
        [&] {
            item = FindVisibleItem(window, name);
            return Ready(item);
        },
        std::string(name) + " to be visible and enabled");
    if (found) {
        *found = item;
    }
    return result;
}

// Waits until the item (or one inside it) holds the keyboard focus that the
// page gives it.
inline ::testing::AssertionResult WaitForFocus(QQuickWindow* window, const QQuickItem* item, const std::string& what)
{
    auto result = WaitUntil([&] { return HoldsFocus(window, item); }, what + " to hold the keyboard focus");
    if (!result) {
        result << "; the focus is on " << DescribeItem(window->activeFocusItem());
    }
    return result;
}

inline ::testing::AssertionResult WaitForFocus(QQuickWindow* window, const char* name)
{
    QQuickItem* item = nullptr;
    return WaitUntil(
               [&] {
                   item = FindVisibleItem(window, name);
                   return HoldsFocus(window, item);
               },
               std::string(name) + " to hold the keyboard focus")
           << "; the focus is on " << DescribeItem(window->activeFocusItem());
}

// Sends the key once the named item holds the focus (the page or an earlier
// key gave it). A key the focus was not ready for would go elsewhere.
inline ::testing::AssertionResult KeyTo(QQuickWindow* window, const char* name, Qt::Key key,
                                        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    auto focused = WaitForFocus(window, name);
    if (focused) {
        QTest::keyClick(window, key, modifiers);
    }
    return focused;
}

inline ::testing::AssertionResult KeyTo(QQuickWindow* window, const QQuickItem* item, Qt::Key key,
                                        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    auto focused = WaitForFocus(window, item, DescribeItem(item));
    if (focused) {
        QTest::keyClick(window, key, modifiers);
    }
    return focused;
}

// Types into the item once it holds the focus, then waits until its text
// holds what was typed (an item without a text shows nothing to wait for).
inline ::testing::AssertionResult TypeInto(QQuickWindow* window, QQuickItem* item, const QString& text)
{
    auto focused = WaitForFocus(window, item, DescribeItem(item));
    if (!focused) {
        return focused;
    }
    const bool hasText = item->metaObject()->indexOfProperty("text") >= 0;
    const QString before = hasText ? item->property("text").toString() : QString();
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(window, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    if (!hasText) {
        return ::testing::AssertionSuccess();
    }
    auto typed = WaitUntil([&] { return item->property("text").toString().contains(text); },
                           DescribeItem(item) + " to show the typed \"" + text.toStdString() + "\"");
    if (!typed) {
        typed << "; it shows \"" << item->property("text").toString().toStdString() << "\" (before: \""
              << before.toStdString() << "\")";
    }
    return typed;
}

// Types into the named field once it holds the focus the page gives it.
inline ::testing::AssertionResult TypeInto(QQuickWindow* window, const char* name, const QString& text)
{
    QQuickItem* item = nullptr;
    auto shown = WaitReady(window, name, &item);
    if (!shown) {
        return shown;
    }
    // The focus may sit on a field inside the named item.
    auto focused = WaitForFocus(window, item, name);
    if (!focused) {
        return focused;
    }
    auto* field = window->activeFocusItem();
    return TypeInto(window, field->metaObject()->indexOfProperty("text") >= 0 ? field : item, text);
}

// Gives the control the keyboard focus once it is visible and enabled, waits
// until it holds it, then presses the key (Space presses a button, Return
// opens a row).
inline ::testing::AssertionResult PressWhenReady(QQuickWindow* window, QQuickItem* item, Qt::Key key = Qt::Key_Space)
{
    auto ready = WaitUntil([&] { return Ready(item); }, DescribeItem(item) + " to be visible and enabled");
    if (!ready) {
        return ready;
    }
    item->forceActiveFocus(Qt::TabFocusReason);
    auto focused = WaitForFocus(window, item, DescribeItem(item));
    if (focused) {
        QTest::keyClick(window, key);
    }
    return focused;
}

inline ::testing::AssertionResult PressWhenReady(QQuickWindow* window, const char* name, Qt::Key key = Qt::Key_Space)
{
    QQuickItem* item = nullptr;
    auto ready = WaitReady(window, name, &item);
    if (!ready) {
        return ready;
    }
    return PressWhenReady(window, item, key);
}

// No page that holds the item is sliding in or out: a click lands where the
// item will stay.
inline bool AtRest(const QQuickItem* item)
{
    for (auto* at = item ? item->parentItem() : nullptr; at; at = at->parentItem()) {
        if (InheritsClass(at, "QQuickStackView") && at->property("busy").toBool()) {
            return false;
        }
    }
    return true;
}

// A view of the window still moving (a flick the wheel started).
inline bool AnyMoving(const WindowHarness& app)
{
    for (auto* item : app.Items()) {
        if (item->inherits("QQuickFlickable") && item->property("moving").toBool()) {
            return true;
        }
    }
    return false;
}

// The control's centre lies inside the window, where a person can click it.
inline bool CentreInWindow(const QQuickWindow* window, const QQuickItem* item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    return QRectF(QPointF(0, 0), window->size()).contains(centre);
}

// Turns the wheel over the middle of the window, one notch at a time (down
// unless told otherwise), until the condition holds, as a person scrolls to
// what they want next.
inline ::testing::AssertionResult WheelUntil(const WindowHarness& app, const std::function<bool()>& condition,
                                             const std::string& what, int notch = -120)
{
    ulong time = 0;
    const QPointF at(app.window->width() / 2.0, app.window->height() / 2.0);
    return WaitUntil(
        [&] {
            if (condition()) {
                return true;
            }
            QWheelEvent wheel(at, app.window->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            wheel.setTimestamp(time += 100);
            QGuiApplication::sendEvent(app.window, &wheel);
            WaitUntil([&] { return !AnyMoving(app); }, "the page to come to rest");
            return false;
        },
        what);
}

// A mouse click at the control's centre once it is visible, enabled and at rest.
inline ::testing::AssertionResult ClickWhenReady(QQuickWindow* window, QQuickItem* item)
{
    auto ready = WaitUntil([&] { return Ready(item) && AtRest(item); },
                           DescribeItem(item) + " to be visible, enabled and at rest");
    if (ready) {
        const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    }
    return ready;
}

inline ::testing::AssertionResult ClickWhenReady(QQuickWindow* window, const char* name)
{
    QQuickItem* item = nullptr;
    auto ready = WaitReady(window, name, &item);
    if (!ready) {
        return ready;
    }
    return ClickWhenReady(window, item);
}

// The window's question (or alert) is up and takes keys: one of its buttons
// holds the focus (it gives it once it has opened).
inline ::testing::AssertionResult WaitForDialogKeys(WindowHarness& app)
{
    return WaitUntil(
               [&] {
                   return HoldsFocus(app.window, FindVisibleItem(app.window, "dialogCancelButton")) ||
                          HoldsFocus(app.window, FindVisibleItem(app.window, "dialogAcceptButton"));
               },
               "the window's dialog to hold the keyboard focus on a button")
           << "; the focus is on " << DescribeItem(app.window->activeFocusItem());
}

// The window actions (WindowActions.h) on the harness's window.
template<typename... Args>
::testing::AssertionResult TypeInto(WindowHarness& app, Args&&... args)
{
    return TypeInto(app.window, std::forward<Args>(args)...);
}
template<typename... Args>
::testing::AssertionResult PressWhenReady(WindowHarness& app, Args&&... args)
{
    return PressWhenReady(app.window, std::forward<Args>(args)...);
}
template<typename... Args>
::testing::AssertionResult ClickWhenReady(WindowHarness& app, Args&&... args)
{
    return ClickWhenReady(app.window, std::forward<Args>(args)...);
}
template<typename... Args>
::testing::AssertionResult KeyTo(WindowHarness& app, Args&&... args)
{
    return KeyTo(app.window, std::forward<Args>(args)...);
}
template<typename... Args>
::testing::AssertionResult WaitForFocus(WindowHarness& app, Args&&... args)
{
    return WaitForFocus(app.window, std::forward<Args>(args)...);
}
template<typename... Args>
::testing::AssertionResult WaitReady(WindowHarness& app, Args&&... args)
{
    return WaitReady(app.window, std::forward<Args>(args)...);
}

} // namespace Tollgard::Tests
