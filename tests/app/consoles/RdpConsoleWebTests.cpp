// The RDP client in Chromium, through the page as its gateway, to FreeRDP's
// shadow server with network-level authentication: the page probes and pins
// the certificate, the client's RDCleanPath request is answered, CredSSP runs
// between client and server through the relay, and the desktop is drawn.
#include "app/framework/DialogService.h"
#include "app/pages/consoles/RdpConsoleViewModel.h"
#include "core/async/WaitFor.h"
#include "core/rdp/RdpCertificateProbeService.h"
#include "core/tls/CertificateFingerprint.h"
#include "tests/app/consoles/ConsoleTestClient.h"
#include "tests/app/consoles/WebConsole.h"
#include "tests/support/FreeRdpShadowServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestStores.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QSslCertificate>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Theme::Tone;
using App::Pages::RdpConsoleViewModel;
using Tests::FreeRdpShadowServer;

namespace {

// Pixels of the desktop canvas that are not black: the client drew a frame.
constexpr const char* DrawnPixelsScript = R"((function () {
  const host = document.querySelector('iron-remote-desktop');
  const canvas = host && host.shadowRoot && host.shadowRoot.querySelector('canvas');
  if (!canvas || !canvas.width) return -1;
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let drawn = 0;
  for (let i = 0; i < data.length; i += 4) if (data[i] || data[i + 1] || data[i + 2]) drawn++;
  return drawn;
})())";

struct RdpWebBed {
    explicit RdpWebBed(int port)
    {
        Identity = {QUuid::createUuid(), QStringLiteral("rdp"), QString::fromLatin1(FreeRdpShadowServer::User),
                    QString::fromLatin1(FreeRdpShadowServer::Password)};
        Stores.AddIdentity(Identity);
        Endpoint.Id = QUuid::createUuid();
        Endpoint.Type = Core::Endpoints::EndpointType::WindowsRdp;
        Endpoint.DisplayName = QStringLiteral("shadow");
        Endpoint.Url = QStringLiteral("127.0.0.1:%1").arg(port);
        Endpoint.Auth.Method = Core::Endpoints::AuthMethod::Identity;
        Endpoint.Auth.CredentialId = Identity.Id;
        QObject::connect(&Dialogs, &App::Framework::DialogService::changed, [this] {
            if (Dialogs.IsOpen()) {
                ++Questions;
                QMetaObject::invokeMethod(
                    &Dialogs, [this] { Dialogs.answer(true); }, Qt::QueuedConnection);
            }
        });
    }

    std::unique_ptr<RdpConsoleViewModel> Page(App::Pages::RdpConsoleRequest options = {})
    {
        return std::make_unique<RdpConsoleViewModel>(
            Endpoint, RdpConsoleViewModel::Services{Stores.Credentials, Stores.Trust, Probe, Connections, Dialogs},
            std::move(options));
    }

    Tests::TestStores Stores;
    std::shared_ptr<Core::Rdp::DefaultRdpConnectionFactory> Connections =
        std::make_shared<Core::Rdp::DefaultRdpConnectionFactory>();
    Core::Rdp::RdpCertificateProbeService Probe{Connections, [](const QString&) {}};
    App::Framework::DialogService Dialogs;
    int Questions = 0;
    Core::Credentials::IdentityCredential Identity;
    Core::Endpoints::EndpointConfig Endpoint;
};

QString ServerFingerprint(const FreeRdpShadowServer& server)
{
    QFile file(server.CertificatePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return Core::Tls::CertificateFingerprint::Compute(QSslCertificate(file.readAll(), QSsl::Pem));
}

} // namespace

