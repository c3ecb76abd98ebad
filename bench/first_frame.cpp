// Start-up of the application to its first frame against a bare Qt Quick
// window (bench_bare_window: one Text in a Window of the same size, in a
// process that links Qt Quick alone), both whole processes under the same
// display, alternated over pairs. Each run is timed from the
// moment this benchmark starts it: when the window was polished and about to
// be drawn for the first time, and when the first frame was swapped; the
// process then exits at once. For the application, the time at which each
// start-up step ended is printed too. Target: our first frame at most 1.2
// times the bare window's. The same comparison runs against the two other
// floors of bare_window.cpp: the bare window with Qt WebEngine initialised,
// and the first frame's scene drawn with stock Qt Quick Controls alone; last,
// that scene against the bare window, what the stock controls cost on their
// own. A QML warning fails the run.
//
//   bench_first_frame [pairs, 11]
//   bench_first_frame app      (one start of the application, for the pairs;
//                              FIRST_FRAME_EXIT_AT_MAIN=1 ends it at main, to
//                              profile what runs before)

#include "app/shell/Startup.h"
#include "bench/Paired.h"
#include "bench/QmlWarnings.h"

#include <QGuiApplication>
#include <QMap>
#include <utility>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)

namespace {

const char* const StartVariable = "FIRST_FRAME_START_NS";

qint64 NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Milliseconds since the driver started this process (steady_clock is the
// system-wide monotonic clock on Linux, so both processes read the same one).
double SinceStart()
{
    static const qint64 start = qEnvironmentVariable(StartVariable).toLongLong();
    return static_cast<double>(NowNs() - start) / 1e6;
}

void Mark(const char* what)
{
    std::printf("mark %s=%.2f\n", what, SinceStart());
    if (std::string_view(what) == "main") {
        // What the process itself spent until main (loading, relocating,
        // static initialisers, page faults): a machine's load moves it less
        // than the time since the start.
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::printf("mark main, CPU=%.2f\n",
                    static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6);
    }
}

// A start that stays up this long after its first frame and then quits as a
// user's would, for the warm-up: one that ended at its first frame would
// leave the OpenGL driver's shader cache without what it was still writing.
const char* const SettleVariable = "FIRST_FRAME_SETTLE_MS";

// Marks the first polish-and-draw of the window and its first swapped frame,
// then ends the process without tearing anything down (a start-up benchmark
// measures the start, not the quit), or, for the warm-up, quits later.
void WatchFirstFrame(QQuickWindow& window)
{
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window,
        [] {
            static bool once = false;
            if (!std::exchange(once, true)) {
                Mark("polished");
            }
        },
        Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [] {
            static bool once = false;
            if (std::exchange(once, true)) {
                return;
            }
            Mark("first frame");
            std::fflush(stdout);
            std::fflush(stderr);
            const int settle = qEnvironmentVariableIntValue(SettleVariable);
            if (settle <= 0) {
                std::_Exit(QmlWarnings::Count() > 0 ? 3 : 0);
            }
            QMetaObject::invokeMethod(qApp, [settle] { QTimer::singleShot(settle, qApp, &QCoreApplication::quit); });
        },
        Qt::DirectConnection);
}

int RunApp(int argc, char* argv[])
{
    Tollgard::App::Shell::StartupProbe probe;
    probe.StepDone = [](const char* step) {
        if (std::string_view(step) == "application object") {
            QmlWarnings::Install();
        }
        Mark(step);
        // For profiling what runs before main: FIRST_FRAME_EXIT_AT_MAIN=1.
        if (std::string_view(step) == "main" && qEnvironmentVariableIsSet("FIRST_FRAME_EXIT_AT_MAIN")) {
            std::fflush(stdout);
            std::_Exit(0);
        }
    };
    probe.WindowMade = WatchFirstFrame;
    const int status = Tollgard::App::Shell::RunApplication(argc, argv, "bench", probe);
    return QmlWarnings::Count() > 0 ? 3 : status;
}

// Each "mark NAME=MS" line of a run.
QMap<QString, double> Marks(const QByteArray& output)
{
    QMap<QString, double> marks;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("mark ")) {
            const qsizetype equals = line.lastIndexOf('=');
            marks.insert(QString::fromUtf8(line.mid(5, equals - 5)), line.mid(equals + 1).toDouble());
        }
    }
    return marks;
}

