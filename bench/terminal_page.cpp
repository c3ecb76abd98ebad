// The SSH console page's throughput: `cat` of a base64 text (default 50 MB)
// through the page (shell session, bridge, xterm.js in Qt WebEngine, drawn
// and acknowledged) against the OpenSSH client with a remote terminal
// (`ssh -tt`) writing the same output into a pipe, and against xterm drawing
// it (ssh in xterm, under Xvfb), on the same loopback sshd, which offers one
// key exchange and one cipher. Ours is timed inside the process, from the
// command to the last byte drawn (the page's loading and connecting are
// measured once and printed); the peers run as whole processes, and each
// pair also runs them with `true` instead of `cat`, whose time (their
// start-up, connect and exit) is taken off. The three alternate over several
// pairs; rows give the median and range of the paired throughput ratios.
// Ours runs offscreen without a GPU, where xterm.js draws with elements, or
// (gl) in a window on the same X server as xterm with OpenGL on Mesa's
// llvmpipe, where it draws with WebGL as in a user's window with a GPU. One
// more run of ours is split by stage: each busy thread's CPU time and the
// page's own counters.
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
#include <QJsonDocument>
#include <QJsonObject>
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

// Counters in the terminal page around the stages of its main thread: the
// channel's messages, data frames (handed whole to the client's decoding
// worker) apart from the others (qwebchannel.js parsing their envelope), the
// data frames' bytes (decoded on the worker) as they are written to
// xterm.js, its parsing of them (with what that does to its buffer and
// viewport) and its renderer drawing rows; times in milliseconds.
constexpr const char* StageCounters = R"((function () {
  const s = { handoff: 0, handoffs: 0, channel: 0, messages: 0, write: 0, frames: 0, bytes: 0, parse: 0, parses: 0,
              render: 0, renders: 0 };
  const timed = (f, total, count) => function (...args) {
    const t = performance.now();
    try { return f.apply(this, args); } finally { s[total] += performance.now() - t; s[count]++; }
  };
  const write = term.write;
  term.write = function (data, callback) {
    const t = performance.now();
    try { return write.call(this, data, callback); } finally {
      if (data instanceof Uint8Array) {
        s.write += performance.now() - t;
        s.frames++;
        s.bytes += data.length;
      }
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
  window.tollgardStages = s;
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
// `frames` blocks of 128 KiB of base64 lines (as the shell prints them, in
// CR LF) from its own memory, as bytes the way the client writes a decoded
// data frame, keeping eight of them unparsed at a time as the page keeps its
// frames in flight; the time until the last is parsed goes to
// window.tollgardAlone (ms). The blocks are made first, so that their making
// is not counted.
constexpr const char* AloneScript = R"((function () {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const blocks = [];
  for (let k = 0; k < 16; k++) {
    let text = '';
    while (text.length < 131072) {
      let line = '';
      for (let j = 0; j < 76; j++) line += alphabet[(Math.random() * 64) | 0];
      text += line + '\r\n';
    }
    blocks.push(new TextEncoder().encode(text.slice(0, 131072)));
  }
  window.tollgardAlone = null;
  window.tollgardWriteAlone = (frames) => {
    const start = performance.now();
    let written = 0;
    let parsed = 0;
    const next = () => {
      while (written < frames && written - parsed < 8) {
        term.write(blocks[written++ % blocks.length], () => {
          if (++parsed === frames) {
            window.tollgardAlone = performance.now() - start;
          } else {
            next();
          }
        });
      }
    };
    next();
  };
  return true;
})())";