TEST(RdpConsoleWebTest, ClientConnectsThroughThePageAndDrawsTheDesktop)
{
    TOLLGARD_REQUIRE_FREERDP();
    auto server = FreeRdpShadowServer::Start({});
    ASSERT_TRUE(server);
    RdpWebBed bed(server->Port());
    auto page = bed.Page({QSize(800, 600), std::nullopt, std::nullopt});
    Tests::WebConsole console(*page);
    ASSERT_TRUE(console.View);
    ASSERT_TRUE(Tests::PumpUntil(
        [&] { return console.Run(QStringLiteral("window.rdpState || ''")).toString() == QStringLiteral("waiting"); },
        30000))
        << console.Run(QStringLiteral("window.rdpState || ''")).toString().toStdString();

    Core::Async::WaitFor(page->ConnectAsync());
    ASSERT_TRUE(page->HasSession()) << page->StatusText().toStdString();
    EXPECT_EQ(bed.Questions, 1);
    EXPECT_EQ(Core::Async::WaitFor(bed.Stores.Trust.GetFingerprintAsync(bed.Endpoint.Id)), ServerFingerprint(*server));

    ASSERT_TRUE(Tests::PumpUntil(
        [&] { return console.Run(QStringLiteral("window.rdpState")).toString() == QStringLiteral("connected"); },
        30000))
        << console.Run(QStringLiteral("window.rdpState")).toString().toStdString() << " / "
        << page->StatusText().toStdString() << "\n"
        << console.Run(QStringLiteral("window.rdpLog.join('\\n')")).toString().toStdString() << "\n"
        << server->Output().toStdString();
    EXPECT_TRUE(page->IsRelaying());
    EXPECT_TRUE(
        Tests::PumpUntil([&] { return console.Run(QString::fromLatin1(DrawnPixelsScript)).toInt() > 1000; }, 20000))
        << console.Run(QString::fromLatin1(DrawnPixelsScript)).toInt();

    // Fitted, the whole desktop is inside the view.
    const QString fits = QStringLiteral(R"((function () {
      const canvas = document.querySelector('iron-remote-desktop').shadowRoot.querySelector('canvas');
      const box = canvas.getBoundingClientRect();
      return [box.left, box.top, box.right, box.bottom, window.innerWidth, window.innerHeight].map(Math.round).join(' ');
    })())");
    EXPECT_TRUE(Tests::PumpUntil(
        [&] {
            const QStringList v = console.Run(fits).toString().split(QLatin1Char(' '));
            return v.size() == 6 && v[0].toInt() >= 0 && v[1].toInt() >= 0 && v[2].toInt() <= v[4].toInt() &&
                   v[3].toInt() <= v[5].toInt() && v[2].toInt() - v[0].toInt() > 100;
        },
        5000))
        << console.Run(fits).toString().toStdString();

    // The commands reach the client: actual size shows the desktop's own
    // pixels; the keys and the click leave the session running. (Paste is
    // left out: the shadow server drops a session whose client announces
    // clipboard data.)
    const QString width =
        QStringLiteral("Math.round(document.querySelector('iron-remote-desktop').shadowRoot.querySelector('canvas')"
                       ".getBoundingClientRect().width)");
    const int fitted = console.Run(width).toInt();
    page->resetZoom();
    EXPECT_TRUE(Tests::PumpUntil([&] { return console.Run(width).toInt() == 800; }))
        << fitted << " -> " << console.Run(width).toInt();
    page->resetZoom();
    EXPECT_TRUE(Tests::PumpUntil([&] { return console.Run(width).toInt() == fitted; }));
    page->ctrlAltDel();
    page->rightClick();
    // Ctrl+V asks the page for the device clipboard first; with nothing on
    // it, the keys go on to the desktop as typed.
    QGuiApplication::clipboard()->clear();
    console.Run(
        QStringLiteral("window.rdpClient.ctrlV = () => window.rdpLog.push('ctrl+v');"
                       "window.dispatchEvent(new KeyboardEvent('keydown', {code: 'KeyV', key: 'v', ctrlKey: true}));"
                       "0"));
    EXPECT_TRUE(Tests::PumpUntil([&] {
        return console.Run(QStringLiteral("window.rdpLog[window.rdpLog.length - 1]")).toString() ==
               QStringLiteral("ctrl+v");
    }));
    Tests::Pump(300);
    EXPECT_EQ(console.Run(QStringLiteral("window.rdpState")).toString(), QStringLiteral("connected"))
        << page->StatusText().toStdString() << "\n"
        << console.Run(QStringLiteral("window.rdpLog.join('\\n')")).toString().toStdString() << "\n"
        << server->Output().toStdString();
    EXPECT_TRUE(page->IsRelaying());

    // The server going away ends the session calmly: the closed text, not
    // the client's complaint about a cut-off frame.
    server.reset();
    EXPECT_TRUE(Tests::PumpUntil(
        [&] { return console.Run(QStringLiteral("window.rdpState")).toString() == QStringLiteral("closed"); }, 10000))
        << console.Run(QStringLiteral("window.rdpState")).toString().toStdString();
    Tests::Pump(200);
    EXPECT_EQ(page->StatusText(), QStringLiteral("The remote desktop session was closed."));
    EXPECT_EQ(page->StatusTone(), Tone::Neutral);
}

