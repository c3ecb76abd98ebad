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
// driver spend on that scene alone. Like the application, it registers the
// fonts through app/theme/Fonts.cpp (which keeps fontconfig off the icon
// font's WOFF2 copy) and its QML (bench/bare_scene) is compiled ahead of
// time. Its cards have no painted shadows, so it is a lower bound of the
// application's scene.
//
//   FIRST_FRAME_START_NS=<steady clock ns> bench_bare_window

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#ifdef BARE_WITH_WEB_ENGINE
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#endif
#ifdef BARE_SCENE
#include "app/theme/Fonts.h"
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

// The process's own CPU time until main, as bench_first_frame reads it.
void MarkMain()
{
    Mark("main");
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::printf("mark main, CPU=%.2f\n",
                static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6);
}

} // namespace

int main(int argc, char* argv[])
{
    MarkMain();
#ifdef BARE_WITH_WEB_ENGINE
    QtWebEngineQuick::initialize();
#endif
    QGuiApplication app(argc, argv);
    Mark("application object");
    QQmlApplicationEngine engine;
#ifdef BARE_SCENE
    // The fonts as the application registers them (no web font formats), and
    // the scene compiled ahead of time into the executable, as its own QML is.
    Tollgard::App::Theme::RegisterFonts();
    engine.load(QUrl(QStringLiteral("qrc:/BareScene/bare_scene/BareScene.qml")));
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
