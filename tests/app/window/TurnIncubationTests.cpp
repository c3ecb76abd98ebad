// The incubation controller the application's engine has: asynchronous QML
// made a slice per turn of the event loop.
#include "app/framework/TurnIncubation.h"
#include "tests/support/QuickTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>

#include <gtest/gtest.h>

using namespace Tollgard;
using namespace std::chrono_literals;

// With no time to speak of, a turn makes one step of one loader's content:
// a page of asynchronous loaders fills over at least a turn per loader, and
// in the end every one is ready.
TEST(TurnIncubationTest, AsynchronousQmlIsMadeASlicePerTurn)
{
    App::Framework::TurnIncubation incubation(0ms);
    Tests::ThemedEngine engine;
    engine.Engine.setIncubationController(&incubation);
    engine.Install();
    auto* root = engine.Create(R"(
import QtQuick
Item {
    id: page
    property int ready: 0
    Repeater {
        model: 8
        Loader {
            asynchronous: true
            sourceComponent: Column { Repeater { model: 4; Rectangle { width: 10; height: 10 } } }
            onStatusChanged: if (status === Loader.Ready) page.ready += 1
        }
    }
}
)");
    ASSERT_NE(root, nullptr);
    int turns = 0;
    QElapsedTimer limit;
    limit.start();
    while (root->property("ready").toInt() < 8 && limit.elapsed() < 10'000) {
        QCoreApplication::processEvents();
        ++turns;
    }
    EXPECT_EQ(root->property("ready").toInt(), 8);
    EXPECT_GE(turns, 8);
}

// The application sets it before it loads the window, which hands its own
// controller only to an engine that has none.
TEST(TurnIncubationTest, TheEngineKeepsItWhenTheWindowLoads)
{
    App::Framework::TurnIncubation incubation;
    QQmlApplicationEngine engine;
    engine.setIncubationController(&incubation);
    engine.loadData("import QtQuick\nWindow { width: 100; height: 100 }");
    ASSERT_EQ(engine.rootObjects().size(), 1);
    EXPECT_EQ(engine.incubationController(), &incubation);
}
