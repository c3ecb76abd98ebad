#include "app/localization/AppStrings.h"
#include "app/pages/consoles/EsxiConsoleViewModel.h"
#include "core/async/WaitFor.h"
#include "core/common/PinMismatchMessage.h"
#include "core/esxi/EsxiConsoleTicketService.h"
#include "core/tls/CertificateFingerprint.h"
#include "tests/app/consoles/ConsoleTestClient.h"
#include "tests/app/consoles/WebConsole.h"
#include "tests/support/FakeVim25Server.h"
#include "tests/support/FakeWebMksServer.h"
#include "tests/support/PeerRequirement.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestPki.h"
#include "tests/support/TestStores.h"
#include "tests/support/VncServerFixture.h"

#include <QWebSocket>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Theme::Tone;
using App::Pages::ConsoleViewModel;
using App::Pages::EsxiConsoleViewModel;
using Core::Esxi::EsxiWebMksTicket;
using Core::Esxi::EsxiWebMksTicketResult;
using Tests::ConsoleTestClient;

namespace {

const QString Ticket = QStringLiteral("a+b/c=");

// Answers the ticket request from the test.
class ScriptedTickets final : public Core::Esxi::IEsxiConsoleTicketService {
public:
    QCoro::Task<Core::Tls::TlsProbeResult> ProbeCertificateAsync(QString, Core::Async::CancellationToken) override
    {
        co_return Core::Tls::TlsProbeResult(QStringLiteral("SHA256:unused"));
    }
    QCoro::Task<EsxiWebMksTicketResult> AcquireWebMksTicketAsync(Core::Endpoints::EndpointConfig, std::int32_t vmId,
                                                                 QString vmName,
                                                                 Core::Async::CancellationToken) override
    {
        Requests.append(QStringLiteral("%1 %2").arg(vmId).arg(vmName));
        // A copy: QCoro 0.8 moves from an lvalue that is co_returned.
        co_return EsxiWebMksTicketResult(Answer);
    }
    EsxiWebMksTicketResult Answer;
    QStringList Requests;
};

class EsxiConsolePageTest : public ::testing::Test {
protected:
    EsxiConsolePageTest()
    {
        Endpoint.Id = QUuid::createUuid();
        Tickets.Answer = Core::Esxi::EsxiWebMksTicket{QStringLiteral("127.0.0.1"), Server.Port(), Ticket};
        Stores.SetCertificatePin(
            Endpoint.Id, Core::Tls::CertificateFingerprint::Compute(Tests::SharedLocalAuthority().Server.Certificate));
    }

    std::unique_ptr<EsxiConsoleViewModel> Page()
    {
        return std::make_unique<EsxiConsoleViewModel>(Endpoint, 7, QStringLiteral("web01"), Tickets, Stores.Trust);
    }

    Tests::FakeWebMksServer Server{Tests::SharedLocalAuthority().Server, "/ticket/a%2Bb%2Fc%3D"};
    Tests::TestStores Stores;
    ScriptedTickets Tickets;
    Core::Endpoints::EndpointConfig Endpoint;
};

} // namespace

// The ticket for the named machine, the host's WebMKS socket under the pin,
// bytes both ways, Start with the ticket once the client is ready, the
// host's close.
TEST_F(EsxiConsolePageTest, RelaysTheWebMksConsole)
{
    Server.SetScript([](QWebSocket& console) { console.sendBinaryMessage("RFB 003.008\n"); });
    auto page = Page();
    EXPECT_EQ(page->Title(), "web01");
    ConsoleTestClient client(*page);
    Core::Async::WaitFor(page->ConnectAsync());
    ASSERT_TRUE(page->HasSession()) << page->StatusText().toStdString();
    EXPECT_EQ(Tickets.Requests, QStringList{"7 web01"});
    EXPECT_TRUE(client.WaitForOutput("RFB 003.008\n"));
    EXPECT_TRUE(client.Messages.filter("start").isEmpty());
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    EXPECT_EQ(client.Messages.filter("start"), QStringList{R"({"t":"start","d":"a+b/c="})"});

    client.Send(QStringLiteral(R"({"t":"data","d":"UkZCIDAwMy4wMDgK"})"));
    ASSERT_TRUE(Tests::PumpUntil([&] { return Server.Received.size() == 1; }));
    EXPECT_EQ(Server.Received[0], "RFB 003.008\n");

    Server.Console->close();
    ASSERT_TRUE(Tests::PumpUntil([&] { return client.Messages.contains(R"({"t":"closed"})"); }));
    EXPECT_EQ(page->StatusText(), "The session was closed.");
    EXPECT_EQ(page->StatusTone(), Tone::Neutral);
}

