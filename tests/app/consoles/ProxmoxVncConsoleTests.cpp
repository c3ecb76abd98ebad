#include "app/localization/AppStrings.h"
#include "app/pages/consoles/ProxmoxVncConsoleViewModel.h"
#include "tests/app/consoles/ConsoleTestClient.h"
#include "tests/app/consoles/WebConsole.h"
#include "tests/core/proxmox/ProxmoxServerFixture.h"
#include "tests/support/PeerRequirement.h"
#include "tests/support/ProxmoxConsolePeers.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/VncServerFixture.h"

using namespace Tollgard;
using App::Theme::Tone;
using App::Pages::ConsoleViewModel;
using App::Pages::ProxmoxVncConsoleViewModel;
using Tests::ConsoleTestClient;
using Console = Tests::FakeProxmoxServer::Console;

namespace {

constexpr const char* VncTicket = "PVEVNC:6553F100::c2lnbmF0dXJl";
const QString StartMessage = QStringLiteral(R"({"t":"start","d":"PVEVNC:6553F100::c2lnbmF0dXJl"})");

class ProxmoxVncPageTest : public Core::Proxmox::Testing::ProxmoxServerTest {
protected:
    void SetUp() override
    {
        Start(Tests::FakeProxmoxServer::Kind::Pve);
        Node = Endpoint(Core::Endpoints::EndpointType::ProxmoxVe, Core::Endpoints::AuthMethod::Identity);
        Server->SetRoute("POST", "/api2/json/nodes/pve1/qemu/100/vncproxy",
                         Tests::FakeProxmoxServer::Reply{200, Core::Proxmox::Testing::Fixture("pve-vncproxy.json")});
        Server->AllowConsoleTicket(QString::fromLatin1(VncTicket));
        Server->SetConsoleScript([](Console&, const QByteArray&, bool) {});
    }

    std::unique_ptr<ProxmoxVncConsoleViewModel> Page()
    {
        return std::make_unique<ProxmoxVncConsoleViewModel>(Node, 100, QStringLiteral("vm100"), Pve(), Trust);
    }

    QStringList Starts(const ConsoleTestClient& client) const
    {
        return client.Messages.filter(QStringLiteral("\"start\""));
    }

    Core::Endpoints::EndpointConfig Node;
};

} // namespace

// Start goes out once, after both Ready and the connect, in either order;
// coming back after leaving, the page tells the client to start again and
// waits for its new Ready, dropping what the client sends before it.
TEST_F(ProxmoxVncPageTest, StartWaitsForReadyAndConnectInEitherOrder)
{
    auto navigator = Tests::MakeNavigator();
    navigator.SetWindowShown(true);
    auto* page = static_cast<ProxmoxVncConsoleViewModel*>(navigator.Push(Page()));
    ConsoleTestClient client(*page);

    // Ready first, connect second.
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    ASSERT_TRUE(Tests::PumpUntil([&] { return page->HasSession(); })) << page->StatusText().toStdString();
    EXPECT_EQ(Starts(client), QStringList{StartMessage});
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    EXPECT_EQ(Starts(client).size(), 1);

    // Away and back: connected first, Start only on the new Ready.
    navigator.Push(std::make_unique<Tests::EmptyRootPage>());
    EXPECT_FALSE(page->HasSession());
    EXPECT_FALSE(client.Messages.contains(R"({"t":"restart"})"));
    navigator.Pop();
    EXPECT_EQ(client.Messages.last(), R"({"t":"restart"})");
    ASSERT_TRUE(Tests::PumpUntil([&] { return page->HasSession(); }));
    Tests::Pump(100);
    EXPECT_EQ(Starts(client).size(), 1);
    // The client's run from before: its bytes and its close change nothing.
    client.Send(QStringLiteral(R"({"t":"data","d":"AQ=="})"));
    client.Send(QStringLiteral(R"({"t":"close"})"));
    EXPECT_TRUE(page->HasSession());
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    EXPECT_EQ(Starts(client).size(), 2);
    client.Send(QStringLiteral(R"({"t":"data","d":"Ag=="})"));
    ASSERT_EQ(Server->Consoles().size(), 2);
    const auto console = Server->Consoles()[1];
    ASSERT_TRUE(Tests::PumpUntil([&] { return !console->Messages.isEmpty(); }));
    EXPECT_EQ(console->Messages, QList<QByteArray>{"\x02"});
}

