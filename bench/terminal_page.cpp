// The SSH console page's throughput: `cat` of a base64 text (default 50 MB)
// through the page (shell session, bridge, xterm.js in Qt WebEngine) until
// the frame that shows its end is drawn, against the OpenSSH client with a
// remote terminal (`ssh -tt`) writing the same output into a pipe, against
// xterm drawing it (ssh in xterm, under Xvfb), on the same loopback sshd,
// which offers one key exchange and one cipher, and against xterm.js alone in
// the same page writing the same bytes from its memory. Ours is timed inside
// the page, from the command typed into the terminal to the first frame
// xterm.js draws once it has parsed all of the output (the page's loading
// and connecting are measured once and printed); the peers run as whole
// processes, and each pair also runs them with `true` instead of `cat`,
// whose time (their start-up, connect and exit) is taken off; xterm.js alone
// is timed in the page as ours is. Ours alternates with the peers over
// several pairs, then with xterm.js alone over as many; rows give the median
// and range of the paired throughput ratios, and ours split by stage (each
// busy thread's CPU time and the page's own counters) over its runs against
// xterm.js alone. Ours runs offscreen without a GPU, where xterm.js draws
// with elements, or (gl) in a window on the same X server as xterm with
// OpenGL on Mesa's llvmpipe, where it draws with WebGL as in a user's window
// with a GPU.
// Usage: bench_terminal_page [megabytes] [pairs] [gl]   (0 pairs: ours alone, for profiling)
#include "app/pages/consoles/SshConsoleViewModel.h"
#include "app/platform/Preferences.h"
#include "bench/Paired.h"
#include "bench/SshBench.h"
#include "bench/TransferBench.h"
#include "core/async/WaitFor.h"
#include "core/ssh/OpenSshPrivateKey.h"
#include "tests/app/consoles/WebConsole.h"
#include "tests/support/SshTestBed.h"
#include "tests/support/WebEngineSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)

using namespace Tollgard;
using namespace TransferBench;

namespace {

// Peak resident size of the Chromium helper processes (the renderer draws the terminal).
double HelperPeakMiB()
{
    const QByteArray self = QByteArray::number(::getpid());
    double total = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(entry));
        if (!status.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QList<QByteArray> lines = status.readAll().split('\n');
        bool child = false;
        double peak = 0;
        for (const QByteArray& line : lines) {
            if (line.startsWith("PPid:")) {
                child = line.mid(5).trimmed() == self;
            } else if (line.startsWith("VmHWM:")) {
                peak = line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
            }
        }
        if (child && lines.value(0).contains("QtWebEngine")) {
            total += peak;
        }
    }
    return total;
}

// The parent of a process.
int ParentOf(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toInt();
}

// This process and every process below it (the web engine's helpers: the
// renderer that runs xterm.js, and the others; the sshd).
QList<int> ProcessTree()
{
    QMultiMap<int, int> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (number) {
            children.insert(ParentOf(pid), pid);
        }
    }
    QList<int> tree{static_cast<int>(::getpid())};
    for (qsizetype i = 0; i < tree.size(); ++i) {
        tree << children.values(tree[i]);
    }
    return tree;
}

// What a process is for: the type Chromium gives its helpers (a renderer is
// forked by the zygote and keeps its command line), else its name (sshd,
// cat).
QString ProcessRole(int pid)
{
    if (pid == ::getpid()) {
        return QStringLiteral("app");
    }
    const auto read = [](int process, const char* file) {
        QFile text(QStringLiteral("/proc/%1/%2").arg(process).arg(QLatin1StringView(file)));
        text.open(QIODevice::ReadOnly);
        return text.readAll();
    };
    const auto type = [&](int process) {
        const QByteArray command = read(process, "cmdline");
        const qsizetype at = command.indexOf("--type=");
        if (at < 0) {
            return QByteArray();
        }
        const qsizetype end = command.indexOf('\0', at);
        return command.mid(at + 7, end < 0 ? -1 : end - at - 7);
    };
    const QByteArray own = type(pid);
    if (own.isEmpty()) {
        return QString::fromUtf8(read(pid, "comm").trimmed());
    }
    if (own == "zygote" && type(ParentOf(pid)) == "zygote") {
        return QStringLiteral("renderer");
    }
    return QString::fromLatin1(own);
}

