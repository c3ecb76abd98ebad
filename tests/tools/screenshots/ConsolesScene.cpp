// The console pages, each connected to a real peer that can run here: the
// SSH terminal to a loopback sshd, the Proxmox consoles through the fake node
// to a shell and a TigerVNC server, the ESXi console through the fake host,
// and the RDP console to FreeRDP's shadow server. A shot whose peer cannot
// run shows the page as it is without it.
#include "tests/tools/screenshots/Scenes.h"

#include "app/pages/consoles/EsxiConsoleViewModel.h"
#include "app/pages/consoles/ProxmoxLxcConsoleViewModel.h"
#include "app/pages/consoles/ProxmoxVncConsoleViewModel.h"
#include "app/pages/consoles/RdpConsoleViewModel.h"
#include "app/pages/consoles/SshConsoleViewModel.h"
#include "app/shell/ConsolePages.h"
#include "core/async/WaitFor.h"
#include "core/esxi/EsxiConsoleTicketService.h"
#include "core/tls/CertificateFingerprint.h"
#include "tests/core/proxmox/ProxmoxTestSupport.h"
#include "tests/support/FakeProxmoxServer.h"
#include "tests/support/FakeVim25Server.h"
#include "tests/support/FakeWebMksServer.h"
#include "tests/support/FreeRdpShadowServer.h"
#include "tests/support/ProxmoxConsolePeers.h"
#include "tests/support/QuickTestSupport.h"
#include "tests/support/SshTestBed.h"
#include "tests/support/TestPki.h"
#include "tests/support/VncServerFixture.h"

#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <optional>

namespace Tollgard::Tests::Screenshots {
namespace {

using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

// The Proxmox VE node behind the container terminal and the VM console:
// the fake node with a terminal proxy in front of a shell for container 200
// and a relay to a TigerVNC server for VM 100.
struct ProxmoxConsolePeers {
    static constexpr const char* TermTicket = "PVEVNC:6553F200::dGVybXByb3h5";
    static constexpr const char* VncTicket = "PVEVNC:6553F100::c2lnbmF0dXJl";

    ProxmoxConsolePeers()
        : server(FakeProxmoxServer::Kind::Pve, SharedLocalAuthority().Server),
          terminal(server, QStringLiteral("root@pam"), QString::fromLatin1(TermTicket),
                   {80, 24, QStringLiteral("root@ct200:~# ")})
    {
        using Core::Proxmox::Testing::Fixture;
        using Reply = FakeProxmoxServer::Reply;
        server.AddUser(QStringLiteral("root@pam"), QStringLiteral("s3cret"));
        server.SetRoute("GET", "/api2/json/nodes", Reply{200, Fixture("pve-nodes.json")});
        server.SetRoute("POST", "/api2/json/nodes/pve1/lxc/200/termproxy", Reply{200, Fixture("pve-termproxy.json")});
        server.SetRoute("POST", "/api2/json/nodes/pve1/qemu/100/vncproxy", Reply{200, Fixture("pve-vncproxy.json")});
        server.AllowConsoleTicket(QString::fromLatin1(TermTicket));
        server.AllowConsoleTicket(QString::fromLatin1(VncTicket));
        if (!VncServerFixture::UnavailableReason()) {
            vnc = VncServerFixture::Start(QString::fromLatin1(VncTicket));
        }
        if (vnc) {
            vncRelay = std::make_unique<ConsoleTcpRelay>(server, static_cast<quint16>(vnc->Port()));
            ShowNote(vncNote, QStringLiteral(":%1").arg(vnc->Display()),
                     QStringLiteral("vm100: a virtual machine's screen, shown through the VNC console."));
        }
        server.SetConsoleScript([this](auto& console, const QByteArray& message, bool opened) {
            if (console.Target().contains("/lxc/")) {
                terminal.Handle(console, message, opened);
            } else if (vncRelay) {
                vncRelay->Handle(console, message, opened);
            }
        });
    }
    ~ProxmoxConsolePeers() { StopNote(vncNote); }

    // The node as an endpoint of the application, logged in with an
    // identity and pinned to the node's certificate.
    EndpointConfig Endpoint(WindowHarness& app)
    {
        const Core::Credentials::IdentityCredential identity{QUuid::createUuid(), QStringLiteral("Lab admin"),
                                                             QStringLiteral("root@pam"), QStringLiteral("s3cret")};
        Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(identity));
        auto endpoint =
            EndpointConfig::Create(EndpointType::ProxmoxVe, QStringLiteral("pve-lab"), server.BaseUrl(), {});
        endpoint.Auth = {Core::Endpoints::AuthMethod::Identity, identity.Id};
        Core::Async::WaitFor(app.services->Stores.CertificateTrust->SaveFingerprintAsync(
            endpoint.Id, Core::Tls::CertificateFingerprint::Compute(SharedLocalAuthority().Server.Certificate)));
        return endpoint;
    }

