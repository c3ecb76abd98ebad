// The SSH console page's throughput: `cat` of a base64 text (default 50 MB)
// through the page (shell session, bridge, xterm.js in Qt WebEngine, drawn
// and acknowledged) against the OpenSSH client writing the same output into a
// pipe, on the same loopback sshd. Prints MB/s, the ratio and peak memory.
#include "app/pages/consoles/SshConsoleViewModel.h"
#include "app/platform/Preferences.h"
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
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <pwd.h>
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

} // namespace

int main(int argc, char** argv)
{
    Tests::UseOffscreenPlatform();
    Tests::InitializeWebEngine();
    QGuiApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    if (const auto reason = Tests::SshdFixture::UnavailableReason()) {
        std::fprintf(stderr, "sshd unavailable: %s\n", qPrintable(*reason));
        return 2;
    }
    auto sshd = Tests::SshdFixture::Start();
    if (!sshd) {
        return 2;
    }
    Tests::SshTestBed bed;
    const auto endpoint = bed.KeyEndpoint(*sshd);

    // The text both sides print: base64 lines of random bytes, readable by the test account.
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
    const qint64 textBytes = content.size();

    QTemporaryDir local;
    const QString keyPath = local.filePath(QStringLiteral("id_ed25519"));
    {
        const auto keys = Core::Async::WaitFor(bed.Stores.Credentials.GetSshKeysAsync());
        const auto& credential = keys.constLast();
        const auto key = Core::Ssh::OpenSshPrivateKey::Encode({credential.PrivateKeySeed, credential.PublicKeyBytes});
        QFile keyFile(keyPath);
        keyFile.open(QIODevice::WriteOnly);
        keyFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        keyFile.write(key.view().data(), key.size());
    }
    const QString sshCommand =
        QStringLiteral("ssh -F /dev/null -i '%1' -p %2 -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null "
                       "-o LogLevel=ERROR %3@127.0.0.1 cat '%4' | cat > /dev/null")
            .arg(keyPath)
            .arg(sshd->Port())
            .arg(QString::fromLatin1(Tests::SshdFixture::User), text);
    const ToolRun openssh = RunTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), sshCommand});
    if (!openssh.Ok) {
        std::fprintf(stderr, "ssh failed: %s\n", openssh.Errors.constData());
        return 1;
    }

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
    qint64 drawn = 0;
    QObject::connect(page.Bridge(), &App::Pages::ConsoleBridgeObject::messageFromClient, [&](const QString& message) {
        const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
        if (object.value("t").toString() == "ack") {
            drawn += object.value("n").toInteger();
        }
    });
    Tests::Pump(1500); // the prompt
    const qint64 before = drawn;
    ResetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    page.Bridge()->postMessage(QStringLiteral(R"({"t":"data","d":"cat '%1'\r"})").arg(text));
    const bool done = Tests::PumpUntil([&] { return drawn - before >= expected; }, 600000);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (!done) {
        std::fprintf(stderr, "only %lld of %lld bytes were drawn\n", static_cast<long long>(drawn - before),
                     static_cast<long long>(expected));
        return 1;
    }
    const double mb = static_cast<double>(textBytes) / 1e6;
    std::printf("cat of %.0f MB of base64 text through a terminal, one run each\n", mb);
    PrintRow("Tollgard SSH console (xterm.js)", mb, seconds, PeakMemoryMiB());
    std::printf("%-34s %34s peak RSS %7.1f MiB\n", "  plus the web renderer process", "", HelperPeakMiB());
    PrintRow("OpenSSH ssh into a pipe", mb, openssh.Seconds, openssh.PeakMiB);
    std::printf("throughput ratio Tollgard / OpenSSH: %.2f   (target >= 0.50)\n", openssh.Seconds / seconds);
    return 0;
}