const QRegularExpression NumberedSuffix(QStringLiteral("-[0-9]+$"));

// CPU time each thread has run so far, by "process role/thread name" (a
// process's first thread is its "main"); threads of one name are summed.
QMap<QString, double> ThreadCpuSeconds()
{
    QMap<QString, double> seconds;
    for (const int pid : ProcessTree()) {
        const QString role = ProcessRole(pid);
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile name(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
            QFile run(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
            if (!name.open(QIODevice::ReadOnly) || !run.open(QIODevice::ReadOnly)) {
                continue;
            }
            // Numbered threads of one pool (llvmpipe-0, llvmpipe-1, ...) are one line.
            const QString thread = tid.toInt() == pid
                                       ? QStringLiteral("main")
                                       : QString::fromUtf8(name.readAll().trimmed()).remove(NumberedSuffix);
            seconds[role + QLatin1Char('/') + thread] += run.readAll().split(' ').value(0).toDouble() / 1e9;
        }
    }
    return seconds;
}

// What the benchmark installs in the terminal page once it has loaded: the
// measure of one run and counters around the stages of the page's main
// thread. A run starts with tollgardProbe.begin(bytes) and ends when the
// first frame xterm.js draws after it has parsed that many bytes of data
// frames (written as bytes, the way the client writes a decoded frame) is
// drawn: `drawnAt` (and `parsedAt`) in the page's own clock, the one its
// start was taken by. The counters: the channel's messages, data frames
// (handed whole to the client's decoding worker) apart from the others
// (qwebchannel.js parsing their envelope), the decoded frames' bytes as they
// are written to xterm.js, its parsing of them (with what that does to its
// buffer and viewport) and its renderer drawing rows; times in milliseconds,
// from the run's start.
constexpr const char* Probe = R"((function () {
  const s = {};
  const names = ['handoff', 'handoffs', 'channel', 'messages', 'write', 'frames', 'bytes', 'parse', 'parses', 'render',
                 'renders'];
  const timed = (f, total, count) => function (...args) {
    const t = performance.now();
    try { return f.apply(this, args); } finally { s[total] += performance.now() - t; s[count]++; }
  };
  let run = null;
  const write = term.write;
  term.write = function (data, callback) {
    if (!(data instanceof Uint8Array)) {
      return write.call(this, data, callback);
    }
    const current = run;
    const length = data.length;
    const t = performance.now();
    try {
      return write.call(this, data, () => {
        if (current && current === run && (current.parsed += length) >= current.target && current.parsedAt === null) {
          current.parsedAt = performance.now();
          const drawn = term.onRender(() => {
            drawn.dispose();
            current.drawnAt = performance.now();
          });
        }
        if (callback) {
          callback();
        }
      });
    } finally {
      s.write += performance.now() - t;
      s.frames++;
      s.bytes += length;
    }
  };
  const core = term._core;
  core._writeBuffer._action = timed(core._writeBuffer._action, 'parse', 'parses');
  core._renderService._renderRows = timed(core._renderService._renderRows, 'render', 'renders');
  const frame = '{"args":["{\\"t\\":\\"o\\",\\"d\\":\\"';
  const handOff = timed(qt.webChannelTransport.onmessage, 'handoff', 'handoffs');
  const other = timed(qt.webChannelTransport.onmessage, 'channel', 'messages');
  qt.webChannelTransport.onmessage = function (message) {
    const isFrame = typeof message.data === 'string' && message.data.startsWith(frame);
    return (isFrame ? handOff : other).call(this, message);
  };
  window.tollgardProbe = {
    begin(target) {
      names.forEach((name) => { s[name] = 0; });
      run = { target, parsed: 0, start: performance.now(), parsedAt: null, drawnAt: null };
    },
    // Null until the run is drawn; then its times from its start and the counters.
    result() {
      if (!run || run.drawnAt === null) {
        return null;
      }
      return Object.assign({ drawn: run.drawnAt - run.start, parsed: run.parsedAt - run.start }, s);
    },
  };
  return true;
})())";