    FakeProxmoxServer server;
    TermProxyShell terminal;
    std::unique_ptr<VncServerFixture> vnc;
    std::unique_ptr<ConsoleTcpRelay> vncRelay;
    QProcess vncNote;
};

// An ESXi host for the console of its VM "web01": the web-services API that
// hands out the WebMKS ticket, and the WebMKS socket, which carries the
// machine's screen from a TigerVNC server.
struct EsxiConsolePeers {
    static constexpr const char* Ticket = "cst-52a1b7c9-e5d0";

    EsxiConsolePeers()
        : vim(SharedLocalAuthority().Server), webMks(SharedLocalAuthority().Server, QByteArray("/ticket/") + Ticket)
    {
        vim.AddUser(QStringLiteral("root"), QStringLiteral("esx-pass"));
        vim.AddVm(QStringLiteral("7"), QStringLiteral("web01"));
        vim.SetTicket(QString::fromLatin1(Ticket), QString::number(webMks.Port()));
        if (!VncServerFixture::UnavailableReason()) {
            vnc = VncServerFixture::Start(QString::fromLatin1(Ticket));
        }
        if (vnc) {
            webMks.RelayTo(static_cast<quint16>(vnc->Port()));
            ShowNote(note, QStringLiteral(":%1").arg(vnc->Display()),
                     QStringLiteral("web01: an ESXi virtual machine's screen, shown through its console."));
        }
    }
    ~EsxiConsolePeers() { StopNote(note); }

    // Opens the console page on the host, its certificate pinned as the VM
    // page pins it before opening the console.
    App::Pages::EsxiConsoleViewModel* Open(WindowHarness& app)
    {
        const Core::Credentials::IdentityCredential identity{QUuid::createUuid(), QStringLiteral("ESXi root"),
                                                             QStringLiteral("root"), QStringLiteral("esx-pass")};
        Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(identity));
        auto endpoint =
            EndpointConfig::Create(EndpointType::Esxi, QStringLiteral("esxi-01"), QStringLiteral("127.0.0.1:22"), {});
        endpoint.Auth = {Core::Endpoints::AuthMethod::Identity, identity.Id};
        Core::Async::WaitFor(app.services->Stores.CertificateTrust->SaveFingerprintAsync(
            endpoint.Id, Core::Tls::CertificateFingerprint::Compute(SharedLocalAuthority().Server.Certificate)));
        // The API's port is the fake's; the application's service asks port 443.
        tickets = std::make_unique<Core::Esxi::EsxiConsoleTicketService>(
            *app.services->Stores.Credentials, *app.services->Stores.CertificateTrust, vim.Port());
        return static_cast<App::Pages::EsxiConsoleViewModel*>(
            app.Navigator().Push(std::make_unique<App::Pages::EsxiConsoleViewModel>(
                endpoint, 7, QStringLiteral("web01"), *tickets, *app.services->Stores.CertificateTrust)));
    }

    FakeVim25Server vim;
    FakeWebMksServer webMks;
    std::unique_ptr<VncServerFixture> vnc;
    std::unique_ptr<Core::Esxi::EsxiConsoleTicketService> tickets;
    QProcess note;
};

// The RDP console's peer: FreeRDP's shadow server on its own display, with a
// note on the shared desktop.
struct RdpPeers {
    RdpPeers()
    {
        if (!FreeRdpShadowServer::UnavailableReason()) {
            shadow = FreeRdpShadowServer::Start({});
        }
        if (shadow) {
            ShowNote(note, shadow->Display(), QStringLiteral("A remote desktop, shown through the RDP console."));
        }
    }
    ~RdpPeers() { StopNote(note); }

    // Opens the RDP console on the shadow server; with its certificate
    // pinned first, it connects without asking.
    App::Pages::RdpConsoleViewModel* Open(WindowHarness& app, bool pinned)
    {
        if (!shadow) {
            return nullptr;
        }
        const Core::Credentials::IdentityCredential identity{QUuid::createUuid(), QStringLiteral("Shadow desktop"),
                                                             QString::fromLatin1(FreeRdpShadowServer::User),
                                                             QString::fromLatin1(FreeRdpShadowServer::Password)};
        Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(identity));
        auto endpoint = EndpointConfig::Create(EndpointType::WindowsRdp, QStringLiteral("desk01"),
                                               QStringLiteral("127.0.0.1:%1").arg(shadow->Port()), {});
        endpoint.Auth = {Core::Endpoints::AuthMethod::Identity, identity.Id};
        if (pinned) {
            QFile pem(shadow->CertificatePath());
            pem.open(QIODevice::ReadOnly);
            Core::Async::WaitFor(app.services->Stores.CertificateTrust->SaveFingerprintAsync(
                endpoint.Id, Core::Tls::CertificateFingerprint::Compute(QSslCertificate(pem.readAll(), QSsl::Pem))));
        }
        return static_cast<App::Pages::RdpConsoleViewModel*>(
            app.Navigator().Push(app.shell->Consoles().RdpConsole(endpoint, {QSize(1280, 800), {}, {}})));
    }

    std::unique_ptr<FreeRdpShadowServer> shadow;
    QProcess note;
};

