// Every console page by keyboard alone, in the real window, in each of the
// keyboard walk's sizes, languages and appearances: the key the page names
// leaves the web view for the page's commands and goes back into it; Tab
// goes round the commands, each shown, in the window, marked and named; a
// session that ends (the shell exits, a login is refused, the peer is not
// there) gives the focus to Try again, first of the commands that still
// work, where Escape leaves the page.
#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/consoles/ConsoleViewModel.h"
#include "core/async/WaitFor.h"
#include "core/tls/CertificateFingerprint.h"
#include "tests/app/window/WalkSettings.h"
#include "tests/app/window/WindowActions.h"
#include "tests/app/window/WindowHarness.h"
#include "tests/core/proxmox/ProxmoxTestSupport.h"
#include "tests/support/FakeProxmoxServer.h"
#include "tests/support/FreeRdpShadowServer.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/ProxmoxConsolePeers.h"
#include "tests/support/QuickTestSupport.h"
#include "tests/support/SshdFixture.h"
#include "tests/support/TestPki.h"
#include "tests/support/VncServerFixture.h"

#include <QAccessible>
#include <QFile>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tollgard;

namespace {

// A loopback port nothing listens on.
int ClosedPort()
{
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    return server.serverPort();
}

class ConsoleKeyboard : public ::testing::TestWithParam<Tests::WalkSetting> {
protected:
    void SetUp() override
    {
        App::Localization::AppStrings::Apply(QString::fromLatin1(GetParam().Language));
        ASSERT_TRUE(app.Open(GetParam().Theme));
        app.window->resize(GetParam().Size);
        Tests::Settle();
    }

    void TearDown() override { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(app.window, key, modifiers);
        Tests::Settle();
    }

    void LeaveKey() { Key(Qt::Key_F6, Qt::ControlModifier); }

    QQuickItem* Focused() const { return app.window->activeFocusItem(); }

    // A visible item by its objectName. The web view's own items are Qt
    // WebEngine's, built without the type information the sanitizer checks
    // calls against: nothing here touches them.
    QQuickItem* Find(const char* name) const
    {
        QList<QQuickItem*> items{app.window->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            auto* item = items.at(i);
            if (item->objectName() == QLatin1String(name) && item->isVisible()) {
                return item;
            }
            if (item->objectName() != QLatin1String("consoleWebView")) {
                items.append(item->childItems());
            }
        }
        return nullptr;
    }

    QQuickItem* View() const { return Find("consoleWebView"); }

    bool InView() const { return View() && View()->hasActiveFocus(); }

    // A focus mark shows inside the item.
    static bool MarksFocus(QQuickItem* item)
    {
        QList<QQuickItem*> inside{item};
        for (qsizetype i = 0; i < inside.size(); ++i) {
            if (inside.at(i)->objectName() == QLatin1String("focusRing") && inside.at(i)->isVisible()) {
                return true;
            }
            inside.append(inside.at(i)->childItems());
        }
        return false;
    }

    // The focus is on the named command, which is shown whole in the window,
    // marks the focus and has a name.
    void ExpectOn(const char* command)
    {
        ASSERT_FALSE(InView()) << "the focus is still in the console, not on " << command;
        auto* item = Focused();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->objectName(), QLatin1String(command));
        EXPECT_TRUE(item->isVisible()) << command << " is hidden";
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        EXPECT_TRUE(QRectF(QPointF(0, 0), app.window->size()).adjusted(-1, -1, 1, 1).contains(area))
            << command << " lies outside the window";
        EXPECT_TRUE(MarksFocus(item)) << "focus mark on " << command;
        auto* node = QAccessible::queryAccessibleInterface(item);
        QString name = node ? node->text(QAccessible::Name) : QString();
        if (name.isEmpty()) {
            name = item->property("text").toString();
        }
        EXPECT_FALSE(name.isEmpty() || name == QStringLiteral("\u22ef")) << command << " has no name";
    }

    // Tab from the first command reaches each of the others.
    void TabRound(const QList<const char*>& commands)
    {
        for (const char* command : commands.mid(1)) {
            Key(Qt::Key_Tab);
            ExpectOn(command);
        }
    }