// An X server of our own for xterm; its display name.
struct XServer {
    QProcess Xvfb;
    QString Name;

    bool Start()
    {
        Xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!Xvfb.waitForReadyRead(10'000)) {
            return false;
        }
        Name = QStringLiteral(":") + QString::fromLatin1(Xvfb.readLine().trimmed());
        return true;
    }
    ~XServer()
    {
        Xvfb.kill(); // its own pid
        Xvfb.waitForFinished(5'000);
    }
};

} // namespace

// xterm.js alone, with no channel, session or decoding: the page writes
// blocks of base64 lines (as the shell prints them, in CR LF) from its own
// memory, as bytes the way the client writes a decoded data frame, each as
// large as the page's data frames and as many unparsed at a time as it keeps
// in flight, until `bytes` are written; measured by the probe as ours is.
// The blocks are made first, so that their making is not counted, and are
// as many as the run writes, each once: a few blocks written over and over
// would be parsed from the processor's cache, where the page's frames, new
// memory each, are not.
constexpr const char* AloneScript = R"((function (frameBytes, framesInFlight, bytes) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const frames = Math.ceil(bytes / frameBytes);
  const blocks = [];
  for (let k = 0; k < frames; k++) {
    const block = new Uint8Array(frameBytes);
    for (let at = 0; at < frameBytes; at++) {
      block[at] = at % 78 === 76 ? 13 : at % 78 === 77 ? 10 : alphabet.charCodeAt((Math.random() * 64) | 0);
    }
    blocks.push(block);
  }
  window.tollgardWriteAlone = () => {
    tollgardProbe.begin(bytes);
    let written = 0;
    let parsed = 0;
    const next = () => {
      while (written < frames && written - parsed < framesInFlight) {
        term.write(blocks[written++], () => {
          parsed++;
          next();
        });
      }
    };
    next();
  };
  return true;
})(%1, %2, %3))";

