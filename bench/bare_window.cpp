// The toolkit's floor for bench_first_frame: a bare Qt Quick window (one Text
// in a Window of the application's size) in a process that links Qt Quick
// alone, timed from the moment the benchmark started it to its first
// polish and its first swapped frame, then ended at once. Built a second
// time as bench_bare_web_window, which also initialises Qt WebEngine before
// the application object, as a program that shows web views must (it then
// makes the OpenGL context shared with the web views at once), and a third
// time as bench_bare_scene_window, whose one QML file draws what the
// application's first frame shows (the empty dashboard under the privacy
// cover: title, button, three summary cards, the empty-state lines, the
// bottom tab bar and the search button) with stock Qt Quick Controls and the
// application's three font families, and nothing else: what Qt and the
// driver spend on that scene alone. Its cards have no painted shadows, so it
// is a lower bound of the application's scene.
//
//   FIRST_FRAME_START_NS=<steady clock ns> bench_bare_window

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#ifdef BARE_WITH_WEB_ENGINE
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

double SinceStart()
{
    static const qint64 start = qEnvironmentVariable("FIRST_FRAME_START_NS").toLongLong();
    const qint64 now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    return static_cast<double>(now - start) / 1e6;
}

void Mark(const char* what) { std::printf("mark %s=%.2f\n", what, SinceStart()); }

} // namespace

int main(int argc, char* argv[])
{
#ifdef BARE_WITH_WEB_ENGINE
    QtWebEngineQuick::initialize();
#endif
    QGuiApplication app(argc, argv);
    Mark("application object");
    QQmlApplicationEngine engine;
#ifdef BARE_SCENE
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import QtQuick.Layouts
        ApplicationWindow {
            width: 1100
            height: 720
            visible: true
            color: "#e8ebf2"
            font.family: "Inter"
            font.pixelSize: 14
            component Card: Rectangle {
                radius: 12
                color: "white"
                border.width: 1
                border.color: "#dde1ea"
            }
            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 12
                RowLayout {
                    Layout.fillWidth: true
                    Label { Layout.fillWidth: true; text: "Dashboard"; font.family: "Inter Display"; font.pixelSize: 32 }
                    Button { text: "Add endpoint" }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Repeater {
                        model: ["Endpoints", "Online", "Offline"]
                        delegate: Card {
                            required property string modelData
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            implicitHeight: 72
                            ColumnLayout {
                                anchors.fill: parent
                                anchors.margins: 14
                                spacing: 4
                                Label { text: modelData; font.pixelSize: 13; color: "#6b7280" }
                                RowLayout {
                                    spacing: 6
                                    Rectangle { width: 10; height: 10; radius: 5; color: "#3b82f6" }
                                    Label { text: "0"; font.family: "Inter Display"; font.pixelSize: 22 }
                                }
                            }
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Column {
                        anchors.centerIn: parent
                        spacing: 8
                        Label { anchors.horizontalCenter: parent.horizontalCenter; text: "No endpoints yet"; font.pixelSize: 18 }
                        Label { anchors.horizontalCenter: parent.horizontalCenter; text: "Add an endpoint to see it here."; color: "#6b7280" }
                    }
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 16
                    spacing: 16
                    Card {
                        implicitWidth: 268
                        implicitHeight: 56
                        radius: 28
                        Row {
                            anchors.centerIn: parent
                            Repeater {
                                model: [["", "Dashboard"], ["", "Tools"], ["", "Settings"]]
                                delegate: Column {
                                    required property var modelData
                                    width: 84
                                    Label { anchors.horizontalCenter: parent.horizontalCenter; text: modelData[0]; font.family: "Material Icons"; font.pixelSize: 18; color: "#2563eb" }
                                    Label { anchors.horizontalCenter: parent.horizontalCenter; text: modelData[1]; font.pixelSize: 11; color: "#2563eb" }
                                }
                            }
                        }
                    }
                    Card {
                        implicitWidth: 56
                        implicitHeight: 56
                        radius: 28
                        Label { anchors.centerIn: parent; text: ""; font.family: "Material Icons"; font.pixelSize: 18 }
                    }
                }
            }
            Rectangle {
                anchors.fill: parent
                z: 1000
                color: "#e8ebf2"
                Label { anchors.centerIn: parent; text: "Tollgard"; font.pixelSize: 28; color: "#6b7280" }
            }
        })");
#else
    engine.loadData(R"(
        import QtQuick
        Window {
            width: 1100
            height: 720
            visible: true
            Text { anchors.centerIn: parent; text: "Tollgard" }
        })");
#endif
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        return 1;
    }
    Mark("window created");
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [] {
            static bool once = false;
            if (!std::exchange(once, true)) {
                Mark("polished");
            }
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            static bool once = false;
            if (std::exchange(once, true)) {
                return;
            }
            Mark("first frame");
            std::fflush(stdout);
            // The warm-up start stays up as bench_first_frame's does.
            const int settle = qEnvironmentVariableIntValue("FIRST_FRAME_SETTLE_MS");
            if (settle <= 0) {
                std::_Exit(0);
            }
            QMetaObject::invokeMethod(qApp, [settle] { QTimer::singleShot(settle, qApp, &QCoreApplication::quit); });
        },
        Qt::DirectConnection);
    return QGuiApplication::exec();
}