// Bytes both ways, the client's Close and Status, and the server's end.
TEST_F(ProxmoxVncPageTest, RelaysBytesAndHandlesClientMessages)
{
    auto page = Page();
    ConsoleTestClient client(*page);
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    Core::Async::WaitFor(page->ConnectAsync());
    ASSERT_TRUE(page->HasSession());
    const auto console = Server->Consoles().value(0);
    ASSERT_TRUE(console);
    EXPECT_EQ(console->Target(),
              "/api2/json/nodes/pve1/qemu/100/vncwebsocket?port=5900&vncticket=PVEVNC%3A6553F100%3A%3Ac2lnbmF0dXJl");

    console->SendBinary(QByteArray("RFB 003.008\n"));
    EXPECT_TRUE(client.WaitForOutput("RFB 003.008\n"));
    for (const char* message :
         {R"({"t":"data","d":"AAEC/w=="})", R"({"t":"data","d":"!!"})", R"({"t":"data","d":null})",
          R"({"t":"data","d":"AQ"})", "garbage", R"({"t":"data","d":"Aw=="})"}) {
        client.Send(QString::fromLatin1(message));
    }
    ASSERT_TRUE(Tests::PumpUntil([&] { return console->Messages.size() == 3; }));
    EXPECT_EQ(console->Messages, (QList<QByteArray>{QByteArray("\x00\x01\x02\xff", 4), QByteArray(), "\x03"}));

    struct Case {
        const char* status;
        const char* text;
        Tone color;
    };
    const Case cases[] = {
        {R"({"t":"status","d":"error","m":"Authentication failed"})",
         "The console connection failed. Something went wrong. Details: Authentication failed", Tone::Danger},
        {R"({"t":"status","d":"closed"})", "The session was closed.", Tone::Neutral},
        {R"({"t":"status","d":"error","m":null})", "The console connection failed. Something went wrong.",
         Tone::Danger},
        {R"({"t":"status","d":"other","m":"x"})", "The console connection failed. Something went wrong.", Tone::Danger},
    };
    for (const auto& c : cases) {
        client.Send(QString::fromLatin1(c.status));
        EXPECT_EQ(page->StatusText(), QString::fromLatin1(c.text)) << c.status;
        EXPECT_EQ(page->StatusTone(), c.color) << c.status;
    }

    // The server ends the console: closed text, and the client is told.
    console->SendClose();
    ASSERT_TRUE(Tests::PumpUntil([&] { return client.Messages.contains(R"({"t":"closed"})"); }));
    EXPECT_EQ(page->StatusText(), "The session was closed.");
    EXPECT_TRUE(page->HasSession());
    // The client closes: the session goes, later data is dropped.
    client.Send(QStringLiteral(R"({"t":"close"})"));
    EXPECT_FALSE(page->HasSession());

    page->sendCtrlAltDel();
    page->rightClick();
    EXPECT_EQ(client.Messages.mid(client.Messages.size() - 2), (QStringList{R"({"t":"cad"})", R"({"t":"rclick"})"}));
}

TEST_F(ProxmoxVncPageTest, FailuresLeaveNoSession)
{
    Stores.SetCertificatePin(Node.Id,
                             QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    auto page = Page();
    ConsoleTestClient client(*page);
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    Core::Async::WaitFor(page->ConnectAsync());
    EXPECT_FALSE(page->HasSession());
    EXPECT_EQ(page->StatusTone(), Tone::Warning);
    EXPECT_TRUE(Starts(client).isEmpty());
    EXPECT_TRUE(Server->Consoles().isEmpty());
}

// In German, a node that refuses the console or answers without a ticket:
// the kind's sentence, then why in German, with the server's own words as
// they came; no English sentence and no bare status code.
TEST_F(ProxmoxVncPageTest, RefusedOrIncompleteTicketsReadInGerman)
{
    struct German {
        German() { App::Localization::AppStrings::Apply(QStringLiteral("de")); }
        ~German() { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); }
    } german;
    struct Case {
        Tests::FakeProxmoxServer::Reply reply;
        QString text;
    };
    const QString prefix = QStringLiteral("Die Konsolenverbindung ist fehlgeschlagen. ");
    const Case cases[] = {
        {{500, "VM 100 not running"},
         prefix + QStringLiteral("Der Host hat einen Fehler gemeldet. Einzelheiten: Der Server antwortete mit 500: VM "
                                 "100 not running")},
        {{200, R"({"data":{"port":"5900","ticket":""}})"},
         prefix + QStringLiteral("Die Antwort ließ sich nicht verstehen. Einzelheiten: Der Server schickte kein "
                                 "Konsolenticket.")},
    };
    for (const Case& c : cases) {
        Server->SetRoute("POST", "/api2/json/nodes/pve1/qemu/100/vncproxy", c.reply);
        auto page = Page();
        Core::Async::WaitFor(page->ConnectAsync());
        EXPECT_FALSE(page->HasSession());
        EXPECT_EQ(page->StatusText(), c.text);
        EXPECT_EQ(page->StatusTone(), Tone::Danger);
    }
    EXPECT_TRUE(Server->Consoles().isEmpty());
}

