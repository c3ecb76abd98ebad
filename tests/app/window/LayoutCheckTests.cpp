// The layout check against small windows that hold one fault each (or none):
// what it must find, and what a page does on purpose that it must let be.
#include "tests/app/window/LayoutCheck.h"
#include "tests/support/QuickTestSupport.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace Tollgard;

TEST(LayoutCheckTest, FindsOverlapsAndCutTextOnly)
{
    struct Case {
        const char* name;
        const char* content;
        // A part of the one problem expected; empty: none.
        const char* problem;
    };
    const Case cases[] = {
        {"rows that are taller than their box lie over the next row",
         R"(ListView { anchors.fill: parent; model: 3
                delegate: Item { width: 300; height: 20
                    Item { width: parent.width; height: 0
                        Text { width: parent.width; wrapMode: Text.Wrap; text: "a long line of text that wraps onto three lines or more in this narrow window" } } } })",
         "overlap of"},
        {"a form's rows apart from one another", R"(Column { spacing: 4; Text { text: "one" } Text { text: "two" } })",
         ""},
        {"a shadow drawn past its card is not an overlap",
         R"(Column { Repeater { model: 2
                delegate: Item { width: 200; height: 40
                    Rectangle { anchors.fill: parent; anchors.margins: -10; color: "grey" } } } })",
         ""},
        {"an elided label", R"(Text { width: 60; elide: Text.ElideRight; text: "a label far wider than its box" })",
         "text cut off (elided)"},
        {"text that runs past the window's edge",
         R"(Row { x: 150; Text { text: "a label that runs off the right edge" } })", "cut off by the window's edge"},
        {"text below a list that scrolls down is not cut",
         R"(Flickable { anchors.fill: parent; clip: true; contentHeight: 600
                Text { y: 500; text: "further down" } })",
         ""},
        {"text across a list that only scrolls down is cut",
         R"(Flickable { anchors.fill: parent; clip: true; contentHeight: 600; contentWidth: width
                Text { text: "a label far wider than the list it scrolls in, running off to its right" } })",
         "text cut off by"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tests::ThemedEngine engine;
        auto* window = qobject_cast<QQuickWindow*>(
            engine.Create(QByteArray("import QtQuick\nWindow { width: 300; height: 200\n") + c.content + "\n}\n"));
        ASSERT_NE(window, nullptr);
        Tests::Pump(50);
        const QStringList problems = Tests::LayoutProblems(window);
        if (c.problem[0] == 0) {
            EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        } else {
            ASSERT_FALSE(problems.isEmpty());
            EXPECT_TRUE(problems.first().contains(QString::fromLatin1(c.problem)))
                << problems.join(u'\n').toStdString();
        }
    }
}
