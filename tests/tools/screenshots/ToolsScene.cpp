// The tools tab's hub and the tool pages.
#include "tests/tools/screenshots/Scenes.h"

#include "tests/support/OpenSslServer.h"
#include "tests/support/TestPki.h"

#include <QTcpServer>
#include <QTcpSocket>

#include "app/pages/tools/CertificateToolViewModel.h"
#include "app/pages/tools/DeviceInfoToolViewModel.h"
#include "app/pages/tools/PingToolViewModel.h"
#include "app/pages/tools/PortCheckToolViewModel.h"
#include "app/pages/tools/PortScannerToolViewModel.h"
#include "app/pages/tools/QuickRdpViewModel.h"
#include "app/pages/tools/QuickSshViewModel.h"
#include "app/pages/tools/TracerouteToolViewModel.h"
#include "app/pages/tools/WakeOnLanToolViewModel.h"
#include "app/pages/tools/WhoisToolViewModel.h"
#include "core/diagnostics/WhoisService.h"
#include "tests/support/FakeWhoisServer.h"
#include "app/pages/tools/ToolsViewModel.h"

namespace Tollgard::Tests::Screenshots {
namespace {

using App::Pages::ToolPage;

// Opens a tool from the hub and returns its page.
template<typename Page>
Page* OpenTool(WindowHarness& app, ToolPage tool)
{
    app.Navigator().SetCurrentTab(1);
    auto* hub = qobject_cast<App::Pages::ToolsViewModel*>(app.Navigator().Root(1));
    const auto& tiles = App::Pages::ToolsViewModel::AllTiles();
    for (int i = 0; hub && i < tiles.size(); ++i) {
        if (tiles.at(i).Tool == tool) {
            hub->openTile(i);
        }
    }
    Settle();
    return qobject_cast<Page*>(app.Navigator().ShownPage());
}

class ToolsScene final : public Scene {
public:
    QList<Shot> Shots() override
    {
        return {
            {QStringLiteral("tools-certificate"),
             [this](auto& app) {
                 if (auto* page = OpenTool<App::Pages::CertificateToolViewModel>(app, ToolPage::Certificate)) {
                     page->setHost(QStringLiteral("127.0.0.1:%1").arg(TlsPort()));
                     page->inspect();
                     Wait(2500);
                 }
             }},
            {QStringLiteral("tools-whois"),
             [this](auto& app) {
                 // The public root server is not asked: one on loopback answers.
                 app.Navigator().SetCurrentTab(1);
                 auto* page = static_cast<App::Pages::WhoisToolViewModel*>(
                     app.Navigator().Push(std::make_unique<App::Pages::WhoisToolViewModel>(LocalWhois())));
                 page->setQuery(QStringLiteral("example.test"));
                 page->lookup();
                 Wait(1500);
             }},
            {QStringLiteral("tools-traceroute"),
             [](auto& app) {
                 if (auto* page = OpenTool<App::Pages::TracerouteToolViewModel>(app, ToolPage::Traceroute)) {
                     page->setHost(QStringLiteral("127.0.0.1"));
                     page->startStop();
                     Wait(1500);
                 }
             }},
            {QStringLiteral("tools-wake-on-lan"),
             [](auto& app) {
                 if (auto* page = OpenTool<App::Pages::WakeOnLanToolViewModel>(app, ToolPage::WakeOnLan)) {
                     page->setMacAddress(QStringLiteral("3c:7c:3f:1e:22:9a"));
                     page->setName(QStringLiteral("Media server"));
                     page->save();
                     Wait(500);
                 }
             }},
            {QStringLiteral("tools-port-check"),
             [this](auto& app) {
                 if (auto* page = OpenTool<App::Pages::PortCheckToolViewModel>(app, ToolPage::PortCheck)) {
                     page->setHost(QStringLiteral("127.0.0.1"));
                     page->setPort(QString::number(GreetingPort()));
                     page->check();
                     Wait(1500);
                 }
             }},
            {QStringLiteral("tools-port-scanner"),
             [this](auto& app) {
                 if (auto* page = OpenTool<App::Pages::PortScannerToolViewModel>(app, ToolPage::PortScanner)) {
                     const int port = GreetingPort();
                     page->setHost(QStringLiteral("127.0.0.1"));
                     page->setRangeMode(true);
                     page->setRange(QStringLiteral("%1-%2").arg(port - 20).arg(port + 20));
                     page->scan();
                     Wait(3500);
                 }
             }},
            {QStringLiteral("tools-quick-ssh"),
             [](auto& app) {
                 if (auto* page = OpenTool<App::Pages::QuickSshViewModel>(app, ToolPage::QuickSsh)) {
                     page->setHost(QStringLiteral("nas.lab.example"));
                     page->setPort(QStringLiteral("2222"));
                     page->setUsername(QStringLiteral("root"));
                     page->connectTerminal();
                     Wait(500);
                 }
             }},
            {QStringLiteral("tools-quick-rdp"),
             [](auto& app) {
                 if (auto* page = OpenTool<App::Pages::QuickRdpViewModel>(app, ToolPage::QuickRdp)) {
                     page->setHost(QStringLiteral("win-01.lab.example"));
                     page->setSizeIndex(1);
                     page->connectDesktop();
                     Wait(500);
                 }
             }},
            {QStringLiteral("tools-device-info"),
             [this](auto& app) {
                 // Interfaces of a typical machine rather than the build host's;
                 // the public address comes from the window's loopback provider.
                 app.Navigator().SetCurrentTab(1);
                 app.Navigator().Push(
                     std::make_unique<App::Pages::DeviceInfoToolViewModel>(m_interfaces, app.services->Geolocation));
                 Wait(1000);
             }},
            {QStringLiteral("tools"), [](auto& app) { app.Navigator().SetCurrentTab(1); }},
            {QStringLiteral("tools-ping"),
             [](auto& app) {
                 if (auto* page = OpenTool<App::Pages::PingToolViewModel>(app, ToolPage::Ping)) {
                     page->setHost(QStringLiteral("127.0.0.1"));
                     page->startStop();
                     Wait(3500);
                 }
             }},
        };
    }

private:
    // A server that greets like an SSH server, started on first use.
    int GreetingPort()
    {
        if (!m_greeter.isListening()) {
            m_greeter.listen(QHostAddress::LocalHost);
            QObject::connect(&m_greeter, &QTcpServer::newConnection, &m_greeter, [this] {
                while (auto* socket = m_greeter.nextPendingConnection()) {
                    socket->write("SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n");
                }
            });
        }
        return m_greeter.serverPort();
    }