    // The console opened: its hint names the key, and while the session runs
    // the key goes between the view and the first of `commands`, and `end`
    // ends it. Without `end` the session ends by itself (a refused or failed
    // connect). Once it has ended the focus is on Try again, the first of
    // `endedCommands` (those that act on the remote side are off then); Tab
    // goes round them and Escape leaves the page.
    void Walk(const QList<const char*>& commands, const QList<const char*>& endedCommands,
              const std::function<void()>& end = {})
    {
        const int tab = app.Navigator().CurrentTab();
        const int depth = app.Navigator().Depth(tab) - 1;
        auto* page = qobject_cast<App::Pages::ConsoleViewModel*>(app.Navigator().ShownPage());
        ASSERT_NE(page, nullptr);
        auto* hint = Find("consoleLeaveHint");
        ASSERT_NE(hint, nullptr);
        EXPECT_TRUE(hint->property("text").toString().contains(App::Localization::Text("console.leaveKey")));
        if (end) {
            ASSERT_TRUE(Tests::Eventually([&] { return InView(); })) << "the console takes the keys at once";
            LeaveKey();
            ExpectOn(commands.first());
            LeaveKey();
            EXPECT_TRUE(InView()) << "the key goes back into the console";
            end();
        }
        ASSERT_TRUE(Tests::PumpUntil([&] { return page->Ended(); }, 20000)) << page->StatusText().toStdString();
        ASSERT_TRUE(Tests::Eventually([&] { return !InView(); })) << "an ended session gives the focus back";
        ExpectOn(endedCommands.first());
        TabRound(endedCommands);
        // Back into the ended console and out again, then away.
        LeaveKey();
        EXPECT_TRUE(InView());
        LeaveKey();
        ExpectOn(endedCommands.first());
        ASSERT_TRUE(Tests::KeyTo(app, Focused(), Qt::Key_Escape));
        Tests::Settle();
        ASSERT_TRUE(Tests::Eventually([&] { return app.Navigator().Depth(tab) == depth; }))
            << "Escape on the commands leaves the page";
    }

    Tests::WindowHarness app;
};

} // namespace

// The SSH terminal: the shell runs and takes the typed exit; then one whose
// login is refused.
TEST_P(ConsoleKeyboard, SshTerminal)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "runs");
        const Core::Credentials::IdentityCredential login{
            QUuid::createUuid(), QStringLiteral("test"), QString::fromLatin1(Tests::SshdFixture::User),
            refused ? QStringLiteral("wrong") : QString::fromLatin1(Tests::SshdFixture::Password)};
        Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(login));
        Core::Endpoints::EndpointConfig endpoint;
        endpoint.Id = QUuid::createUuid();
        endpoint.Type = Core::Endpoints::EndpointType::Ssh;
        endpoint.DisplayName = QStringLiteral("lab");
        endpoint.Url = sshd->Address();
        endpoint.Auth = {Core::Endpoints::AuthMethod::Identity, login.Id};
        app.shell->Routes().OpenOneOffSshConsole(endpoint, sshd->HostKeyFingerprint());
        auto* page = qobject_cast<App::Pages::ConsoleViewModel*>(app.Navigator().ShownPage());
        ASSERT_NE(page, nullptr);
        if (!refused) {
            ASSERT_TRUE(Tests::PumpUntil([&] { return page->HasSession(); }, 20000))
                << page->StatusText().toStdString();
        }
        if (refused) {
            Walk({"zoomIn", "zoomOut"}, {"consoleRetry", "zoomIn", "zoomOut"});
            continue;
        }
        // The shell exits as if typed (the offscreen window's keys do not
        // reach the page's own script).
        Walk({"zoomIn", "zoomOut"}, {"consoleRetry", "zoomIn", "zoomOut"}, [&] {
            ASSERT_TRUE(Tests::PumpUntil(
                [&] {
                    QMetaObject::invokeMethod(
                        View(), "runJavaScript",
                        Q_ARG(QString, QStringLiteral("window.term && term.input('exit\\r', true)")));
                    Tests::Pump(300);
                    return page->Ended();
                },
                20000));
        });
    }
}