TEST_F(EsxiConsolePageTest, FailuresShowTheirColourAndLeaveNoSession)
{
    struct Case {
        const char* name;
        EsxiWebMksTicketResult answer;
        bool wrongPin;
        Tone color;
        const char* text;
    };
    const Case cases[] = {
        {"ticket refused", Core::Fail(Core::Failure(Core::FailureKind::HostError, QStringLiteral("No such machine"))),
         false, Tone::Danger, "The console connection failed. The host reported an error. Details: No such machine"},
        {"ticket mismatch",
         Core::Fail(Core::Failure(Core::FailureKind::IdentityChanged, QStringLiteral("Certificate differs"),
                                  Core::PinMismatchStatement(QStringLiteral("AA"), QStringLiteral("BB")),
                                  Core::FailureStage::Identity)),
         false, Tone::Warning,
         "The console connection failed. The host's identity differs from the one you confirmed. Details: Confirmed "
         "was AA, the server presented BB; its key has changed: it may have been reinstalled, or someone may be "
         "intercepting the connection."},
        {"socket mismatch", Tickets.Answer, true, Tone::Warning, nullptr},
    };
    for (const auto& c : cases) {
        Tickets.Answer = c.answer;
        if (c.wrongPin) {
            Stores.SetCertificatePin(
                Endpoint.Id, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
        }
        auto page = Page();
        Core::Async::WaitFor(page->ConnectAsync());
        EXPECT_FALSE(page->HasSession()) << c.name;
        EXPECT_EQ(page->StatusTone(), c.color) << c.name;
        if (c.text) {
            EXPECT_EQ(page->StatusText(), QString::fromLatin1(c.text)) << c.name;
        }
    }
    EXPECT_EQ(Server.ConsolesOpened, 0);
}

// In German, what the host's web-services API refused or sent that could not
// be used, through the real ticket service: the kind's sentence, then the
// reason in German with the host's own words as they came; no English
// sentence of ours.
TEST_F(EsxiConsolePageTest, TicketFailuresReadInGerman)
{
    struct German {
        German() { App::Localization::AppStrings::Apply(QStringLiteral("de")); }
        ~German() { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); }
    } german;
    const Tests::TestIdentity& identity = Tests::SharedLocalAuthority().Server;
    const QUuid credentialId = QUuid::createUuid();
    Stores.AddIdentity({credentialId, QStringLiteral("esx root"), QStringLiteral("root"), QStringLiteral("pw")});
    Endpoint.Url = QStringLiteral("127.0.0.1");
    Endpoint.Auth = {.Method = Core::Endpoints::AuthMethod::Identity, .CredentialId = credentialId};
    Stores.SetCertificatePin(Endpoint.Id, Core::Tls::CertificateFingerprint::Compute(identity.Certificate));

    struct Case {
        const char* name;
        std::function<void(Tests::FakeVim25Server&)> serve;
        QString vmName;
        QString text;
    };
    const QString prefix = QStringLiteral("Die Konsolenverbindung ist fehlgeschlagen. ");
    const Case cases[] = {
        {"login refused",
         [](Tests::FakeVim25Server& host) {
             host.SetFault(QStringLiteral("Login"), QStringLiteral("Cannot complete login"));
         },
         QStringLiteral("web01"), prefix + QStringLiteral("Benutzername, Passwort oder Schlüssel wurde abgelehnt.")},
        {"listing refused",
         [](Tests::FakeVim25Server& host) {
             host.SetFault(QStringLiteral("RetrieveProperties"), QStringLiteral("The session is not authenticated."));
         },
         QStringLiteral("web01"),
         prefix + QStringLiteral("Der Host hat einen Fehler gemeldet. Einzelheiten: Der Host konnte seine virtuellen "
                                 "Maschinen nicht auflisten: The session is not authenticated.")},
        {"no ticket", [](Tests::FakeVim25Server& host) { host.SetTicket(QString(), QStringLiteral("443")); },
         QStringLiteral("web01"),
         prefix + QStringLiteral("Die Antwort ließ sich nicht verstehen. Einzelheiten: Der Host lieferte kein "
                                 "Konsolenticket.")},
        {"machine not on the host", [](Tests::FakeVim25Server&) {}, QStringLiteral("db02"),
         QStringLiteral("Auf dem Host gibt es keine virtuelle Maschine namens „db02“ (ID 7); er hat: web01.")},
    };
    for (const Case& c : cases) {
        Tests::FakeVim25Server host(identity);
        host.AddUser(QStringLiteral("root"), QStringLiteral("pw"));
        host.AddVm(QStringLiteral("3"), QStringLiteral("web01"));
        c.serve(host);
        Core::Esxi::EsxiConsoleTicketService tickets(Stores.Credentials, Stores.Trust, host.Port());
        EsxiConsoleViewModel page(Endpoint, 7, c.vmName, tickets, Stores.Trust);
        Core::Async::WaitFor(page.ConnectAsync());
        EXPECT_FALSE(page.HasSession()) << c.name;
        EXPECT_EQ(page.StatusText(), c.text) << c.name;
        EXPECT_EQ(page.StatusTone(), Tone::Danger) << c.name;
    }

    // A reply that is not XML: the parser's own words stand in the German reason.
    Tests::FakeVim25Server html(identity);
    html.AddUser(QStringLiteral("root"), QStringLiteral("pw"));
    html.SetRawReply(QStringLiteral("CreateContainerView"), 503, "<html><body>Service Unavailable<br></body></html>");
    Core::Esxi::EsxiConsoleTicketService tickets(Stores.Credentials, Stores.Trust, html.Port());
    EsxiConsoleViewModel page(Endpoint, 7, QStringLiteral("web01"), tickets, Stores.Trust);
    Core::Async::WaitFor(page.ConnectAsync());
    const QString text = page.StatusText();
    EXPECT_TRUE(text.startsWith(prefix + QStringLiteral("Die Antwort ließ sich nicht verstehen. Einzelheiten: Die "
                                                        "Antwort des Hosts ist kein XML: ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(Zeile 1, Spalte "))) << text.toStdString();
    for (const char* english : {"The host", "reply is not XML", "line", "column", "503"}) {
        EXPECT_FALSE(text.contains(QString::fromLatin1(english))) << text.toStdString();
    }
}

