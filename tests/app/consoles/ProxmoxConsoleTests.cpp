#include "app/pages/consoles/ProxmoxLxcConsoleViewModel.h"
#include "app/platform/Preferences.h"
#include "tests/app/consoles/ConsoleTestClient.h"
#include "tests/app/consoles/WebConsole.h"
#include "tests/core/proxmox/ProxmoxServerFixture.h"
#include "tests/support/PeerRequirement.h"
#include "tests/support/ProxmoxConsolePeers.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>

#include <csignal>

using namespace Tollgard;
using App::Theme::Tone;
using App::Pages::ConsoleViewModel;
using App::Pages::ProxmoxLxcConsoleViewModel;
using Core::Proxmox::Testing::ProxmoxServerTest;
using Tests::ConsoleTestClient;
using Console = Tests::FakeProxmoxServer::Console;

namespace {

constexpr const char* TermTicket = "PVEVNC:6553F200::dGVybXByb3h5";

class ProxmoxConsolePageTest : public ProxmoxServerTest {
protected:
    void SetUp() override
    {
        Start(Tests::FakeProxmoxServer::Kind::Pve);
        Node = Endpoint(Core::Endpoints::EndpointType::ProxmoxVe, Core::Endpoints::AuthMethod::Identity);
        Server->SetRoute("POST", "/api2/json/nodes/pve1/lxc/200/termproxy",
                         Tests::FakeProxmoxServer::Reply{200, Core::Proxmox::Testing::Fixture("pve-termproxy.json")});
        Server->AllowConsoleTicket(QString::fromLatin1(TermTicket));
    }

    std::unique_ptr<ProxmoxLxcConsoleViewModel> Page(const QString& title = QStringLiteral("ct200"))
    {
        return std::make_unique<ProxmoxLxcConsoleViewModel>(Node, 200, title, Pve(), Trust, Preferences);
    }

    Core::Endpoints::EndpointConfig Node;
    QTemporaryDir Folder;
    App::Platform::Preferences Preferences{Folder.filePath(QStringLiteral("prefs.ini"))};
};

// A terminal proxy that accepts the login, then echoes typed input back as
// output and reports size changes in the output too.
void EchoingTerminal(Console& console, const QByteArray& message, bool opened)
{
    if (opened) {
        return;
    }
    if (console.Messages.size() == 1) {
        console.SendText("OK");
        console.SendBinary("welcome\r\n");
        return;
    }
    const QList<QByteArray> parts = message.split(':');
    if (parts.value(0) == "0") {
        console.SendBinary(message.mid(parts[0].size() + parts[1].size() + 2));
    } else if (parts.value(0) == "1") {
        console.SendBinary("size " + parts.value(1) + "x" + parts.value(2) + "\r\n");
    }
}

} // namespace

// Ticket, pin and WebSocket: output reaches the client, typed text and size
// reach the terminal proxy in its framing, and the end shows the closed text.
TEST_F(ProxmoxConsolePageTest, ContainerTerminalRelaysBothWays)
{
    Server->SetConsoleScript(EchoingTerminal);
    auto page = Page(QString());
    EXPECT_EQ(page->Title(), QString());
    ConsoleTestClient client(*page);

    client.Type(QStringLiteral("early"));
    Core::Async::WaitFor(page->ConnectAsync());
    ASSERT_TRUE(page->HasSession()) << page->StatusText().toStdString();
    EXPECT_FALSE(!page->StatusText().isEmpty());
    EXPECT_TRUE(client.WaitForOutput("welcome\r\n"));

    ASSERT_EQ(Server->Consoles().size(), 1);
    const auto console = Server->Consoles()[0];
    EXPECT_TRUE(console->Target().startsWith("/api2/json/nodes/pve1/lxc/200/vncwebsocket?port=5901&vncticket="
                                             "PVEVNC%3A6553F200%3A%3AdGVybXByb3h5"));
    client.Type(QStringLiteral("h\u00e9llo"));
    client.Send(QStringLiteral(R"({"t":"resize","c":100,"r":30})"));
    EXPECT_TRUE(client.WaitForOutput("h\xc3\xa9llo"));
    EXPECT_TRUE(client.WaitForOutput("size 100x30"));
    EXPECT_FALSE(client.Output.contains("early"));
    EXPECT_EQ(console->Messages.value(1), QByteArray("0:6:h\xc3\xa9llo"));

    console->SendClose();
    ASSERT_TRUE(Tests::PumpUntil([&] { return !page->StatusText().isEmpty(); }));
    EXPECT_EQ(page->StatusText(), "The session was closed.");
    EXPECT_EQ(page->StatusTone(), Tone::Neutral);
    EXPECT_TRUE(page->HasSession());
}