// noVNC in Chromium through the page and the node's console WebSocket to a
// real VNC server that takes the ticket as its password: the RFB handshake
// completes and the framebuffer is drawn.
TEST_F(ProxmoxVncPageTest, NoVncDrawsTheConsoleOfARealVncServer)
{
    TOLLGARD_REQUIRE_AVAILABLE("TigerVNC", Tests::VncServerFixture::UnavailableReason());
    auto vnc = Tests::VncServerFixture::Start(QString::fromLatin1(VncTicket));
    ASSERT_TRUE(vnc);
    // The node relays the console WebSocket to the VM's VNC server.
    Tests::ConsoleTcpRelay relay(*Server, static_cast<quint16>(vnc->Port()));
    relay.Attach();

    auto page = Page();
    Tests::WebConsole web(*page);
    ASSERT_TRUE(web.View);
    Core::Async::WaitFor(page->ConnectAsync());
    ASSERT_TRUE(page->HasSession()) << page->StatusText().toStdString();
    EXPECT_TRUE(web.WaitForVncConnected())
        << web.Run(QStringLiteral("JSON.stringify({s: window.vncState, rfb: !!window.rfb,"
                                  " state: window.rfb && window.rfb._rfbConnectionState,"
                                  " init: window.rfb && window.rfb._rfbInitState})"))
               .toString()
               .toStdString()
        << " " << page->StatusText().toStdString() << " relayed " << relay.BytesRelayed;
    EXPECT_TRUE(Tests::PumpUntil([&] { return web.VncScreenDrawn(); }, 20000));
    EXPECT_EQ(web.Run(QStringLiteral("rfb._fbWidth")).toInt(), 640);
}

// noVNC in Chromium keeps its page loaded while the page is covered: shown
// again, the page tells it to start again, and it draws the new console,
// also when the page is covered and shown within one turn. Nothing of the
// run that ended reaches the status line.
TEST_F(ProxmoxVncPageTest, NoVncConnectsAgainWhenThePageShowsAgain)
{
    TOLLGARD_REQUIRE_AVAILABLE("TigerVNC", Tests::VncServerFixture::UnavailableReason());
    auto vnc = Tests::VncServerFixture::Start(QString::fromLatin1(VncTicket));
    ASSERT_TRUE(vnc);
    Tests::ConsoleTcpRelay relay(*Server, static_cast<quint16>(vnc->Port()));
    relay.Attach();

    auto navigator = Tests::MakeNavigator();
    navigator.SetWindowShown(true);
    auto* page = static_cast<ProxmoxVncConsoleViewModel*>(navigator.Push(Page()));
    Tests::WebConsole web(*page);
    ASSERT_TRUE(web.View);
    ASSERT_TRUE(web.WaitForVncConnected()) << page->StatusText().toStdString();

    qsizetype consoles = Server->Consoles().size();
    for (const int coveredFor : {300, 0}) {
        web.Run(QStringLiteral("window.vncState = 'covered'; 0"));
        navigator.Push(std::make_unique<Tests::EmptyRootPage>());
        Tests::Pump(coveredFor);
        navigator.Pop();
        EXPECT_TRUE(web.WaitForVncConnected()) << coveredFor << " " << page->StatusText().toStdString();
        EXPECT_EQ(Server->Consoles().size(), ++consoles);
        // The first run's screen went with it; this one is drawn anew.
        EXPECT_TRUE(Tests::PumpUntil([&] { return web.VncScreenDrawn(); }, 20000)) << coveredFor;
        Tests::Pump(300);
        EXPECT_TRUE(page->StatusText().isEmpty()) << page->StatusText().toStdString();
    }
}