// The virtual machine's VNC console and the RDP console, with nothing at the
// peer's port: the failed connect gives the focus to the commands.
TEST_P(ConsoleKeyboard, VncAndRdpConsolesWithoutAPeer)
{
    Core::Endpoints::EndpointConfig node;
    node.Id = QUuid::createUuid();
    node.Type = Core::Endpoints::EndpointType::ProxmoxVe;
    node.DisplayName = QStringLiteral("node");
    node.Url = QStringLiteral("https://127.0.0.1:%1").arg(ClosedPort());
    app.shell->Routes().OpenVirtualMachineConsole(node, 100, QStringLiteral("vm"));
    Walk({"ctrlAltDel", "toggleZoom", "moreCommands"}, {"consoleRetry"});

    const Core::Credentials::IdentityCredential login{QUuid::createUuid(), QStringLiteral("admin"),
                                                      QStringLiteral("admin"), QStringLiteral("pw")};
    Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(login));
    Core::Endpoints::EndpointConfig desktop;
    desktop.Id = QUuid::createUuid();
    desktop.Type = Core::Endpoints::EndpointType::WindowsRdp;
    desktop.DisplayName = QStringLiteral("desktop");
    desktop.Url = QStringLiteral("127.0.0.1:%1").arg(ClosedPort());
    desktop.Auth = {Core::Endpoints::AuthMethod::Identity, login.Id};
    app.shell->Routes().OpenRdpConsole(desktop, {});
    Walk({"resetZoom", "paste", "rightClick", "moreCommands"}, {"consoleRetry"});
}

// Each console while its peer takes the connection and never answers: the
// page is never stuck. While it connects the focus is in the view or on a
// marked control of the page, from which Tab goes into the view; the key
// leaves the view for the commands that work before a session (the remote
// desktops' act on the session, so there it is Back), each marked and named,
// and Escape there leaves the page with the connection still hanging.
TEST_P(ConsoleKeyboard, ConsolesWhosePeerNeverAnswers)
{
    const Tests::SilentListener silent;
    const QString address = QStringLiteral("127.0.0.1:%1").arg(silent.Port());
    const Core::Credentials::IdentityCredential login{QUuid::createUuid(), QStringLiteral("lab"),
                                                      QStringLiteral("root"), QStringLiteral("secret")};
    Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(login));
    const auto endpoint = [&](Core::Endpoints::EndpointType type, const QString& url) {
        return Core::Endpoints::EndpointConfig::Create(type, QStringLiteral("lab"), url,
                                                       {Core::Endpoints::AuthMethod::Identity, login.Id});
    };
    struct Console {
        const char* Name;
        std::function<void()> Open;
        QList<const char*> Commands;
    };
    const Console consoles[] = {
        {"SSH",
         [&] { app.shell->Routes().OpenOneOffSshConsole(endpoint(Core::Endpoints::EndpointType::Ssh, address), {}); },
         {"zoomIn", "zoomOut"}},
        {"VNC",
         [&] {
             app.shell->Routes().OpenVirtualMachineConsole(
                 endpoint(Core::Endpoints::EndpointType::ProxmoxVe, QStringLiteral("https://") + address), 100,
                 QStringLiteral("vm"));
         },
         {"backButton"}},
        {"RDP",
         [&] { app.shell->Routes().OpenRdpConsole(endpoint(Core::Endpoints::EndpointType::WindowsRdp, address), {}); },
         {"backButton"}},
    };
    for (const auto& console : consoles) {
        SCOPED_TRACE(console.Name);
        const int tab = app.Navigator().CurrentTab();
        const int depth = app.Navigator().Depth(tab);
        console.Open();
        ASSERT_TRUE(Tests::Eventually([&] { return app.Navigator().Depth(tab) == depth + 1; }));
        auto* page = qobject_cast<App::Pages::ConsoleViewModel*>(app.Navigator().ShownPage());
        ASSERT_NE(page, nullptr);
        Tests::Pump(500);
        ASSERT_FALSE(page->Ended()) << "the silent peer ended the session: " << page->StatusText().toStdString();
        if (!Tests::PumpUntil([&] { return InView(); }, 2000)) {
            // The view takes the keys once it has something to show; until
            // then the focus is on a control of the page, marked, and Tab
            // goes on into the view.
            auto* item = Focused();
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->isVisible() && MarksFocus(item))
                << "the focus is unseen on " << Tests::DescribeItem(item);
            for (int i = 0; i < 10 && !InView(); ++i) {
                Key(Qt::Key_Tab);
            }
            ASSERT_TRUE(InView()) << "Tab never reaches the console";
        }
        LeaveKey();
        ExpectOn(console.Commands.first());
        TabRound(console.Commands);
        // Back to the first command, then away.
        for (int i = 1; i < console.Commands.size(); ++i) {
            Key(Qt::Key_Backtab);
        }
        ExpectOn(console.Commands.first());
        ASSERT_TRUE(Tests::KeyTo(app, Focused(), Qt::Key_Escape));
        ASSERT_TRUE(Tests::Eventually([&] { return app.Navigator().Depth(tab) == depth; }))
            << "Escape on the commands leaves the page";
        Tests::Settle();
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, ConsoleKeyboard, Tests::WalkSettings(), Tests::WalkSettingName);