// One start of `program`: its figure is the time to its first frame.
Paired::Side Start(const QString& program, const QStringList& arguments)
{
    return [program, arguments]() -> std::optional<Paired::Run> {
        qputenv(StartVariable, QByteArray::number(NowNs()));
        Paired::Run run = Paired::RunProcess(program, arguments);
        const auto marks = Marks(run.Output);
        if (!run.Ok || !marks.contains(QStringLiteral("first frame"))) {
            std::fprintf(stderr, "%s start failed (status %s)\n%s", qPrintable(program), run.Ok ? "0" : "non-zero",
                         run.Errors.constData());
            return std::nullopt;
        }
        // The pair's figure is the time to the first frame, not to the exit.
        run.Seconds = marks.value(QStringLiteral("first frame")) / 1000.0;
        return run;
    };
}

Paired::Spread MarkSpread(const QList<Paired::Run>& runs, const QString& mark)
{
    QList<double> values;
    for (const auto& run : runs) {
        values << Marks(run.Output).value(mark);
    }
    return Paired::Summarise(values);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && std::string_view(argv[1]) == "app") {
        return RunApp(argc, argv);
    }
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const QString self = QCoreApplication::applicationFilePath();
    const QString folder = QCoreApplication::applicationDirPath();
    std::printf("platform: %s, %d pairs per floor, times in ms from the process's start, median (range)\n",
                qgetenv("QT_QPA_PLATFORM").constData(), pairs);
    // Each side once as a user's earlier session: up for a while, then quit;
    // what that left behind (settings, caches) is there for both. Then the pairs.
    const auto settleAndCompare = [pairs](const Paired::Side& a, const Paired::Side& b) {
        qputenv(SettleVariable, "2000");
        const bool settled = a() && b();
        qunsetenv(SettleVariable);
        const auto result = settled ? Paired::Compare(pairs, a, b) : std::nullopt;
        if (!result) {
            std::printf("FAILED: a start did not reach its first frame\n");
        }
        return result;
    };
    bool stepsShown = false;
    for (const auto& [floor, label] :
         {std::pair{"bench_bare_window", "bare window"},
          std::pair{"bench_bare_web_window", "bare window with Qt WebEngine"},
          std::pair{"bench_bare_scene_window", "the first frame's scene in stock Qt Quick Controls"}}) {
        const auto app = Start(self, {QStringLiteral("app")});
        const auto bare = Start(folder + QLatin1Char('/') + QLatin1String(floor), {});
        const auto result = settleAndCompare(app, bare);
        if (!result) {
            return 1;
        }
        if (!std::exchange(stepsShown, true)) {
            std::printf("application start-up steps, each where it ended:\n");
            for (const char* step :
                 {"main", "main, CPU", "application object", "language", "engine", "services", "shell", "theme",
                  "types", "driver", "window created", "started", "polished", "first frame"}) {
                std::printf("  %-20s %s\n", step,
                            Paired::Format(MarkSpread(result->A, QString::fromLatin1(step)), 1).constData());
            }
        }
        std::printf("%s: main %s (CPU %s), application object %s, window created %s, polished %s, first frame %s\n",
                    label, Paired::Format(MarkSpread(result->B, QStringLiteral("main")), 1).constData(),
                    Paired::Format(MarkSpread(result->B, QStringLiteral("main, CPU")), 1).constData(),
                    Paired::Format(MarkSpread(result->B, QStringLiteral("application object")), 1).constData(),
                    Paired::Format(MarkSpread(result->B, QStringLiteral("window created")), 1).constData(),
                    Paired::Format(MarkSpread(result->B, QStringLiteral("polished")), 1).constData(),
                    Paired::Format(MarkSpread(result->B, QStringLiteral("first frame")), 1).constData());
        std::printf("peak memory: application %s MB, %s %s MB\n", Paired::Format(result->PeakA(), 0).constData(), label,
                    Paired::Format(result->PeakB(), 0).constData());
        const auto ratio = result->Ratio();
        std::printf("first frame, application over %s: %s", label, Paired::Format(ratio).constData());
        if (std::string_view(floor) == "bench_bare_window") {
            std::printf(" (target <= 1.20: %s)", ratio.Median <= 1.2 ? "met" : "missed");
        }
        std::printf("\n");
    }
    // What the stock controls cost on their own: the scene against the bare
    // window, both floors, the same way.
    const auto scene = Start(folder + QStringLiteral("/bench_bare_scene_window"), {});
    const auto floors = settleAndCompare(scene, Start(folder + QStringLiteral("/bench_bare_window"), {}));
    if (!floors) {
        return 1;
    }
    std::printf("first frame, the stock-controls scene over the bare window: %s\n",
                Paired::Format(floors->Ratio()).constData());
    return 0;
}
