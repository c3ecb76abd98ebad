// Renders every page built so far, in light and dark, with demonstration
// data, to PNG files: screenshots <folder>. Runs without a display.

#include "app/shell/EditorPages.h"
#include "core/ssh/SshKeyGenerator.h"
#include "core/async/BlockingPool.h"
#include "core/async/WaitFor.h"
#include "app/pages/consoles/SshConsoleViewModel.h"
#include "app/pages/search/SearchViewModel.h"
#include "app/shell/LockPageViewModel.h"
#include "core/tls/CertificateFingerprint.h"
#include "core/esxi/EsxiConsoleTicketService.h"
#include "tests/core/proxmox/ProxmoxTestSupport.h"
#include "tests/support/FakeProxmoxServer.h"
#include "tests/support/FakeVim25Server.h"
#include "tests/support/FakeWebMksServer.h"
#include "tests/support/FreeRdpShadowServer.h"
#include "tests/support/ProxmoxConsolePeers.h"
#include "tests/support/TestPki.h"
#include "tests/support/VncServerFixture.h"
#include "tests/support/SshTestBed.h"
#include "tests/support/WebEngineSupport.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/support/QuickTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)


using namespace Tollgard;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

namespace {

// Credentials to show in the pickers and the credential manager.
template<class App>
void AddDemoCredentials(App& app)
{
    auto& store = *app.services->Stores.Credentials;
    Core::Async::WaitFor(store.AddIdentityAsync({QUuid::createUuid(), QStringLiteral("Lab admin"),
                                                 QStringLiteral("root@pam"), QStringLiteral("demo")}));
    const auto pair = Core::Ssh::SshKeyGenerator::Generate();
    Core::Async::WaitFor(store.AddSshKeyAsync({QUuid::createUuid(), QStringLiteral("Deploy key"), pair.PrivateKeySeed,
                                               pair.PublicKeyBytes}));
    Core::Async::WaitFor(store.AddApiKeyAsync({QUuid::createUuid(), QStringLiteral("Monitoring token"),
                                               QStringLiteral("monitor@pve!dash=0000-demo")}));
}

QList<EndpointConfig> DemoEndpoints()
{
    const struct {
        EndpointType type;
        const char* name;
        const char* url;
    } rows[] = {
        {EndpointType::ProxmoxVe, "pve-lab", "https://pve.lab.example:8006"},
        {EndpointType::Pbs, "backup", "https://pbs.lab.example:8007"},
        {EndpointType::Ssh, "nas", "nas.lab.example"},
        {EndpointType::WindowsSsh, "win-srv", "win.lab.example:22"},
        {EndpointType::Esxi, "esxi-01", "esxi.lab.example"},
    };
    QList<EndpointConfig> endpoints;
    for (const auto& row : rows) {
        auto endpoint = EndpointConfig::Create(row.type, QString::fromLatin1(row.name), QString::fromLatin1(row.url), {});
        endpoint.IsDemo = true;
        endpoints.append(endpoint);
    }
    return endpoints;
}

struct Shot {
    const char* name;
    // Brings the window to the state to photograph.
    std::function<void(Tests::WindowHarness&)> arrange;
};

// Lets polls answer and the gauges finish their animation.
void Wait(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Opens the search page and types a query.
void SearchFor(Tests::WindowHarness& app, const QString& query)
{
    app.shell->showSearch();
    Tests::Settle();
    const auto pages = app.Navigator().pages(0);
    if (auto* search = pages.isEmpty() ? nullptr : qobject_cast<App::Pages::SearchViewModel*>(pages.back())) {
        search->setQuery(query);
    }
}

// Puts a note window on an X display, so that a remote screen shows
// something besides its empty root window.
void ShowNote(QProcess& note, const QString& display, const QString& text)
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    note.setProcessEnvironment(environment);
    note.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("+140+160"),
                                            QStringLiteral("-buttons"), QStringLiteral("OK"), text});
}

void StopNote(QProcess& note)
{
    if (note.state() != QProcess::NotRunning) {
        note.kill();
        note.waitForFinished();
    }
}

