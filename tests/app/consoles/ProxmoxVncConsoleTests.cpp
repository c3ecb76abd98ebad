#include "app/pages/consoles/ProxmoxVncConsoleViewModel.h"
#include "tests/app/consoles/ConsoleTestClient.h"
#include "tests/app/consoles/WebConsole.h"
#include "tests/core/proxmox/ProxmoxServerFixture.h"
#include "tests/support/PeerRequirement.h"
#include "tests/support/ProxmoxConsolePeers.h"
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

    QStringList Starts(const ConsoleTestClient& client) const { return client.Messages.filter(QStringLiteral("\"start\"")); }

    Core::Endpoints::EndpointConfig Node;
};

} // namespace

// Start goes out once, after both Ready and the connect, in either order;
// after leaving and coming back it waits for a new Ready.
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
    navigator.Pop();
    ASSERT_TRUE(Tests::PumpUntil([&] { return page->HasSession(); }));
    Tests::Pump(100);
    EXPECT_EQ(Starts(client).size(), 1);
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    EXPECT_EQ(Starts(client).size(), 2);
    EXPECT_EQ(Server->Consoles().size(), 2);
}

// Bytes both ways, the client's Close and Status, and the server's end.
TEST_F(ProxmoxVncPageTest, RelaysBytesAndHandlesClientMessages)
{
    auto page = Page();
    ConsoleTestClient client(*page);
    Core::Async::WaitFor(page->ConnectAsync());
    ASSERT_TRUE(page->HasSession());
    const auto console = Server->Consoles().value(0);
    ASSERT_TRUE(console);
    EXPECT_EQ(console->Target(),
              "/api2/json/nodes/pve1/qemu/100/vncwebsocket?port=5900&vncticket=PVEVNC%3A6553F100%3A%3Ac2lnbmF0dXJl");

    console->SendBinary(QByteArray("RFB 003.008\n"));
    EXPECT_TRUE(client.WaitForOutput("RFB 003.008\n"));
    for (const char* message : {R"({"t":"data","d":"AAEC/w=="})", R"({"t":"data","d":"!!"})", R"({"t":"data","d":null})",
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
        {R"({"t":"status","d":"error","m":"Authentication failed"})", "Authentication failed",
         Tone::Danger},
        {R"({"t":"status","d":"closed"})", "The session was closed.", Tone::Neutral},
        {R"({"t":"status","d":"error","m":null})", "The connection failed.", Tone::Danger},
        {R"({"t":"status","d":"other","m":"x"})", "The connection failed.", Tone::Danger},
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
    Stores.SetCertificatePin(Node.Id, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    auto page = Page();
    ConsoleTestClient client(*page);
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    Core::Async::WaitFor(page->ConnectAsync());
    EXPECT_FALSE(page->HasSession());
    EXPECT_EQ(page->StatusTone(), Tone::Warning);
    EXPECT_TRUE(Starts(client).isEmpty());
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