// The SSH terminal's peer: a throwaway loopback sshd.
struct SshPeers {
    SshPeers()
    {
        if (!SshdFixture::UnavailableReason()) {
            sshd = SshdFixture::Start();
        }
    }

    std::unique_ptr<SshdFixture> sshd;
    SshTestBed ssh;
    QTemporaryDir scratch;
    App::Platform::Preferences preferences{scratch.filePath(QStringLiteral("prefs.ini"))};
};

// Each peer is made when a shot first needs it and kept for both appearances.
template<typename Peers>
Peers& Started(std::unique_ptr<Peers>& peers)
{
    if (!peers) {
        peers = std::make_unique<Peers>();
    }
    return *peers;
}

class ConsolesScene final : public Scene {
public:
    QList<Shot> Shots() override
    {
        return {
            {QStringLiteral("ssh-console"),
             [this](auto& app) {
                 auto& peers = Started(m_ssh);
                 if (!peers.sshd) {
                     return;
                 }
                 auto endpoint = peers.ssh.PasswordEndpoint(*peers.sshd);
                 endpoint.DisplayName = QStringLiteral("nas");
                 auto* page = static_cast<App::Pages::SshConsoleViewModel*>(
                     app.Navigator().Push(std::make_unique<App::Pages::SshConsoleViewModel>(
                         endpoint, peers.ssh.Connector, peers.preferences)));
                 // Typed only once the client listens: what the page sends before is held for it.
                 PumpUntil([page] { return page->HasSession() && page->IsClientAttached(); }, 15000);
                 page->Bridge()->postMessage(
                     QStringLiteral(R"({"t":"data","d":"uname -s; ls -la /etc | head -n 12\r"})"));
                 Pump(1500);
             }},
            {QStringLiteral("proxmox-terminal"),
             [this](auto& app) {
                 auto* proxmox = Proxmox();
                 if (!proxmox) {
                     return;
                 }
                 auto* page = static_cast<App::Pages::ProxmoxLxcConsoleViewModel*>(app.Navigator().Push(
                     app.shell->Consoles().ContainerConsole(proxmox->Endpoint(app), 200, QStringLiteral("ct200"))));
                 PumpUntil([page] { return page->HasSession() && page->IsClientAttached(); }, 15000);
                 page->Bridge()->postMessage(
                     QStringLiteral(R"({"t":"data","d":"uname -sm; head -n 2 /etc/os-release; ls /usr\r"})"));
                 Pump(1500);
             }},
            {QStringLiteral("proxmox-vnc"),
             [this](auto& app) {
                 auto* proxmox = Proxmox();
                 if (!proxmox || !proxmox->vnc) {
                     return;
                 }
                 auto* page = static_cast<App::Pages::ProxmoxVncConsoleViewModel*>(
                     app.Navigator().Push(app.shell->Consoles().VirtualMachineConsole(proxmox->Endpoint(app), 100,
                                                                                      QStringLiteral("vm100"))));
                 PumpUntil([page] { return page->HasSession(); }, 15000);
                 Pump(2500);
             }},
            {QStringLiteral("esxi-console"),
             [this](auto& app) {
                 auto& esxi = Started(m_esxi);
                 if (!esxi.vnc) {
                     return;
                 }
                 auto* page = esxi.Open(app);
                 PumpUntil([page] { return page->HasSession(); }, 15000);
                 Pump(2500);
             }},
            {QStringLiteral("rdp-console"),
             [this](auto& app) {
                 if (auto* page = Started(m_rdp).Open(app, true)) {
                     PumpUntil([page] { return page->IsRelaying(); }, 20000);
                     Pump(2500);
                 }
             }},
            {QStringLiteral("rdp-console-trust"),
             [this](auto& app) {
                 if (Started(m_rdp).Open(app, false)) {
                     PumpUntil([&app] { return app.shell->Dialogs()->IsOpen(); }, 10000);
                 }
             }},
        };
    }

private:
    // The fake node needs a pseudo-terminal shell behind its terminal proxy.
    ProxmoxConsolePeers* Proxmox()
    {
        if (!m_proxmox && !PtyShell::UnavailableReason()) {
            m_proxmox = std::make_unique<ProxmoxConsolePeers>();
        }
        return m_proxmox.get();
    }

    std::unique_ptr<SshPeers> m_ssh;
    std::unique_ptr<ProxmoxConsolePeers> m_proxmox;
    std::unique_ptr<EsxiConsolePeers> m_esxi;
    std::unique_ptr<RdpPeers> m_rdp;
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("consoles", Tollgard::Tests::Screenshots::ConsolesScene)