// The Proxmox VE node behind the container terminal and the VM console:
// the fake node with a terminal proxy in front of a shell for container 200
// and a relay to a TigerVNC server for VM 100.
struct ProxmoxConsolePeers {
    static constexpr const char* TermTicket = "PVEVNC:6553F200::dGVybXByb3h5";
    static constexpr const char* VncTicket = "PVEVNC:6553F100::c2lnbmF0dXJl";

    ProxmoxConsolePeers()
        : server(Tests::FakeProxmoxServer::Kind::Pve, Tests::SharedLocalAuthority().Server),
          terminal(server, QStringLiteral("root@pam"), QString::fromLatin1(TermTicket),
                   {80, 24, QStringLiteral("root@ct200:~# ")})
    {
        using Core::Proxmox::Testing::Fixture;
        using Reply = Tests::FakeProxmoxServer::Reply;
        server.AddUser(QStringLiteral("root@pam"), QStringLiteral("s3cret"));
        server.SetRoute("GET", "/api2/json/nodes", Reply{200, Fixture("pve-nodes.json")});
        server.SetRoute("POST", "/api2/json/nodes/pve1/lxc/200/termproxy", Reply{200, Fixture("pve-termproxy.json")});
        server.SetRoute("POST", "/api2/json/nodes/pve1/qemu/100/vncproxy", Reply{200, Fixture("pve-vncproxy.json")});
        server.AllowConsoleTicket(QString::fromLatin1(TermTicket));
        server.AllowConsoleTicket(QString::fromLatin1(VncTicket));
        if (!Tests::VncServerFixture::UnavailableReason()) {
            vnc = Tests::VncServerFixture::Start(QString::fromLatin1(VncTicket));
        }
        if (vnc) {
            vncRelay = std::make_unique<Tests::ConsoleTcpRelay>(server, static_cast<quint16>(vnc->Port()));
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
    EndpointConfig Endpoint(Tests::WindowHarness& app)
    {
        const Core::Credentials::IdentityCredential identity{QUuid::createUuid(), QStringLiteral("Lab admin"),
                                                             QStringLiteral("root@pam"), QStringLiteral("s3cret")};
        Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(identity));
        auto endpoint = EndpointConfig::Create(EndpointType::ProxmoxVe, QStringLiteral("pve-lab"), server.BaseUrl(), {});
        endpoint.Auth = {Core::Endpoints::AuthMethod::Identity, identity.Id};
        Core::Async::WaitFor(app.services->Stores.CertificateTrust->SaveFingerprintAsync(
            endpoint.Id, Core::Tls::CertificateFingerprint::Compute(Tests::SharedLocalAuthority().Server.Certificate)));
        return endpoint;
    }

    Tests::FakeProxmoxServer server;
    Tests::TermProxyShell terminal;
    std::unique_ptr<Tests::VncServerFixture> vnc;
    std::unique_ptr<Tests::ConsoleTcpRelay> vncRelay;
    QProcess vncNote;
};

// An ESXi host for the console of its VM "web01": the web-services API that
// hands out the WebMKS ticket, and the WebMKS socket, which carries the
// machine's screen from a TigerVNC server.
struct EsxiConsolePeers {
    static constexpr const char* Ticket = "cst-52a1b7c9-e5d0";