// Failures before any session: each shows its text in its colour and leaves
// the page without a session; font sizes are still kept.
TEST_F(ProxmoxConsolePageTest, TicketAndCertificateFailures)
{
    Server->SetConsoleScript(EchoingTerminal);
    {
        // The node's certificate is not the pinned one.
        Stores.SetCertificatePin(Node.Id,
                                 QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
        auto page = Page();
        ConsoleTestClient client(*page);
        Core::Async::WaitFor(page->ConnectAsync());
        EXPECT_FALSE(page->HasSession());
        EXPECT_EQ(page->StatusTone(), Tone::Warning);
        EXPECT_TRUE(Server->Consoles().isEmpty());
        client.Send(QStringLiteral(R"({"t":"font","s":40})"));
        client.Send(QStringLiteral(R"({"t":"term-ready"})"));
        EXPECT_EQ(client.Messages.value(0), R"({"t":"f","s":32})");
    }
    {
        // A demonstration endpoint is never contacted.
        Node.IsDemo = true;
        const int requests = static_cast<int>(Server->Requests().size());
        auto page = Page();
        Core::Async::WaitFor(page->ConnectAsync());
        EXPECT_FALSE(page->HasSession());
        EXPECT_EQ(page->StatusTone(), Tone::Danger);
        EXPECT_FALSE(page->StatusText().isEmpty());
        EXPECT_EQ(Server->Requests().size(), requests);
    }
}

// The node's terminal proxy in front of a real shell on a pseudo-terminal:
// the login line and the framing as the proxy reads them from the stream,
// the size reaching the terminal, typed UTF-8 counted in bytes, and the
// shell's exit closing the console. Leaving a page kills its shell.
TEST_F(ProxmoxConsolePageTest, ContainerTerminalDrivesARealShell)
{
    TOLLGARD_REQUIRE_PEER(Tests::PtyShell);
    Tests::TermProxyShell proxy(*Server, QStringLiteral("root@pam"), QString::fromLatin1(TermTicket));
    proxy.Attach();
    auto page = Page();
    ConsoleTestClient client(*page);
    Core::Async::WaitFor(page->ConnectAsync());
    ASSERT_TRUE(page->HasSession()) << page->StatusText().toStdString();
    ASSERT_EQ(proxy.ShellPids.size(), 1);

    client.Send(QStringLiteral(R"({"t":"resize","c":100,"r":30})"));
    client.Type(QStringLiteral("stty size\r"));
    EXPECT_TRUE(client.WaitForOutput("30 100")) << client.Output.toStdString();
    client.Type(QStringLiteral("echo caf\u00e9-$((6*7))\r"));
    EXPECT_TRUE(client.WaitForOutput("caf\xc3\xa9-42")) << client.Output.toStdString();
    EXPECT_EQ(proxy.Resizes, QList<QSize>{QSize(100, 30)});
    EXPECT_TRUE(proxy.Problems.isEmpty()) << proxy.Problems.join(u'\n').toStdString();

    client.Type(QStringLiteral("exit\r"));
    ASSERT_TRUE(Tests::PumpUntil([&] { return !page->StatusText().isEmpty(); }));
    EXPECT_EQ(page->StatusText(), "The session was closed.");
    EXPECT_TRUE(Tests::PumpUntil([&] { return proxy.RunningShells() == 0; }));

    // A page that goes away while its shell runs.
    auto second = Page();
    Core::Async::WaitFor(second->ConnectAsync());
    ASSERT_TRUE(second->HasSession()) << second->StatusText().toStdString();
    ASSERT_EQ(proxy.ShellPids.size(), 2);
    second.reset();
    EXPECT_TRUE(Tests::PumpUntil([&] { return ::kill(static_cast<pid_t>(proxy.ShellPids[1]), 0) != 0; }));
    EXPECT_TRUE(Tests::PumpUntil([&] { return ::kill(static_cast<pid_t>(proxy.ShellPids[0]), 0) != 0; }));
}

// A client that falls behind a flood: the page holds its output to a few
// frames in flight, and reading from the node's terminal socket pauses near
// the high mark instead of the output piling up in the page; Ctrl+C typed
// meanwhile still reaches the shell, and once the client catches up the rest
// arrives unchanged, up to the prompt.
TEST_F(ProxmoxConsolePageTest, FloodPausesWhileTheClientIsBehind)
{
    TOLLGARD_REQUIRE_PEER(Tests::PtyShell);
    Tests::TermProxyShell proxy(*Server, QStringLiteral("root@pam"), QString::fromLatin1(TermTicket),
                                {80, 24, QStringLiteral("ct# ")});
    proxy.Attach();
    auto page = Page();
    ConsoleTestClient client(*page, /*acknowledge=*/false);
    Core::Async::WaitFor(page->ConnectAsync());
    ASSERT_TRUE(page->HasSession()) << page->StatusText().toStdString();
    ASSERT_TRUE(client.WaitForOutput("ct# "));
    client.AcknowledgeAll();
    const int framesBefore = client.Frames;
    const qsizetype acknowledged = client.Output.size();

    client.Type(QStringLiteral("yes\r"));
    // Everything from here on stays unacknowledged, so reading has paused
    // once the page has met the high mark (held plus shown).
    ASSERT_TRUE(Tests::PumpUntil(
        [&] {
            return page->PendingOutputBytes() + client.Output.size() - acknowledged >=
                   ProxmoxLxcConsoleViewModel::HighWatermark;
        },
        30000))
        << page->PendingOutputBytes() << " held, " << client.Output.size() - acknowledged << " shown";
    qsizetype held = 0;
    qsizetype shown = 0;
    ASSERT_TRUE(Tests::WaitUntilOutputStops(*page, client, held, shown));
    EXPECT_LE(client.Frames - framesBefore, ProxmoxLxcConsoleViewModel::MaxFramesInFlight);
    // One read of the connection can overshoot the mark by a socket buffer, no more.
    EXPECT_LT(held + shown, ProxmoxLxcConsoleViewModel::HighWatermark + 1024 * 1024);

    client.Type(QStringLiteral("\x03"));
    client.Acknowledge = true;
    client.AcknowledgeAll();
    ASSERT_TRUE(Tests::PumpUntil([&] { return client.Output.endsWith("ct# "); }, 60000))
        << "waited a minute for the prompt after Ctrl+C: " << client.Output.right(200).toStdString();
    const qsizetype start = client.Output.indexOf("y\r\n");
    const qsizetype end = client.Output.lastIndexOf("y\r\n");
    ASSERT_GE(start, 0);
    const QByteArray flood = client.Output.mid(start, end + 3 - start);
    // How much `yes` writes before Ctrl+C stops it depends on the machine's
    // load; what was held at the pause and more must have come through.
    EXPECT_GT(flood.size(), held + shown);
    EXPECT_EQ(flood.count("y\r\n"), flood.size() / 3);
    EXPECT_TRUE(proxy.Problems.isEmpty()) << proxy.Problems.join(u'\n').toStdString();
}

// The node's connection ends while reading is paused: once the client
// catches up, the output before the end arrives whole, and then the end.
TEST_F(ProxmoxConsolePageTest, AnEndWhileReadingIsPausedComesAfterTheOutput)
{
    Server->SetConsoleScript([](Console& console, const QByteArray&, bool opened) {
        if (!opened && console.Messages.size() == 1) {
            console.SendText("OK");
        }
    });
    auto page = Page();
    ConsoleTestClient client(*page, /*acknowledge=*/false);
    Core::Async::WaitFor(page->ConnectAsync());
    ASSERT_TRUE(page->HasSession()) << page->StatusText().toStdString();
    ASSERT_TRUE(
        Tests::PumpUntil([&] { return Server->Consoles().value(0) && Server->Consoles()[0]->Messages.size() == 1; }));
    const auto console = Server->Consoles()[0];

    const QByteArray chunk(16 * 1024, 'x');
    const qint64 chunks = ProxmoxLxcConsoleViewModel::HighWatermark / chunk.size();
    for (qint64 i = 0; i < chunks; ++i) {
        console->SendBinary(chunk);
    }
    ASSERT_TRUE(
        Tests::PumpUntil([&] { return page->PendingOutputBytes() + client.Output.size() >= chunks * chunk.size(); }));
    // Reading has paused: the tail and the end reach the connection, not the page.
    console->SendBinary("tail");
    console->Disconnect();
    Tests::Pump(500);
    EXPECT_EQ(page->PendingOutputBytes() + client.Output.size(), chunks * chunk.size());
    EXPECT_TRUE(page->StatusText().isEmpty()) << page->StatusText().toStdString();

    client.Acknowledge = true;
    client.AcknowledgeAll();
    ASSERT_TRUE(Tests::PumpUntil([&] { return !page->StatusText().isEmpty(); }));
    EXPECT_EQ(page->StatusText(), "The session was closed.");
    EXPECT_EQ(client.Output.size(), chunks * chunk.size() + 4);
    EXPECT_TRUE(client.Output.endsWith("xtail"));
}

// The terminal client in Chromium through the container page and the node's
// terminal proxy to a real shell: the size the client reports, a resize, and
// UTF-8 that the shell writes in two pieces and types in one.
TEST_F(ProxmoxConsolePageTest, TerminalClientTalksToTheContainerShell)
{
    TOLLGARD_REQUIRE_PEER(Tests::PtyShell);
    Tests::TermProxyShell proxy(*Server, QStringLiteral("root@pam"), QString::fromLatin1(TermTicket),
                                {80, 24, QStringLiteral("root@ct200:~# ")});
    proxy.Attach();
    auto page = Page();
    {
        Tests::WebConsole console(*page);
        ASSERT_TRUE(console.View);
        ASSERT_TRUE(Tests::PumpUntil([&] { return console.Run(QStringLiteral("!!window.term")).toBool(); }, 20000));
        Core::Async::WaitFor(page->ConnectAsync());
        ASSERT_TRUE(page->HasSession()) << page->StatusText().toStdString();
        EXPECT_TRUE(console.WaitForScreen(QStringLiteral("root@ct200:~#")));

        // The proxy gives the terminal its own size until the client says one.
        console.Run(QStringLiteral("term.resize(90, 28); 0"));
        console.Run(QStringLiteral("term.input('stty size\\r', true); 0"));
        EXPECT_TRUE(console.WaitForScreen(QStringLiteral("28 90"))) << console.Screen().toStdString();
        console.Run(QStringLiteral("term.resize(100, 30); 0"));
        console.Run(QStringLiteral("term.input('stty size\\r', true); 0"));
        EXPECT_TRUE(console.WaitForScreen(QStringLiteral("30 100"))) << console.Screen().toStdString();
        console.Run(
            QStringLiteral("term.input(\"printf 'h\\\\303'; sleep 0.3; printf '\\\\251llo-%s\\\\n' ok\\r\", true); 0"));
        EXPECT_TRUE(console.WaitForScreen(QStringLiteral("h\u00e9llo-ok"))) << console.Screen().toStdString();
        console.Run(QStringLiteral("term.input('echo \\u00fcber-$((6*7))\\r', true); 0"));
        EXPECT_TRUE(console.WaitForScreen(QStringLiteral("\u00fcber-42"))) << console.Screen().toStdString();
        EXPECT_TRUE(proxy.Problems.isEmpty()) << proxy.Problems.join(u'\n').toStdString();
    }
    // Leaving the page ends the console, and the proxy's shell with it.
    ASSERT_EQ(proxy.ShellPids.size(), 1);
    page.reset();
    EXPECT_TRUE(Tests::PumpUntil([&] { return ::kill(static_cast<pid_t>(proxy.ShellPids[0]), 0) != 0; }));
}
