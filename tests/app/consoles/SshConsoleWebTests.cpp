#include "app/pages/consoles/SshConsoleViewModel.h"
#include "app/platform/Preferences.h"
#include "core/async/WaitFor.h"
#include "tests/app/consoles/ConsoleTestClient.h"
#include "tests/app/consoles/WebConsole.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SshTestBed.h"

#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::SshConsoleViewModel;

// The terminal client in Chromium against the loopback sshd: size, resize,
// UTF-8 split across frames, and typed text reaching the shell.
TEST(SshConsoleWebTest, TerminalClientTalksToTheShell)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);
    Tests::SshTestBed ssh;
    QTemporaryDir folder;
    App::Platform::Preferences preferences(folder.filePath(QStringLiteral("prefs.ini")));
    SshConsoleViewModel page(ssh.PasswordEndpoint(*sshd), ssh.Connector, preferences);
    Tests::WebConsole console(page);
    ASSERT_TRUE(console.View);
    ASSERT_TRUE(Tests::PumpUntil([&] { return console.Run(QStringLiteral("!!window.term")).toBool(); }, 20000));
    // Without a GPU, as here, the client falls back from WebGL to drawing
    // with elements: that path is the one everything below goes through.
    EXPECT_EQ(console.Run(QStringLiteral("window.terminalRenderer")).toString(), QStringLiteral("dom"));

    Core::Async::WaitFor(page.ConnectAsync());
    ASSERT_TRUE(page.HasSession()) << page.StatusText().toStdString();

    console.Run(QStringLiteral("term.resize(80, 24); 0"));
    console.Run(QStringLiteral("term.input('stty size\\r', true); 0"));
    EXPECT_TRUE(console.WaitForScreen(QStringLiteral("24 80")));
    console.Run(QStringLiteral("term.resize(100, 30); 0"));
    console.Run(QStringLiteral("term.input('stty size\\r', true); 0"));
    EXPECT_TRUE(console.WaitForScreen(QStringLiteral("30 100")));
    console.Run(
        QStringLiteral("term.input(\"printf 'h\\\\303'; sleep 0.3; printf '\\\\251llo-%s\\\\n' ok\\r\", true); 0"));
    EXPECT_TRUE(console.WaitForScreen(QStringLiteral("h\u00e9llo-ok"))) << console.Screen().toStdString();

    // Zoom goes to the client, which reports the size it now uses.
    page.zoomIn();
    EXPECT_TRUE(Tests::PumpUntil([&] { return preferences.GetInt32(QStringLiteral("TerminalFontSize"), 0) == 15; }));

    // A flood through the whole path (joined frames, their channel messages
    // handed whole to the decoding worker, acknowledgements) arrives
    // complete and in order, and the page's thread parses no frame's
    // envelope on the way (a large parse there is one the hand-off missed).
    console.Run(QStringLiteral("window.largeParses = 0; const parse = JSON.parse; JSON.parse = function (text, ...rest)"
                               " { if (typeof text === 'string' && text.length > 4096) window.largeParses++;"
                               " return parse.call(this, text, ...rest); }; 0"));
    console.Run(QStringLiteral("term.input('seq 1 100000; echo seq-$((40+2))\\r', true); 0"));
    ASSERT_TRUE(console.WaitForScreen(QStringLiteral("\nseq-42"), 60000));
    EXPECT_EQ(console.Run(QStringLiteral("window.largeParses")).toInt(), 0);
    const QStringList lines = console.Screen().split(QLatin1Char('\n'));
    const qsizetype done = lines.indexOf(QStringLiteral("seq-42"));
    // The scrollback keeps xterm.js's default of 1,000 lines.
    ASSERT_GT(done, 900);
    for (int back = 1; back <= 900; ++back) {
        ASSERT_EQ(lines.at(done - back), QString::number(100001 - back)) << back;
    }

    // A flood that never ends keeps the page behind, and the session's
    // reading pauses and resumes at its marks; typing still reaches the
    // shell meanwhile: the interrupt stops it, what was held drains, and the
    // shell answers.
    qint64 parsed = 0;
    QObject::connect(page.Bridge(), &App::Pages::ConsoleBridgeObject::messageFromClient, [&](const QString& message) {
        const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
        if (object.value(QStringLiteral("t")).toString() == QStringLiteral("ack")) {
            parsed += object.value(QStringLiteral("n")).toInteger();
        }
    });
    console.Run(QStringLiteral("term.input('yes flood\\r', true); 0"));
    // Several times the high mark parsed: reading paused and resumed on the way.
    ASSERT_TRUE(Tests::PumpUntil([&] { return parsed > 3 * SshConsoleViewModel::HighWatermark; }, 120000))
        << parsed << " bytes parsed";
    console.Run(QStringLiteral("term.input('\\x03', true); 0"));
    ASSERT_TRUE(console.WaitForScreen(QStringLiteral("^C"), 120000)) << console.Screen().toStdString();
    console.Run(QStringLiteral("term.input('echo typed-$((6*7))\\r', true); 0"));
    EXPECT_TRUE(console.WaitForScreen(QStringLiteral("\ntyped-42"), 60000)) << console.Screen().toStdString();
}