    EsxiConsolePeers()
        : vim(Tests::SharedLocalAuthority().Server),
          webMks(Tests::SharedLocalAuthority().Server, QByteArray("/ticket/") + Ticket)
    {
        vim.AddUser(QStringLiteral("root"), QStringLiteral("esx-pass"));
        vim.AddVm(QStringLiteral("7"), QStringLiteral("web01"));
        vim.SetTicket(QString::fromLatin1(Ticket), QString::number(webMks.Port()));
        if (!Tests::VncServerFixture::UnavailableReason()) {
            vnc = Tests::VncServerFixture::Start(QString::fromLatin1(Ticket));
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
    App::Pages::EsxiConsoleViewModel* Open(Tests::WindowHarness& app)
    {
        const Core::Credentials::IdentityCredential identity{QUuid::createUuid(), QStringLiteral("ESXi root"),
                                                             QStringLiteral("root"), QStringLiteral("esx-pass")};
        Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(identity));
        auto endpoint = EndpointConfig::Create(EndpointType::Esxi, QStringLiteral("esxi-01"),
                                               QStringLiteral("127.0.0.1:22"), {});
        endpoint.Auth = {Core::Endpoints::AuthMethod::Identity, identity.Id};
        Core::Async::WaitFor(app.services->Stores.CertificateTrust->SaveFingerprintAsync(
            endpoint.Id, Core::Tls::CertificateFingerprint::Compute(Tests::SharedLocalAuthority().Server.Certificate)));
        // The API's port is the fake's; the application's service asks port 443.
        tickets = std::make_unique<Core::Esxi::EsxiConsoleTicketService>(
            *app.services->Stores.Credentials, *app.services->Stores.CertificateTrust, vim.Port());
        return static_cast<App::Pages::EsxiConsoleViewModel*>(app.Navigator().Push(
            std::make_unique<App::Pages::EsxiConsoleViewModel>(endpoint, 7, QStringLiteral("web01"), *tickets,
                                                               *app.services->Stores.CertificateTrust)));
    }

    Tests::FakeVim25Server vim;
    Tests::FakeWebMksServer webMks;
    std::unique_ptr<Tests::VncServerFixture> vnc;
    std::unique_ptr<Core::Esxi::EsxiConsoleTicketService> tickets;
    QProcess note;
};

bool Save(Tests::WindowHarness& app, const QString& path)
{
    Tests::Settle();
    const auto image = app.window->grabWindow();
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Tests::UseOffscreenPlatform();
    Tests::InitializeWebEngine();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }

    // The SSH terminal connected to a throwaway loopback sshd (when one can run here).
    std::unique_ptr<Tests::SshdFixture> sshd;
    if (!Tests::SshdFixture::UnavailableReason()) {
        sshd = Tests::SshdFixture::Start();
    }
    // The RDP console connected to FreeRDP's shadow server (when it can run here).
    std::unique_ptr<Tests::FreeRdpShadowServer> shadow;
    if (!Tests::FreeRdpShadowServer::UnavailableReason()) {
        shadow = Tests::FreeRdpShadowServer::Start({});
    }
    // Something on the shared desktop besides the empty root window.
    QProcess desktopNote;
    if (shadow) {
        ShowNote(desktopNote, shadow->Display(), QStringLiteral("A remote desktop, shown through the RDP console."));
    }
    // The Proxmox consoles through the fake node, and the ESXi console
    // through the fake host (each to the peers that can run here).
    std::unique_ptr<ProxmoxConsolePeers> proxmox;
    if (!Tests::PtyShell::UnavailableReason()) {
        proxmox = std::make_unique<ProxmoxConsolePeers>();
    }
    EsxiConsolePeers esxi;
    // Opens the RDP console on the shadow server; with its certificate pinned
    // first, it connects without asking.
    const auto openRdpConsole = [&](Tests::WindowHarness& app, bool pinned) -> App::Pages::RdpConsoleViewModel* {
        if (!shadow) {
            return nullptr;
        }
        const Core::Credentials::IdentityCredential identity{
            QUuid::createUuid(), QStringLiteral("Shadow desktop"), QString::fromLatin1(Tests::FreeRdpShadowServer::User),
            QString::fromLatin1(Tests::FreeRdpShadowServer::Password)};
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
    };
    Tests::SshTestBed ssh;
    QTemporaryDir scratch;
    App::Platform::Preferences terminalPreferences(scratch.filePath(QStringLiteral("prefs.ini")));