    // A TLS server with a leaf, an intermediate and a root, started on first use.
    int TlsPort()
    {
        if (!m_tls) {
            const auto root = m_pki.Authority(QStringLiteral("Tollgard Lab Root"));
            const auto intermediate = m_pki.Intermediate(root, QStringLiteral("Tollgard Lab Issuing CA"));
            const auto leaf = m_pki.Leaf(intermediate, {QStringLiteral("nas.lab.example")});
            m_tls = std::make_unique<OpenSslServer>(OpenSslServer::Options{leaf, {intermediate, root}});
        }
        return m_tls->Port();
    }

    Core::Diagnostics::WhoisService& LocalWhois()
    {
        if (!m_whoisServer) {
            m_whoisServer = std::make_unique<FakeWhoisServer>(
                QHostAddress::LocalHost, 0,
                "% This is a whois server on loopback.\r\n\r\ndomain:       EXAMPLE.TEST\r\n"
                "organisation: Example Registry Services\r\ncreated:      1995-08-14\r\n"
                "source:       IANA\r\n\r\nstatus:       ACTIVE\r\nremarks:      Registration information: "
                "https://www.example.test/\r\n");
            m_whois = std::make_unique<Core::Diagnostics::WhoisService>(
                Core::Diagnostics::WhoisService::Settings{QStringLiteral("127.0.0.1"), m_whoisServer->Port()});
        }
        return *m_whois;
    }

    // Two interfaces: a wired one with every line, a wireless one without a
    // gateway.
    class SampleInterfaces final : public Core::Diagnostics::IDeviceNetworkInfoService {
    public:
        QCoro::Task<QList<Core::Diagnostics::LocalNetworkInterfaceInfo>> GetLocalInterfacesAsync() const override
        {
            co_return QList<Core::Diagnostics::LocalNetworkInterfaceInfo>{
                {QStringLiteral("enp3s0"),
                 QStringLiteral("Wired"),
                 QStringLiteral("192.168.10.24"),
                 24,
                 QStringLiteral("255.255.255.0"),
                 QStringLiteral("192.168.10.1"),
                 {QStringLiteral("192.168.10.1"), QStringLiteral("9.9.9.9")}},
                {QStringLiteral("wlp2s0"),
                 QStringLiteral("Wi-Fi"),
                 QStringLiteral("10.20.0.57"),
                 22,
                 QStringLiteral("255.255.252.0"),
                 std::nullopt,
                 {}},
            };
        }
    };

    SampleInterfaces m_interfaces;
    QTcpServer m_greeter;
    std::unique_ptr<FakeWhoisServer> m_whoisServer;
    std::unique_ptr<Core::Diagnostics::WhoisService> m_whois;
    TestPki m_pki;
    std::unique_ptr<OpenSslServer> m_tls;
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("tools", Tollgard::Tests::Screenshots::ToolsScene)