int main(int argc, char** argv)
{
    const qint64 megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const int pairs = argc > 2 ? std::max(0, atoi(argv[2])) : 5;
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
    // run types the command into the shell and waits until all is drawn.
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
    qint64 drawn = 0;
    QObject::connect(page.Bridge(), &App::Pages::ConsoleBridgeObject::messageFromClient, [&](const QString& message) {
        const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
        if (object.value("t").toString() == "ack") {
            drawn += object.value("n").toInteger();
        }
    });
    Tests::Pump(1500); // the prompt
    double oursPeak = 0;
    const auto ours = [&]() -> std::optional<double> {
        Tests::Pump(200); // the prompt after the last run
        const qint64 before = drawn;
        ResetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        page.Bridge()->postMessage(QStringLiteral(R"({"t":"data","d":"%1\r"})").arg(cat));
        const bool done = Tests::PumpUntil([&] { return drawn - before >= expected; }, 600000);
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        if (!done) {
            std::fprintf(stderr, "only %lld of %lld bytes were drawn\n", static_cast<long long>(drawn - before),
                         static_cast<long long>(expected));
            return std::nullopt;
        }
        oursPeak = std::max(oursPeak, PeakMemoryMiB());
        return seconds;
    };

    // One warm-up of each, then the pairs, in turn ours first and last;
    // no pairs: ours alone, a warm-up and the split below (for profiling).
    if (pairs == 0 && !ours()) {
        return 1;
    }
    QList<double> oursSeconds, ttSeconds, xtermSeconds, ttStart, xtermStart, ttRatios, xtermRatios;
    QList<double> ttPeak, xtermPeak;
    for (int i = 0; pairs > 0 && i <= pairs; ++i) {
        std::optional<double> mine;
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
        oursSeconds << *mine;
        ttSeconds << ttCat.Seconds - ttTrue.Seconds;
        xtermSeconds << xtCat.Seconds - xtTrue.Seconds;
        ttStart << ttTrue.Seconds;
        xtermStart << xtTrue.Seconds;
        ttRatios << ttSeconds.last() / *mine;
        xtermRatios << xtermSeconds.last() / *mine;
        ttPeak << ttCat.PeakMiB;
        xtermPeak << xtCat.PeakMiB;
    }
    using Paired::Summarise;
    if (pairs > 0) {
        std::printf(
            "cat of %.0f MB of base64 text through a terminal, %d pairs after a warm-up; ratio = our throughput /\n"
            "the peer's, median (range); every side on the same sshd [%s, %s]\n",
            mb, pairs, SshBench::Exchange, SshBench::Cipher);
        std::printf("Tollgard SSH console (xterm.js, %s): %.1f MB/s, peak %.1f MB + web renderer %.1f MB; page "
                    "load and connect %.2f s (not counted)\n",
                    gl ? "WebGL, in a window with OpenGL on llvmpipe" : "elements, offscreen without a GPU",
                    mb / Summarise(oursSeconds).Median, oursPeak, HelperPeakMiB(), startUpSeconds);
        std::printf(
            "ssh -tt into a pipe: %.1f MB/s, peak %.1f MB; its start-up %.3f s taken off; ratio %s (target >= 0.60)\n",
            mb / Summarise(ttSeconds).Median, Summarise(ttPeak).Median, Summarise(ttStart).Median,
            Paired::Format(Summarise(ttRatios)).constData());
        std::printf("xterm drawing it (ssh in xterm, Xvfb): %.1f MB/s, peak %.1f MB; its start-up %.3f s taken off; "
                    "ratio %s\n",
                    mb / Summarise(xtermSeconds).Median, Summarise(xtermPeak).Median, Summarise(xtermStart).Median,
                    Paired::Format(Summarise(xtermRatios)).constData());
    }

    // One more run, split by stage: the CPU time of each busy thread as a
    // share of the run's time, and the page's counters of its main thread.
    // TOLLGARD_TERMINAL_PERF="<perf arguments>" runs perf on the renderer
    // meanwhile: "record -g -o <file>" for a profile (with
    // QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --js-flags=--perf-basic-prof"
    // it names xterm.js's functions), or "stat -e instructions --per-thread
    // -o <file>" for counts that the machine's load does not change, where
    // it has hardware counters.
    if (!web.Run(QString::fromLatin1(StageCounters)).toBool()) {
        std::fprintf(stderr, "the stage counters did not install\n");
        return 1;
    }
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
    const QMap<QString, double> cpuBefore = ThreadCpuSeconds();
    const std::optional<double> split = ours();
    const QMap<QString, double> cpuAfter = ThreadCpuSeconds();
    if (perf.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(perf.processId()), SIGINT); // the perf we started
        perf.waitForFinished(30'000);
    }
    if (!split) {
        return 1;
    }
    QList<std::pair<double, QString>> busy;
    for (auto it = cpuAfter.begin(); it != cpuAfter.end(); ++it) {
        const double used = it.value() - cpuBefore.value(it.key());
        if (used >= 0.02 * *split) {
            busy.append({used, it.key()});
        }
    }
    std::sort(busy.begin(), busy.end(), std::greater<>());
    std::printf("split of one more run, %.2f s (%.1f MB/s): CPU time by process/thread:", *split, mb / *split);
    for (const auto& [used, thread] : busy) {
        std::printf(" %s %.2f s (%.0f%%);", qPrintable(thread), used, 100 * used / *split);
    }
    const QVariantMap stages = web.Run(QStringLiteral("window.tollgardStages")).toMap();
    const auto stage = [&](const char* name) { return stages.value(QString::fromLatin1(name)).toDouble() / 1000; };
    std::printf("\nthe renderer's main thread, timed in the page: data frames handed to the worker %.2f s (%.0f); "
                "other channel messages %.2f s (%.0f); decoded frames written to xterm.js %.2f s (%.0f, %.1f MB); "
                "xterm.js parsing %.2f s (%.0f writes), its %s renderer %.2f s (%.0f frames)\n",
                stage("handoff"), stage("handoffs") * 1000, stage("channel"), stage("messages") * 1000, stage("write"),
                stage("frames") * 1000, stage("bytes") / 1000, stage("parse"), stage("parses") * 1000,
                qPrintable(web.Run(QStringLiteral("window.terminalRenderer")).toString()), stage("render"),
                stage("renders") * 1000);
    // The ceiling that xterm.js itself sets in this page, for the same amount.
    const int frames = static_cast<int>((expected + 131071) / 131072);
    const auto rendererMain = [] {
        const QMap<QString, double> seconds = ThreadCpuSeconds();
        return seconds.value(QStringLiteral("renderer/main"));
    };
    if (!web.Run(QString::fromLatin1(AloneScript)).toBool()) {
        std::fprintf(stderr, "the blocks for xterm.js alone were not made\n");
        return 1;
    }
    const double busyBefore = rendererMain();
    web.Run(QStringLiteral("tollgardWriteAlone(%1), true").arg(frames));
    // Asked seldom: each question is a task on the thread being measured.
    QElapsedTimer asked;
    asked.start();
    if (!Tests::PumpUntil(
            [&, done = false]() mutable {
                if (!done && asked.hasExpired(100)) {
                    asked.restart();
                    done = !web.Run(QStringLiteral("window.tollgardAlone")).isNull();
                }
                return done;
            },
            600000)) {
        return 1;
    }
    const double alone = web.Run(QStringLiteral("window.tollgardAlone")).toDouble() / 1000;
    std::printf("xterm.js alone in the page (the same amount written from its memory, no channel): %.2f s, %.1f MB/s, "
                "the renderer's main thread busy %.0f%%; ours is %.2f of it\n",
                alone, mb / alone, 100 * (rendererMain() - busyBefore) / alone, alone / *split);
    return 0;
}