    const Shot shots[] = {
        {"dashboard", [](auto&) { Wait(900); }},
        // A host that refuses, an RDP host that refuses, and one still loading.
        {"dashboard-states", [](auto& app) {
             for (const auto& [type, name, url] :
                  {std::tuple{EndpointType::Ssh, "unreachable", "127.0.0.1:1"},
                   std::tuple{EndpointType::WindowsRdp, "rdp-closed", "127.0.0.1:1"}}) {
                 Core::Async::WaitFor(app.services->Stores.Endpoints->AddAsync(
                     EndpointConfig::Create(type, QString::fromLatin1(name), QString::fromLatin1(url), {})));
             }
             app.Navigator().SetCurrentTab(1);
             app.Navigator().SetCurrentTab(0);
             Wait(1500);
             if (auto* list = app.Item("endpointCards")) {
                 QMetaObject::invokeMethod(list, "positionViewAtEnd");
             }
             Wait(700); // cards made by the scroll animate their gauges
         }},
        {"dashboard-first-start", [](auto&) { Wait(900); }},
        {"dashboard-first-start-end", [](auto& app) {
             Wait(900);
             if (auto* list = app.Item("endpointCards")) {
                 QMetaObject::invokeMethod(list, "positionViewAtEnd");
             }
             Wait(700); // cards made by the scroll animate their gauges
         }},
        {"tools", [](auto& app) { app.Navigator().SetCurrentTab(1); }},
        {"settings", [](auto& app) { app.Navigator().SetCurrentTab(2); }},
        {"search", [](auto& app) { app.shell->showSearch(); }},
        {"search-query", [](auto& app) { SearchFor(app, QStringLiteral("e")); }},
        {"search-empty", [](auto& app) { SearchFor(app, QStringLiteral("nothing like it")); }},
        {"lock", [](auto& app) {
             Core::Async::WaitFor(app.services->Stores.Settings->SetAppLockEnabledAsync(true));
             app.application->OnStopped();
             app.application->OnActivated();
         }},
        {"lock-failed", [](auto& app) {
             Core::Async::WaitFor(app.services->Stores.Settings->SetAppLockEnabledAsync(true));
             app.application->OnStopped();
             app.application->OnActivated();
             Tests::Settle();
             const auto modal = app.Navigator().pages(App::Framework::Navigator::ModalStack);
             if (auto* lock = modal.isEmpty() ? nullptr : qobject_cast<App::Shell::LockPageViewModel*>(modal.back())) {
                 Core::Async::WaitFor(lock->TryUnlockAsync(QStringLiteral("wrong")));
             }
         }},
        {"dialog", [](auto& app) {
             // Left unanswered on purpose: the window closes with it open.
             auto question = app.shell->Dialogs()->ConfirmAsync(
                 QStringLiteral("Delete endpoint?"), QStringLiteral("\"nas\" and its pinned host key will be removed."),
                 QStringLiteral("Delete"), QStringLiteral("Keep"));
             Q_UNUSED(question);
         }},
        {"ssh-console", [&](auto& app) {
             if (!sshd) {
                 return;
             }
             auto endpoint = ssh.PasswordEndpoint(*sshd);
             endpoint.DisplayName = QStringLiteral("nas");
             auto* page = static_cast<App::Pages::SshConsoleViewModel*>(app.Navigator().Push(
                 std::make_unique<App::Pages::SshConsoleViewModel>(endpoint, ssh.Connector, terminalPreferences)));
             // Typed only once the client listens: what the page sends before is held for it.
             Tests::PumpUntil([page] { return page->HasSession() && page->IsClientAttached(); }, 15000);
             page->Bridge()->postMessage(QStringLiteral(R"({"t":"data","d":"uname -s; ls -la /etc | head -n 12\r"})"));
             Tests::Pump(1500);
         }},
        {"proxmox-terminal", [&](auto& app) {
             if (!proxmox) {
                 return;
             }
             auto* page = static_cast<App::Pages::ProxmoxLxcConsoleViewModel*>(app.Navigator().Push(
                 app.shell->Consoles().ContainerConsole(proxmox->Endpoint(app), 200, QStringLiteral("ct200"))));
             Tests::PumpUntil([page] { return page->HasSession() && page->IsClientAttached(); }, 15000);
             page->Bridge()->postMessage(QStringLiteral(
                 R"({"t":"data","d":"uname -sm; head -n 2 /etc/os-release; ls /usr\r"})"));
             Tests::Pump(1500);
         }},
        {"proxmox-vnc", [&](auto& app) {
             if (!proxmox || !proxmox->vnc) {
                 return;
             }
             auto* page = static_cast<App::Pages::ProxmoxVncConsoleViewModel*>(app.Navigator().Push(
                 app.shell->Consoles().VirtualMachineConsole(proxmox->Endpoint(app), 100, QStringLiteral("vm100"))));
             Tests::PumpUntil([page] { return page->HasSession(); }, 15000);
             Tests::Pump(2500);
         }},
        {"esxi-console", [&](auto& app) {
             if (!esxi.vnc) {
                 return;
             }
             auto* page = esxi.Open(app);
             Tests::PumpUntil([page] { return page->HasSession(); }, 15000);
             Tests::Pump(2500);
         }},
        {"rdp-console", [&](auto& app) {
             if (auto* page = openRdpConsole(app, true)) {
                 Tests::PumpUntil([page] { return page->IsRelaying(); }, 20000);
                 Tests::Pump(2500);
             }
         }},
        {"rdp-console-trust", [&](auto& app) {
             if (openRdpConsole(app, false)) {
                 Tests::PumpUntil([&app] { return app.shell->Dialogs()->IsOpen(); }, 10000);
             }
         }},
        {"privacy-cover", [](auto& app) { app.lifecycle.OnApplicationStateChanged(Qt::ApplicationInactive); }},
        {"endpoint-editor", [](auto& app) {
             AddDemoCredentials(app);
             app.shell->showEndpointEditor();
         }},
        {"endpoint-editor-ssh", [](auto& app) {
             AddDemoCredentials(app);
             app.shell->showEndpointEditor();
             Tests::Settle();
             if (auto* editor = qobject_cast<App::Pages::Editors::EndpointEditorViewModel*>(app.Navigator().ShownPage())) {
                 editor->selectType(static_cast<int>(EndpointType::Ssh));
                 editor->SetName(QStringLiteral("nas"));
                 editor->SetUrl(QStringLiteral("nas.home.arpa"));
                 editor->SetSshUsername(QStringLiteral("admin"));
                 Core::Async::WaitFor(editor->SaveAsync()); // shows the error label
             }
         }},
        {"endpoint-editor-edit", [](auto& app) {
             AddDemoCredentials(app);
             const auto endpoints = Core::Async::WaitFor(app.services->Stores.Endpoints->GetAllAsync());
             app.Navigator().Push(app.shell->Editors().EndpointEditor(endpoints.first()));
         }},
        {"credentials", [](auto& app) {
             AddDemoCredentials(app);
             app.shell->showCredentials();
         }},
        {"credentials-empty", [](auto& app) { app.shell->showCredentials(); }},
        {"identity-editor", [](auto& app) {
             app.Navigator().Push(app.shell->Editors().CredentialEditor(
                 App::Pages::Editors::CredentialKind::Identity,
                 Core::Credentials::IdentityCredential{QUuid::createUuid(), QStringLiteral("Lab admin"),
                                                       QStringLiteral("root@pam"), QStringLiteral("demo")}));
         }},
        {"ssh-key-editor", [](auto& app) {
             app.Navigator().Push(app.shell->Editors().CredentialEditor(App::Pages::Editors::CredentialKind::SshKey));
         }},
        {"api-key-editor", [](auto& app) {
             app.Navigator().Push(app.shell->Editors().CredentialEditor(App::Pages::Editors::CredentialKind::ApiKey));
         }},
        {"quick-identity", [](auto& app) { app.Navigator().Push(app.shell->Editors().QuickIdentity({})); }},
    };

    bool ok = true;
    for (const auto& [theme, themeName] : {std::pair{Core::Settings::AppColorTheme::Light, "light"},
                                            std::pair{Core::Settings::AppColorTheme::Dark, "dark"}}) {
        for (const auto& shot : shots) {
            Tests::WindowHarness app;
            const bool firstStart = QLatin1String(shot.name).startsWith(QLatin1String("dashboard-first-start"));
            for (const auto& endpoint : firstStart ? QList<EndpointConfig>{} : DemoEndpoints()) {
                Core::Async::WaitFor(app.services->Stores.Endpoints->AddAsync(endpoint));
            }
            if (!app.Open(theme)) {
                std::fprintf(stderr, "the window did not load\n");
                return 1;
            }
            shot.arrange(app);
            ok = Save(app, QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(shot.name),
                                                                                QLatin1String(themeName))))
                 && ok;
        }
    }
    StopNote(desktopNote);
    Core::Async::SshThreadPool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    return ok ? 0 : 1;
}