// The page itself: the status line, the commands (off without a session),
// Try again, and full screen, which hides the commands and shows the way
// back until the page is left.
TEST(RdpConsoleWebTest, PageShowsTheStatusAndTheFullScreenControls)
{
    RdpWebBed bed(1);
    bed.Endpoint.Auth.CredentialId.reset();
    auto navigator = Tests::MakeNavigator();
    navigator.SetWindowShown(true);
    auto* page = static_cast<RdpConsoleViewModel*>(navigator.Push(bed.Page()));
    Tests::WebConsole console(*page);
    ASSERT_TRUE(console.Page);
    const auto item = [&](const char* name) { return console.Page->findChild<QQuickItem*>(QLatin1String(name)); };
    ASSERT_TRUE(Tests::PumpUntil([&] { return item("consoleStatus")->isVisible(); }));
    EXPECT_TRUE(item("consoleStatus")->property("text").toString().startsWith(QStringLiteral("This desktop needs")));
    // Nothing to act on: the commands are off and Try again is offered,
    // which runs a new attempt that ends the same way.
    for (const char* name : {"resetZoom", "paste", "rightClick", "moreCommands"}) {
        EXPECT_TRUE(item(name)->isVisible()) << name;
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(item("exitFullScreen")->isVisible());
    ASSERT_TRUE(item("consoleRetry")->isVisible());
    QMetaObject::invokeMethod(item("consoleRetry"), "clicked");
    ASSERT_TRUE(Tests::PumpUntil([&] { return item("consoleRetry")->isVisible(); }));
    EXPECT_TRUE(item("consoleStatus")->property("text").toString().startsWith(QStringLiteral("This desktop needs")));

    // The status is never drawn under the commands: beside them while it has
    // room there, on a line of its own above them in a narrow window.
    const auto rect = [&](const char* name) {
        QQuickItem* at = item(name);
        return at->mapRectToItem(console.Page, QRectF(0, 0, at->width(), at->height()));
    };
    const auto clearOfTheCommands = [&] {
        for (const char* name : {"consoleRetry", "resetZoom", "paste", "rightClick", "moreCommands"}) {
            if (rect("consoleStatus").intersects(rect(name))) {
                return false;
            }
        }
        return item("consoleStatus")->isVisible() && rect("consoleStatus").width() > 0 &&
               rect("consoleStatus").right() <= console.Page->width();
    };
    const auto beside = [&] { return rect("consoleStatus").bottom() > rect("consoleRetry").top(); };
    for (const int width : {900, 520, 900}) {
        console.Page->setWidth(width);
        EXPECT_TRUE(Tests::PumpUntil([&] { return clearOfTheCommands() && beside() == (width > 520); }))
            << width << " wide, the status at " << rect("consoleStatus").x() << "," << rect("consoleStatus").y()
            << " width " << rect("consoleStatus").width() << ", Try again at " << rect("consoleRetry").x() << ","
            << rect("consoleRetry").y();
    }

    page->enterFullScreen();
    EXPECT_TRUE(item("exitFullScreen")->isVisible());
    EXPECT_FALSE(item("resetZoom")->isVisible());
    EXPECT_TRUE(item("consoleStatus")->isVisible());
    QMetaObject::invokeMethod(item("exitFullScreen"), "clicked");
    EXPECT_FALSE(page->IsFullScreen());
    EXPECT_TRUE(item("resetZoom")->isVisible());

    page->enterFullScreen();
    navigator.Push(std::make_unique<Tests::EmptyRootPage>());
    EXPECT_FALSE(page->IsFullScreen());
    EXPECT_FALSE(item("exitFullScreen")->isVisible());
}

// The client keeps its page loaded while the page is covered: shown again,
// the page connects a new session and tells the client to start again, which
// connects through it and draws the desktop anew, also when the page is
// covered and shown within one turn. The pin from the first connect is
// trusted without asking again, and the end of the first run says nothing.
TEST(RdpConsoleWebTest, ClientConnectsAgainWhenThePageShowsAgain)
{
    TOLLGARD_REQUIRE_FREERDP();
    auto server = FreeRdpShadowServer::Start({});
    ASSERT_TRUE(server);
    RdpWebBed bed(server->Port());
    auto navigator = Tests::MakeNavigator();
    navigator.SetWindowShown(true);
    auto* page =
        static_cast<RdpConsoleViewModel*>(navigator.Push(bed.Page({QSize(800, 600), std::nullopt, std::nullopt})));
    Tests::WebConsole console(*page);
    ASSERT_TRUE(console.View);
    const auto state = [&] { return console.Run(QStringLiteral("window.rdpState || ''")).toString(); };
    const auto connected = [&] { return state() == QStringLiteral("connected"); };
    ASSERT_TRUE(Tests::PumpUntil(connected, 40000))
        << state().toStdString() << " / " << page->StatusText().toStdString() << "\n"
        << console.Run(QStringLiteral("window.rdpLog.join('\\n')")).toString().toStdString();

    for (const int coveredFor : {300, 0}) {
        // What the first run drew is wiped, so that a drawn desktop is the new run's.
        console.Run(QStringLiteral(
            "window.rdpState = 'covered';"
            "(function () { const c = document.querySelector('iron-remote-desktop')"
            ".shadowRoot.querySelector('canvas'); c.getContext('2d').clearRect(0, 0, c.width, c.height); })();"
            "0"));
        navigator.Push(std::make_unique<Tests::EmptyRootPage>());
        Tests::Pump(coveredFor);
        navigator.Pop();
        EXPECT_TRUE(Tests::PumpUntil(connected, 30000))
            << coveredFor << ": " << state().toStdString() << " / " << page->StatusText().toStdString() << "\n"
            << console.Run(QStringLiteral("window.rdpLog.join('\\n')")).toString().toStdString() << "\n"
            << server->Output().toStdString();
        EXPECT_TRUE(page->IsRelaying());
        EXPECT_TRUE(
            Tests::PumpUntil([&] { return console.Run(QString::fromLatin1(DrawnPixelsScript)).toInt() > 1000; }, 20000))
            << coveredFor;
        Tests::Pump(300);
        EXPECT_TRUE(page->StatusText().isEmpty()) << page->StatusText().toStdString();
    }
    EXPECT_EQ(bed.Questions, 1);
}