namespace {

// A remote desktop and a virtual machine's screen that end while the page
// has them: FreeRDP's shadow server, and a TigerVNC server behind the fake
// Proxmox node's console socket.
class ConsoleEnd : public ConsoleKeyboard {
protected:
    // Waits until Try again holds the focus. Only the page's own items are
    // looked at (see Find), the web view's never.
    ::testing::AssertionResult OnTryAgain()
    {
        return Tests::WaitUntil(
            [&] {
                auto* retry = Find("consoleRetry");
                return retry && !InView() && Focused() == retry;
            },
            "Try again to hold the focus");
    }

    // While the session runs the key takes the focus out to the first
    // command and Tab on to the second (the remote side's own commands);
    // `end` stops the peer. The ended session gives the focus to Try again,
    // marked; with `retry`, Return there tries again, which fails with the
    // peer gone and gives it back to Try again; Escape leaves the page.
    void EndWithTheFocusOnACommand(App::Pages::ConsoleViewModel& page, const QList<const char*>& commands,
                                   const std::function<void()>& end, bool retry)
    {
        const int tab = app.Navigator().CurrentTab();
        const int depth = app.Navigator().Depth(tab) - 1;
        ASSERT_TRUE(Tests::WaitUntil([&] { return page.IsLive() && InView(); }, "the session to run in the view"))
            << page.StatusText().toStdString();
        LeaveKey();
        ExpectOn(commands.at(0));
        Key(Qt::Key_Tab);
        ExpectOn(commands.at(1));
        end();
        ASSERT_TRUE(Tests::WaitUntil([&] { return page.Ended(); }, "the session to end"));
        ASSERT_TRUE(OnTryAgain()) << page.StatusText().toStdString();
        ExpectOn("consoleRetry");
        if (retry) {
            QSignalSpy endings(&page, &App::Pages::ConsoleViewModel::endedChanged);
            Key(Qt::Key_Return);
            // Not ended while it tries, then ended again: the peer is gone.
            ASSERT_TRUE(
                Tests::WaitUntil([&] { return endings.size() >= 2 && page.Ended(); }, "the new attempt to fail"));
            ASSERT_TRUE(OnTryAgain()) << page.StatusText().toStdString();
            ExpectOn("consoleRetry");
        }
        Key(Qt::Key_Escape);
        EXPECT_TRUE(Tests::WaitUntil([&] { return app.Navigator().Depth(tab) == depth; }, "Escape to leave the page"));
    }
};

} // namespace