// noVNC in Chromium through the page and the host's WebMKS socket, which
// carries a real VNC server's screen (the ticket is its password): the RFB
// handshake completes and the framebuffer is drawn.
TEST_F(EsxiConsolePageTest, NoVncDrawsTheScreenTheConsoleCarries)
{
    TOLLGARD_REQUIRE_AVAILABLE("TigerVNC", Tests::VncServerFixture::UnavailableReason());
    auto vnc = Tests::VncServerFixture::Start(Ticket);
    ASSERT_TRUE(vnc);
    Server.RelayTo(static_cast<quint16>(vnc->Port()));

    auto page = Page();
    {
        Tests::WebConsole web(*page);
        ASSERT_TRUE(web.View);
        Core::Async::WaitFor(page->ConnectAsync());
        ASSERT_TRUE(page->HasSession()) << page->StatusText().toStdString();
        EXPECT_TRUE(web.WaitForVncConnected()) << page->StatusText().toStdString();
        EXPECT_TRUE(Tests::PumpUntil([&] { return web.VncScreenDrawn(); }, 20000));
        EXPECT_EQ(web.Run(QStringLiteral("rfb._fbWidth")).toInt(), 640);
        EXPECT_TRUE(Server.Problems.isEmpty()) << Server.Problems.join(u'\n').toStdString();
    }
    // Leaving the page closes the host's socket, and the relay to the VNC server with it.
    page.reset();
    EXPECT_TRUE(Tests::PumpUntil([&] { return Server.Console.isNull() || !Server.Console->isValid(); }));
}

// Covered and shown again, the page opens a new WebMKS console and noVNC,
// told to start again, draws it.
TEST_F(EsxiConsolePageTest, NoVncConnectsAgainWhenThePageShowsAgain)
{
    TOLLGARD_REQUIRE_AVAILABLE("TigerVNC", Tests::VncServerFixture::UnavailableReason());
    auto vnc = Tests::VncServerFixture::Start(Ticket);
    ASSERT_TRUE(vnc);
    Server.RelayTo(static_cast<quint16>(vnc->Port()));

    auto navigator = Tests::MakeNavigator();
    navigator.SetWindowShown(true);
    auto* page = static_cast<EsxiConsoleViewModel*>(navigator.Push(Page()));
    Tests::WebConsole web(*page);
    ASSERT_TRUE(web.View);
    ASSERT_TRUE(web.WaitForVncConnected()) << page->StatusText().toStdString();

    web.Run(QStringLiteral("window.vncState = 'covered'; 0"));
    navigator.Push(std::make_unique<Tests::EmptyRootPage>());
    Tests::Pump(300);
    navigator.Pop();
    EXPECT_TRUE(web.WaitForVncConnected()) << page->StatusText().toStdString();
    EXPECT_EQ(Server.ConsolesOpened, 2);
    EXPECT_TRUE(Tests::PumpUntil([&] { return web.VncScreenDrawn(); }, 20000));
    Tests::Pump(300);
    EXPECT_TRUE(page->StatusText().isEmpty()) << page->StatusText().toStdString();
    EXPECT_TRUE(Server.Problems.isEmpty()) << Server.Problems.join(u'\n').toStdString();
}
