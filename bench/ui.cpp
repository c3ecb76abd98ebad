// Frame time and memory of a page with 100 cards (with their shadows) and 3
// animated ring gauges on each, rendered offscreen by whichever Qt Quick
// backend this machine offers. Beside it, the same grid drawn with plain
// Qt Quick rectangles whose widths animate (no theme, no painted items), as
// the toolkit's own baseline, and the gauges on plain panes without cards.
// Resident memory is the process's after each page (pages accumulate). Prints the 50th and 99th percentile of the time
// each frame took to synchronise and render, and the resident memory.
//
//   bench_ui [seconds per page]

#include "app/theme/ThemeInstall.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const char* const ThemedPage = R"(
import QtQuick
import QtQuick.Controls
import Tollgard.Theme
import Tollgard.Controls

ApplicationWindow {
    width: 1440; height: 1000; visible: true
    Grid {
        anchors.fill: parent; anchors.margins: 12
        columns: 10; spacing: 12
        Repeater {
            model: 100
            Card {
                width: 130; height: 84; padding: 10
                Row {
                    spacing: 4
                    Repeater {
                        model: 3
                        CircularGaugeView {
                            id: gauge
                            width: 33; height: 33
                            useSeverityRamp: true
                            Timer {
                                interval: 400 + Math.random() * 300; running: true; repeat: true
                                onTriggered: gauge.percentage = Math.random() * 100
                            }
                        }
                    }
                }
            }
        }
    }
}
)";

const char* const BaselinePage = R"(
import QtQuick
import QtQuick.Window

Window {
    width: 1440; height: 1000; visible: true; color: "#e7eaf0"
    Grid {
        anchors.fill: parent; anchors.margins: 12
        columns: 10; spacing: 12
        Repeater {
            model: 100
            Rectangle {
                width: 130; height: 84; radius: 12; color: "white"; border.color: "#e2e5ea"
                Row {
                    x: 10; y: 10; spacing: 4
                    Repeater {
                        model: 3
                        Rectangle {
                            id: bar
                            width: 33; height: 33; radius: 16; color: "#007aff"
                            Behavior on width { NumberAnimation { duration: 450; easing.type: Easing.OutCubic } }
                            Timer {
                                interval: 400 + Math.random() * 300; running: true; repeat: true
                                onTriggered: bar.width = 5 + Math.random() * 28
                            }
                        }
                    }
                }
            }
        }
    }
}
)";

long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // /proc files have no size: read them whole, not up to atEnd().
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

struct Figures {
    double P50 = 0;
    double P99 = 0;
    size_t Frames = 0;
    long ResidentKiB = 0;
};

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

Figures Measure(QQmlEngine& engine, const char* qml, int seconds)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("file:///bench/Page.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    std::vector<double> frames;
    QElapsedTimer frame;
    // The work of one frame: from synchronising the items into the scene
    // graph until the frame is out.
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window, [&] { frame.start(); }, Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            if (frame.isValid()) {
                frames.push_back(static_cast<double>(frame.nsecsElapsed()) / 1e6);
            }
        },
        Qt::DirectConnection);
    // Warm-up: the first frames build the scene graph and the shadow images.
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    frames.clear();
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    Figures figures{Percentile(frames, 0.5), Percentile(frames, 0.99), frames.size(), ResidentKiB()};
    window->hide();
    return figures;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    QQmlEngine engine;
    Tollgard::App::Theme::InstallTheme(engine, nullptr, QDBusConnection(QStringLiteral("none")));

    // The same page with the cards as plain panes: what the gauges alone cost.
    QByteArray gaugesOnly = ThemedPage;
    gaugesOnly.replace("Card {", "Pane {");
    const Figures baseline = Measure(engine, BaselinePage, seconds);
    const Figures themed = Measure(engine, ThemedPage, seconds);
    const Figures gauges = Measure(engine, gaugesOnly.constData(), seconds);

    QQuickWindow probe;
    const auto api =
        probe.rendererInterface() ? probe.rendererInterface()->graphicsApi() : QSGRendererInterface::Unknown;
    std::printf("renderer: %s\n", api == QSGRendererInterface::Software ? "software" : "hardware (RHI)");
    std::printf("%-44s %8s %8s %7s %12s\n", "page (100 cards, 300 animated items)", "p50 ms", "p99 ms", "frames",
                "RSS MiB");
    std::printf("%-44s %8.2f %8.2f %7zu %12.1f\n", "Tollgard cards, shadows and ring gauges", themed.P50, themed.P99,
                themed.Frames, static_cast<double>(themed.ResidentKiB) / 1024);
    std::printf("%-44s %8.2f %8.2f %7zu %12.1f\n", "the same gauges on plain panes", gauges.P50, gauges.P99,
                gauges.Frames, static_cast<double>(gauges.ResidentKiB) / 1024);
    std::printf("%-44s %8.2f %8.2f %7zu %12.1f\n", "Qt Quick rectangles (baseline)", baseline.P50, baseline.P99,
                baseline.Frames, static_cast<double>(baseline.ResidentKiB) / 1024);
    std::printf("target: p99 under 16 ms -> %s\n", themed.P99 < 16 ? "met" : "missed");
    return 0;
}
