#include "app/pages/consoles/ProxmoxLxcConsoleViewModel.h"
#include "app/platform/Preferences.h"
#include "tests/app/consoles/WebConsole.h"
#include "tests/core/proxmox/ProxmoxServerFixture.h"
#include "tests/support/PeerRequirement.h"
#include "tests/support/ProxmoxConsolePeers.h"

#include <QTemporaryDir>

#include <csignal>

using namespace Tollgard;
using App::Pages::ProxmoxLxcConsoleViewModel;

namespace {

constexpr const char* TermTicket = "PVEVNC:6553F200::dGVybXByb3h5";

class ProxmoxConsoleWebTest : public Core::Proxmox::Testing::ProxmoxServerTest {
protected:
    void SetUp() override
    {
        Start(Tests::FakeProxmoxServer::Kind::Pve);
        Node = Endpoint(Core::Endpoints::EndpointType::ProxmoxVe, Core::Endpoints::AuthMethod::Identity);
        Server->SetRoute("POST", "/api2/json/nodes/pve1/lxc/200/termproxy",
                         Tests::FakeProxmoxServer::Reply{200, Core::Proxmox::Testing::Fixture("pve-termproxy.json")});
        Server->AllowConsoleTicket(QString::fromLatin1(TermTicket));
    }

    Core::Endpoints::EndpointConfig Node;
    QTemporaryDir Folder;
    App::Platform::Preferences Preferences{Folder.filePath(QStringLiteral("prefs.ini"))};
};

} // namespace

// The terminal client in Chromium through the container page and the node's
// terminal proxy to a real shell: the size the client reports, a resize, and
// UTF-8 that the shell writes in two pieces and types in one.
TEST_F(ProxmoxConsoleWebTest, TerminalClientTalksToTheContainerShell)
{
    TOLLGARD_REQUIRE_PEER(Tests::PtyShell);
    Tests::TermProxyShell proxy(*Server, QStringLiteral("root@pam"), QString::fromLatin1(TermTicket),
                                {80, 24, QStringLiteral("root@ct200:~# ")});
    proxy.Attach();
    auto page = std::make_unique<ProxmoxLxcConsoleViewModel>(Node, 200, QStringLiteral("ct200"), Pve(), Trust,
                                                             Preferences);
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
        console.Run(QStringLiteral("term.input(\"printf 'h\\\\303'; sleep 0.3; printf '\\\\251llo-%s\\\\n' ok\\r\", true); 0"));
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