TEST_P(ConsoleEnd, RemoteDesktopEndsWhileACommandHasTheFocus)
{
    TOLLGARD_REQUIRE_FREERDP();
    auto server = Tests::FreeRdpShadowServer::Start({});
    ASSERT_TRUE(server);
    const Core::Credentials::IdentityCredential login{QUuid::createUuid(), QStringLiteral("desk"),
                                                      QString::fromLatin1(Tests::FreeRdpShadowServer::User),
                                                      QString::fromLatin1(Tests::FreeRdpShadowServer::Password)};
    Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(login));
    auto desktop = Core::Endpoints::EndpointConfig::Create(
        Core::Endpoints::EndpointType::WindowsRdp, QStringLiteral("desk"),
        QStringLiteral("127.0.0.1:%1").arg(server->Port()), {Core::Endpoints::AuthMethod::Identity, login.Id});
    QFile pem(server->CertificatePath());
    ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
    Core::Async::WaitFor(app.services->Stores.CertificateTrust->SaveFingerprintAsync(
        desktop.Id, Core::Tls::CertificateFingerprint::Compute(QSslCertificate(pem.readAll(), QSsl::Pem))));
    app.shell->Routes().OpenRdpConsole(desktop, {});
    auto* page = qobject_cast<App::Pages::ConsoleViewModel*>(app.Navigator().ShownPage());
    ASSERT_NE(page, nullptr);
    EndWithTheFocusOnACommand(
        *page, {"resetZoom", "paste"}, [&] { server.reset(); }, true);
}

TEST_P(ConsoleEnd, VirtualMachineScreenEndsWhileACommandHasTheFocus)
{
    TOLLGARD_REQUIRE_PEER(Tests::VncServerFixture);
    constexpr const char* ticket = "PVEVNC:6553F100::c2lnbmF0dXJl";
    Tests::FakeProxmoxServer node(Tests::FakeProxmoxServer::Kind::Pve, Tests::SharedLocalAuthority().Server);
    node.AddUser(QStringLiteral("root@pam"), QStringLiteral("s3cret"));
    node.SetRoute("GET", "/api2/json/nodes",
                  Tests::FakeProxmoxServer::Reply{200, Core::Proxmox::Testing::Fixture("pve-nodes.json")});
    node.SetRoute("POST", "/api2/json/nodes/pve1/qemu/100/vncproxy",
                  Tests::FakeProxmoxServer::Reply{200, Core::Proxmox::Testing::Fixture("pve-vncproxy.json")});
    node.AllowConsoleTicket(QString::fromLatin1(ticket));
    auto vnc = Tests::VncServerFixture::Start(QString::fromLatin1(ticket));
    ASSERT_TRUE(vnc);
    Tests::ConsoleTcpRelay relay(node, static_cast<quint16>(vnc->Port()));
    relay.Attach();
    const Core::Credentials::IdentityCredential login{QUuid::createUuid(), QStringLiteral("admin"),
                                                      QStringLiteral("root@pam"), QStringLiteral("s3cret")};
    Core::Async::WaitFor(app.services->Stores.Credentials->AddIdentityAsync(login));
    auto endpoint =
        Core::Endpoints::EndpointConfig::Create(Core::Endpoints::EndpointType::ProxmoxVe, QStringLiteral("pve"),
                                                node.BaseUrl(), {Core::Endpoints::AuthMethod::Identity, login.Id});
    Core::Async::WaitFor(app.services->Stores.CertificateTrust->SaveFingerprintAsync(
        endpoint.Id, Core::Tls::CertificateFingerprint::Compute(Tests::SharedLocalAuthority().Server.Certificate)));
    app.shell->Routes().OpenVirtualMachineConsole(endpoint, 100, QStringLiteral("vm100"));
    auto* page = qobject_cast<App::Pages::ConsoleViewModel*>(app.Navigator().ShownPage());
    ASSERT_NE(page, nullptr);
    // Not tried again here: with the VNC server gone, the fake node's next
    // console stays open with nothing behind it. The remote desktop above
    // tries again.
    EndWithTheFocusOnACommand(
        *page, {"ctrlAltDel", "toggleZoom"}, [&] { vnc.reset(); }, false);
}

// The smallest window in German, a middle one in English.
INSTANTIATE_TEST_SUITE_P(Settings, ConsoleEnd,
                         ::testing::Values(Tests::WalkSetting{{640, 480}, "de", Core::Settings::AppColorTheme::Dark},
                                           Tests::WalkSetting{{1280, 800}, "en", Core::Settings::AppColorTheme::Light}),
                         Tests::WalkSettingName);