int main(int argc, char** argv)
{
    const qint64 megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const int pairs = argc > 2 ? std::max(0, atoi(argv[2])) : 9;
    // "gl": the page in a window on the X server that xterm uses, with
    // OpenGL (Mesa's llvmpipe standing in for a user's GPU; Chromium's list
    // of drivers it knows would turn it off), so that xterm.js draws with
    // WebGL; otherwise offscreen without a GPU, where it draws with elements.
    const bool gl = argc > 3 && qstrcmp(argv[3], "gl") == 0;
    XServer display;
    if (!display.Start()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 2;
    }
    if (gl) {
        qputenv("DISPLAY", display.Name.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--ignore-gpu-blocklist");
        }
    } else {
        Tests::UseOffscreenPlatform();
    }
    Tests::InitializeWebEngine();
    QGuiApplication app(argc, argv);
    if (const auto reason = Tests::SshdFixture::UnavailableReason()) {
        std::fprintf(stderr, "sshd unavailable: %s\n", qPrintable(*reason));
        return 2;
    }
    auto sshd = SshBench::StartMatched();
    if (!sshd) {
        return 2;
    }
    Tests::SshTestBed bed;
    const auto endpoint = bed.KeyEndpoint(*sshd);
    QTemporaryDir local;
    const SshBench::Key key = SshBench::MakeKey(local.path(), {sshd.get()});

    // The text every side prints: base64 lines of random bytes, readable by the test account.
    const QString folder = sshd->Directory() + QStringLiteral("/files");
    QDir().mkpath(folder);
    const QString text = folder + QStringLiteral("/data.b64");
    const QString make = QStringLiteral("head -c %1 /dev/urandom | base64 > '%2' && chmod a+r '%2'")
                             .arg(megabytes * 1000 * 1000)
                             .arg(text);
    if (QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), make}) != 0) {
        std::fprintf(stderr, "cannot write the test text\n");
        return 1;
    }
    QFile file(text);
    file.open(QIODevice::ReadOnly);
    const QByteArray content = file.readAll();
    // The terminal turns each line feed into CR LF.
    const qint64 expected = content.size() + content.count('\n');
    const double mb = static_cast<double>(content.size()) / 1e6;

    // The peers: ssh with a remote terminal into a pipe, and ssh in xterm.
    const QString cat = QStringLiteral("cat '%1'").arg(text);
    const auto sshTt = [&](const QString& command) {
        const QStringList args = SshBench::SshArguments(*sshd, key, command, {QStringLiteral("-tt")});
        QStringList quoted;
        for (const QString& arg : args) {
            quoted << QStringLiteral("'%1'").arg(QString(arg).replace(QLatin1Char('\''), QStringLiteral("'\\''")));
        }
        return Paired::RunProcess(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("ssh %1 | cat > /dev/null").arg(quoted.join(QLatin1Char(' ')))});
    };
    const auto xterm = [&](const QString& command) {
        QStringList args{QStringLiteral("DISPLAY=") + display.Name,
                         QStringLiteral("xterm"),
                         QStringLiteral("-geometry"),
                         QStringLiteral("120x40"),
                         QStringLiteral("-e"),
                         QStringLiteral("ssh")};
        args << SshBench::SshArguments(*sshd, key, command);
        return Paired::RunProcess(QStringLiteral("env"), args);
    };

    // Ours: the page loaded and connected once (timed and printed), then each
    // run types the command into the terminal and is timed in the page, from
    // the typing to the frame that shows the last of the output drawn.
    QElapsedTimer startUp;
    startUp.start();
    App::Platform::Preferences preferences(local.filePath(QStringLiteral("prefs.ini")));
    App::Pages::SshConsoleViewModel page(endpoint, bed.Connector, preferences);
    Tests::WebConsole web(page);
    if (!Tests::PumpUntil([&] { return web.Run(QStringLiteral("!!window.term")).toBool(); }, 30000)) {
        std::fprintf(stderr, "the terminal client did not load\n");
        return 1;
    }
    Core::Async::WaitFor(page.ConnectAsync());
    if (!page.HasSession()) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(page.StatusText()));
        return 1;
    }
    const double startUpSeconds = static_cast<double>(startUp.nsecsElapsed()) / 1e9;
    Tests::Pump(1500); // the prompt
    using Page = App::Pages::SshConsoleViewModel;
    if (!web.Run(QString::fromLatin1(Probe)).toBool() ||
        !web.Run(QString::fromLatin1(AloneScript).arg(Page::MaxFrameBytes).arg(Page::MaxFramesInFlight).arg(expected))
             .toBool()) {
        std::fprintf(stderr, "the probe did not install\n");
        return 1;
    }

    // One run in the page: its time to drawn, the probe's counters and the
    // CPU time each thread spent meanwhile.
    struct InPage {
        double Seconds = 0;
        double ParsedSeconds = 0;
        QVariantMap Stages;
        QMap<QString, double> Cpu;
        double Stage(const char* name) const { return Stages.value(QString::fromLatin1(name)).toDouble(); }
        double RendererBusy() const { return Cpu.value(QStringLiteral("renderer/main")) / Seconds; }
    };
    const auto measure = [&](const QString& start) -> std::optional<InPage> {
        Tests::Pump(200); // the prompt after the last run
        const QMap<QString, double> before = ThreadCpuSeconds();
        web.Run(start);
        // Asked seldom: each question is a task on the thread being measured.
        QVariantMap result;
        QElapsedTimer asked;
        asked.start();
        const bool done = Tests::PumpUntil(
            [&] {
                if (result.isEmpty() && asked.hasExpired(25)) {
                    asked.restart();
                    result = web.Run(QStringLiteral("tollgardProbe.result()")).toMap();
                }
                return !result.isEmpty();
            },
            600000);
        const QMap<QString, double> after = ThreadCpuSeconds();
        if (!done) {
            std::fprintf(stderr, "the run was not drawn in ten minutes\n");
            return std::nullopt;
        }
        InPage run;
        run.Seconds = result.value(QStringLiteral("drawn")).toDouble() / 1000;
        run.ParsedSeconds = result.value(QStringLiteral("parsed")).toDouble() / 1000;
        run.Stages = result;
        for (auto it = after.begin(); it != after.end(); ++it) {
            run.Cpu[it.key()] = it.value() - before.value(it.key());
        }
        return run;
    };
    const QString typed =
        QString::fromUtf8(QJsonDocument(QJsonArray{cat + QLatin1Char('\r')}).toJson(QJsonDocument::Compact));
    double oursPeak = 0;
    const auto ours = [&]() -> std::optional<InPage> {
        ResetPeakMemory();
        auto run = measure(QStringLiteral("tollgardProbe.begin(%1), term.input(%2[0]), true").arg(expected).arg(typed));
        oursPeak = std::max(oursPeak, PeakMemoryMiB());
        return run;
    };
    const auto alone = [&] { return measure(QStringLiteral("tollgardWriteAlone(), true")); };

    using Paired::Format;
    using Paired::Summarise;
    const char* const renderer =
        gl ? "WebGL, in a window with OpenGL on llvmpipe" : "elements, offscreen without a GPU";
    std::printf("cat of %.0f MB of base64 text through a terminal to the frame that shows its end drawn; every side on "
                "the same sshd [%s, %s]; ours (xterm.js, %s) in data frames of up to %lld KiB, %lld in flight, reading "
                "paused at %lld MiB unseen and resumed at %lld MiB; page load and connect %.2f s (not counted)\n",
                mb, SshBench::Exchange, SshBench::Cipher, renderer, static_cast<long long>(Page::MaxFrameBytes / 1024),
                static_cast<long long>(Page::MaxFramesInFlight), static_cast<long long>(Page::HighWatermark >> 20),
                static_cast<long long>(Page::LowWatermark >> 20), startUpSeconds);

    // Where a run's time went: each busy thread's CPU time as a share of the
    // run, and the page's counters of its main thread.
    const auto printSplit = [&](const QList<InPage>& runs) {
        QList<double> seconds;
        QMap<QString, QList<double>> threads;
        for (const InPage& run : runs) {
            seconds << run.Seconds;
            for (auto it = run.Cpu.begin(); it != run.Cpu.end(); ++it) {
                threads[it.key()] << it.value() / run.Seconds;
            }
        }
        QList<std::pair<double, QString>> busy;
        for (auto it = threads.begin(); it != threads.end(); ++it) {
            const double share = Summarise(it.value()).Median;
            if (share >= 0.02) {
                busy.append({share, it.key()});
            }
        }
        std::sort(busy.begin(), busy.end(), std::greater<>());
        std::printf("ours by stage, median of %lld runs of %.2f s: CPU time by process/thread as a share of the run:",
                    static_cast<long long>(runs.size()), Summarise(seconds).Median);
        for (const auto& [share, thread] : busy) {
            std::printf(" %s %.0f%%;", qPrintable(thread), 100 * share);
        }
        const auto stage = [&](const char* name, double scale) {
            QList<double> values;
            for (const InPage& run : runs) {
                values << run.Stage(name) * scale;
            }
            return Summarise(values).Median;
        };
        std::printf("\nthe renderer's main thread, timed in the page: data frames handed to the worker %.2f s (%.0f); "
                    "other channel messages %.2f s (%.0f); decoded frames written to xterm.js %.2f s (%.0f, %.1f MB); "
                    "xterm.js parsing %.2f s (%.0f writes), its %s renderer %.2f s (%.0f frames); parsed %.3f s "
                    "before drawn\n",
                    stage("handoff", 1e-3), stage("handoffs", 1), stage("channel", 1e-3), stage("messages", 1),
                    stage("write", 1e-3), stage("frames", 1), stage("bytes", 1e-6), stage("parse", 1e-3),
                    stage("parses", 1), qPrintable(web.Run(QStringLiteral("window.terminalRenderer")).toString()),
                    stage("render", 1e-3), stage("renders", 1), [&] {
                        QList<double> lag;
                        for (const InPage& run : runs) {
                            lag << run.Seconds - run.ParsedSeconds;
                        }
                        return Summarise(lag).Median;
                    }());
    };

    // No pairs: ours alone, a warm-up and one run split by stage, then
    // xterm.js alone once (for profiling). TOLLGARD_TERMINAL_PERF="<perf
    // arguments>" runs perf on the renderer during ours (during xterm.js
    // alone with TOLLGARD_TERMINAL_PERF_SIDE=alone): "record -g -o
    // <file>" for a profile (with QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu
    // --js-flags=--perf-basic-prof" it names xterm.js's functions), or "stat
    // -e instructions --per-thread -o <file>" for counts that the machine's
    // load does not change, where it has hardware counters.
    if (pairs == 0) {
        if (!ours()) {
            return 1;
        }
        // Runs one side under perf, when asked, on the renderer.
        const auto profiled = [&](const auto& side) -> std::optional<InPage> {
            QProcess perf;
            const QString perfArguments = qEnvironmentVariable("TOLLGARD_TERMINAL_PERF");
            if (!perfArguments.isEmpty()) {
                for (const int pid : ProcessTree()) {
                    if (ProcessRole(pid) == QStringLiteral("renderer")) {
                        perf.start(QStringLiteral("perf"), QProcess::splitCommand(perfArguments)
                                                               << QStringLiteral("-p") << QString::number(pid));
                        break;
                    }
                }
                perf.waitForStarted();
                Tests::Pump(500); // perf attached
            }
            std::optional<InPage> run = side();
            if (perf.state() != QProcess::NotRunning) {
                ::kill(static_cast<pid_t>(perf.processId()), SIGINT); // the perf we started
                perf.waitForFinished(30'000);
            }
            return run;
        };
        const bool profileAlone = qEnvironmentVariable("TOLLGARD_TERMINAL_PERF_SIDE") == QStringLiteral("alone");
        const std::optional<InPage> split = profileAlone ? ours() : profiled(ours);
        const std::optional<InPage> ceiling = !split ? std::nullopt : profileAlone ? profiled(alone) : alone();
        if (!ceiling) {
            return 1;
        }
        printSplit({*split});
        std::printf("ours %.2f s (%.1f MB/s), the renderer's main thread busy %.0f%%; xterm.js alone %.2f s (%.1f "
                    "MB/s), busy %.0f%%: ours is %.2f of it (one run each)\n",
                    split->Seconds, mb / split->Seconds, 100 * split->RendererBusy(), ceiling->Seconds,
                    mb / ceiling->Seconds, 100 * ceiling->RendererBusy(), ceiling->Seconds / split->Seconds);
        return 0;
    }

    // Against the peers: one warm-up of each, then the pairs, in turn ours
    // first and last.
    QList<double> oursSeconds, ttSeconds, xtermSeconds, ttStart, xtermStart, ttRatios, xtermRatios;
    QList<double> ttPeak, xtermPeak;
    // TOLLGARD_TERMINAL_PEERS=0 leaves them out, for the quicker pairs
    // against xterm.js alone below while changing the page.
    const bool peers = qEnvironmentVariable("TOLLGARD_TERMINAL_PEERS") != QStringLiteral("0");
    for (int i = 0; peers && i <= pairs; ++i) {
        std::optional<InPage> mine;
        if (i % 2 == 0 && !(mine = ours())) {
            return 1;
        }
        const Paired::Run ttCat = sshTt(cat);
        const Paired::Run ttTrue = sshTt(QStringLiteral("true"));
        const Paired::Run xtCat = xterm(cat);
        const Paired::Run xtTrue = xterm(QStringLiteral("true"));
        if (!ttCat.Ok || !ttTrue.Ok || !xtCat.Ok || !xtTrue.Ok) {
            return 1;
        }
        if (i % 2 == 1 && !(mine = ours())) {
            return 1;
        }
        if (i == 0) {
            continue;
        }
        oursSeconds << mine->Seconds;
        ttSeconds << ttCat.Seconds - ttTrue.Seconds;
        xtermSeconds << xtCat.Seconds - xtTrue.Seconds;
        ttStart << ttTrue.Seconds;
        xtermStart << xtTrue.Seconds;
        ttRatios << ttSeconds.last() / mine->Seconds;
        xtermRatios << xtermSeconds.last() / mine->Seconds;
        ttPeak << ttCat.PeakMiB;
        xtermPeak << xtCat.PeakMiB;
    }
    if (peers) {
        std::printf(
            "against the peers, %d pairs after a warm-up; ratio = our throughput / the peer's, median (range)\n",
            pairs);
        std::printf("Tollgard SSH console: %.1f MB/s, peak %.1f MB + web renderer %.1f MB\n",
                    mb / Summarise(oursSeconds).Median, oursPeak, HelperPeakMiB());
        std::printf(
            "ssh -tt into a pipe: %.1f MB/s, peak %.1f MB; its start-up %.3f s taken off; ratio %s (target >= 0.60)\n",
            mb / Summarise(ttSeconds).Median, Summarise(ttPeak).Median, Summarise(ttStart).Median,
            Format(Summarise(ttRatios)).constData());
        std::printf("xterm drawing it (ssh in xterm, Xvfb): %.1f MB/s, peak %.1f MB; its start-up %.3f s taken off; "
                    "ratio %s\n",
                    mb / Summarise(xtermSeconds).Median, Summarise(xtermPeak).Median, Summarise(xtermStart).Median,
                    Format(Summarise(xtermRatios)).constData());
    }

    // Against the ceiling that xterm.js itself sets in this page: ours and
    // xterm.js alone in turn, split by stage both, over as many pairs.
    QList<InPage> oursRuns, aloneRuns;
    const auto side = [](QList<InPage>& runs, const auto& run) {
        return [&runs, &run]() -> std::optional<Paired::Run> {
            const std::optional<InPage> done = run();
            if (!done) {
                return std::nullopt;
            }
            runs << *done;
            Paired::Run result;
            result.Ok = true;
            result.Seconds = done->Seconds;
            return result;
        };
    };
    const auto ceiling = Paired::Compare(pairs, side(oursRuns, ours), side(aloneRuns, alone));
    if (!ceiling) {
        return 1;
    }
    oursRuns.removeFirst(); // the warm-ups
    aloneRuns.removeFirst();
    const auto median = [](const QList<InPage>& runs, const std::function<double(const InPage&)>& value) {
        QList<double> values;
        for (const InPage& run : runs) {
            values << value(run);
        }
        return Summarise(values);
    };
    const auto mbps = [mb](const InPage& run) { return mb / run.Seconds; };
    const auto busyShare = [](const InPage& run) { return 100 * run.RendererBusy(); };
    const auto parse = [](const InPage& run) { return run.Stage("parse") / 1000; };
    const auto render = [](const InPage& run) { return run.Stage("render") / 1000; };
    const auto renders = [](const InPage& run) { return run.Stage("renders"); };
    std::printf(
        "against xterm.js alone in the page (as many bytes written from its memory, in blocks as large as our "
        "frames, as many in flight, each once, no channel), %d pairs after a warm-up: ratio %s (target >= 0.90); ours "
        "%.1f MB/s, alone %.1f MB/s; the renderer's main thread busy %s%% and %s%%, xterm.js parsing %.2f s "
        "and %.2f s, drawing %.2f s (%.0f frames) and %.2f s (%.0f frames)\n",
        pairs, Format(ceiling->Speedup()).constData(), median(oursRuns, mbps).Median, median(aloneRuns, mbps).Median,
        Format(median(oursRuns, busyShare), 0).constData(), Format(median(aloneRuns, busyShare), 0).constData(),
        median(oursRuns, parse).Median, median(aloneRuns, parse).Median, median(oursRuns, render).Median,
        median(oursRuns, renders).Median, median(aloneRuns, render).Median, median(aloneRuns, renders).Median);
    QList<double> cpuRatios;
    for (qsizetype i = 0; i < oursRuns.size(); ++i) {
        cpuRatios << oursRuns[i].Cpu.value(QStringLiteral("renderer/main")) /
                         aloneRuns[i].Cpu.value(QStringLiteral("renderer/main"));
    }
    std::printf("the renderer's main thread's CPU time, ours over alone: %s\n",
                Format(Summarise(cpuRatios)).constData());
    printSplit(oursRuns);
    return 0;
}
