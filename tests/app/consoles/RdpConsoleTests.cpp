// The RDP console page without its web client: connecting and trust with a
// scripted probe, the client's messages from a stand-in client, and the
// gateway relay through the real session to the in-process RDP listener.
#include "app/framework/DialogService.h"
#include "app/localization/AppStrings.h"
#include "app/pages/consoles/RdpConsoleViewModel.h"
#include "core/async/WaitFor.h"
#include "core/rdp/CredSspCodec.h"
#include "core/tls/CertificateFingerprint.h"
#include "core/tls/RdpTrustKey.h"
#include "tests/app/consoles/ConsoleTestClient.h"
#include "tests/core/rdp/RdpTestMessages.h"
#include "tests/support/FakeRdpListener.h"
#include "tests/support/FakeRdpProbe.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestStores.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Theme::Tone;
using App::Pages::ConsoleViewModel;
using App::Pages::RdpConsoleRequest;
using App::Pages::RdpConsoleViewModel;
using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointType;
using Core::Tls::TlsProbeResult;
using Tests::ConsoleTestClient;
using Tests::FakeRdpListener;
namespace Msg = Tests::Rdp;

namespace {

const QString Observed = QStringLiteral("SHA256:b2JzZXJ2ZWQtY2VydGlmaWNhdGUtZmluZ2VycHJpbnQ=");
const QString Older = QStringLiteral("SHA256:b2xkZXItY2VydGlmaWNhdGUtZmluZ2VycHJpbnQtLS0=");

// Answers every trust question as told and keeps what it asked.
struct DialogAnswers {
    explicit DialogAnswers(App::Framework::DialogService& dialogs) : Dialogs(dialogs)
    {
        QObject::connect(&dialogs, &App::Framework::DialogService::changed, [this] {
            if (Dialogs.IsOpen()) {
                Asked.append(Dialogs.Title() + QLatin1Char('|') + Dialogs.Message());
                QMetaObject::invokeMethod(
                    &Dialogs, [this] { Dialogs.answer(Accept); }, Qt::QueuedConnection);
            }
        });
    }
    App::Framework::DialogService& Dialogs;
    bool Accept = true;
    QStringList Asked;
};

class RdpConsolePageTest : public ::testing::Test {
public:
    RdpConsolePageTest()
    {
        Identity = {QUuid::createUuid(), QStringLiteral("admin"), QStringLiteral("CORP\\admin"),
                    QStringLiteral("Desk-pw1")};
        Stores.AddIdentity(Identity);
        Endpoint.Id = QUuid::createUuid();
        Endpoint.Type = EndpointType::WindowsRdp;
        Endpoint.DisplayName = QStringLiteral("desk01");
        Endpoint.Url = QStringLiteral("192.0.2.10");
        Endpoint.Auth.Method = AuthMethod::Identity;
        Endpoint.Auth.CredentialId = Identity.Id;
    }

    std::unique_ptr<RdpConsoleViewModel> Page(RdpConsoleRequest options = {},
                                              App::Platform::IOrientationLockService* orientation = nullptr)
    {
        return std::make_unique<RdpConsoleViewModel>(
            Endpoint,
            RdpConsoleViewModel::Services{Stores.Credentials, Stores.Trust, Probe,
                                          std::make_shared<Core::Rdp::DefaultRdpConnectionFactory>(), Dialogs,
                                          orientation},
            std::move(options));
    }

    static QStringList Typed(const ConsoleTestClient& client, const QString& type)
    {
        QStringList found;
        for (const QString& message : client.Messages) {
            if (QJsonDocument::fromJson(message.toUtf8()).object().value("t").toString() == type) {
                found.append(message);
            }
        }
        return found;
    }

    static QString Data(const QByteArray& bytes)
    {
        return QStringLiteral(R"({"t":"data","d":"%1"})").arg(QString::fromLatin1(bytes.toBase64()));
    }

    Tests::TestStores Stores;
    Tests::FakeRdpProbe Probe{TlsProbeResult(Observed)};
    App::Framework::DialogService Dialogs;
    DialogAnswers Answers{Dialogs};
    Core::Credentials::IdentityCredential Identity;
    Core::Endpoints::EndpointConfig Endpoint;
};

} // namespace

// Every way the connect stops before a session: the text, its colour, and
// whether the probe ran.
TEST_F(RdpConsolePageTest, ConnectStopsWithTheReasonAndNoSession)
{
    const QString identityRequired = QStringLiteral(
        "This desktop needs an identity credential with a user name and password. Choose one in the endpoint's "
        "settings.");
    struct Case {
        const char* Name;
        std::function<void(RdpConsolePageTest&)> Arrange;
        QString Status;
        Tone Color;
        int Probes;
    };
    const std::vector<Case> cases = {
        {"key authentication", [](auto& t) { t.Endpoint.Auth.Method = AuthMethod::SshKey; }, identityRequired,
         Tone::Danger, 0},
        {"identity without credential", [](auto& t) { t.Endpoint.Auth.CredentialId.reset(); }, identityRequired,
         Tone::Danger, 0},
        {"unknown credential", [](auto& t) { t.Endpoint.Auth.CredentialId = QUuid::createUuid(); }, identityRequired,
         Tone::Danger, 0},
        {"identity without password",
         [](auto& t) {
             t.Identity.Password.clear();
             t.Stores.UpdateIdentity(t.Identity);
         },
         identityRequired, Tone::Danger, 0},
        {"probe timed out",
         [](auto& t) {
             t.Probe.Answer = Core::Fail(Core::Failure(
                 Core::FailureKind::TimedOut, QStringLiteral("OperationCanceledError: The operation was canceled."),
                 std::nullopt, Core::FailureStage::Connect));
         },
         QStringLiteral("The remote desktop connection failed. 192.0.2.10 did not answer in time."), Tone::Danger, 1},
        {"probe refused",
         [](auto& t) {
             t.Probe.Answer =
                 Core::Fail(Core::Failure(Core::FailureKind::Refused, QStringLiteral("SocketError: Connection refused"),
                                          std::nullopt, Core::FailureStage::Connect));
         },
         QStringLiteral("The remote desktop connection failed. 192.0.2.10 refused the connection: nothing accepts "
                        "connections on that port, or a firewall blocks it."),
         Tone::Danger, 1},
        {"probe failed without message",
         [](auto& t) { t.Probe.Answer = Core::Fail(Core::Failure(Core::FailureKind::Failed)); },
         QStringLiteral("The remote desktop connection failed. Something went wrong with 192.0.2.10."), Tone::Danger,
         1},
        {"trust declined", [](auto& t) { t.Answers.Accept = false; },
         QStringLiteral("Not trusted: nothing was sent and nothing is kept."), Tone::Warning, 1},
    };
    const auto endpoint = Endpoint;
    const auto identity = Identity;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Endpoint = endpoint;
        Identity = identity;
        Stores.UpdateIdentity(Identity);
        Probe.Reset(TlsProbeResult(Observed));
        Answers.Accept = true;
        c.Arrange(*this);
        auto page = Page();
        ConsoleTestClient client(*page);
        client.Send(QStringLiteral(R"({"t":"ready"})"));
        Core::Async::WaitFor(page->ConnectAsync());
        EXPECT_EQ(page->StatusText(), c.Status);
        EXPECT_EQ(page->StatusTone(), c.Color);
        EXPECT_TRUE(!page->StatusText().isEmpty());
        EXPECT_FALSE(page->HasSession());
        EXPECT_EQ(Probe.CallTexts().size(), c.Probes);
        EXPECT_TRUE(Typed(client, QStringLiteral("start")).isEmpty());
    }
    EXPECT_EQ(Stores.CertificatePinSaves(), 0);
}

// Which host and port the probe and the client get, and where the pin lives.
TEST_F(RdpConsolePageTest, DestinationPortRulesAndTrustKey)
{
    struct Case {
        EndpointType Type;
        const char* Url;
        std::optional<int32_t> Override;
        std::optional<QString> Blob;
        const char* Probe;
        const char* Destination;
    };
    const Case cases[] = {
        {EndpointType::WindowsRdp, "192.0.2.10", std::nullopt, std::nullopt, "192.0.2.10:3389 -", "192.0.2.10:3389"},
        {EndpointType::WindowsRdp, "192.0.2.10:3390", std::nullopt, std::nullopt, "192.0.2.10:3390 -",
         "192.0.2.10:3390"},
        {EndpointType::WindowsSsh, "192.0.2.10:2222", std::nullopt, std::nullopt, "192.0.2.10:3389 -",
         "192.0.2.10:3389"},
        {EndpointType::WindowsSsh, "192.0.2.10:22", 2179, QStringLiteral("3f2a9c1e-0b7d-4e5f-9a61-2c4d8e7f1a03"),
         "192.0.2.10:2179 3f2a9c1e-0b7d-4e5f-9a61-2c4d8e7f1a03", "192.0.2.10:2179"},
        {EndpointType::WindowsRdp, "192.0.2.10:3390", 2179, std::nullopt, "192.0.2.10:2179 -", "192.0.2.10:2179"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Probe);
        Endpoint.Type = c.Type;
        Endpoint.Url = QString::fromLatin1(c.Url);
        Probe.Calls.clear();
        auto page = Page({std::nullopt, c.Override, c.Blob});
        ConsoleTestClient client(*page);
        Core::Async::WaitFor(page->ConnectAsync());
        ASSERT_TRUE(page->HasSession()) << page->StatusText().toStdString();
        EXPECT_EQ(Probe.CallTexts(), QStringList{QString::fromLatin1(c.Probe)});
        client.Send(QStringLiteral(R"({"t":"ready"})"));
        const QStringList starts = Typed(client, QStringLiteral("start"));
        ASSERT_EQ(starts.size(), 1);
        const QJsonObject start = QJsonDocument::fromJson(starts[0].toUtf8()).object().value("d").toObject();
        EXPECT_EQ(start.value("destination").toString(), QString::fromLatin1(c.Destination));
        EXPECT_EQ(page->TrustKey(), Core::Tls::RdpTrustKey(Endpoint.Id, c.Override));
    }
    // The Hyper-V console's pin is apart from the endpoint's own.
    const auto plain = Page();
    const auto hyperV = Page({std::nullopt, 2179, QStringLiteral("vm")});
    EXPECT_EQ(plain->TrustKey(), Endpoint.Id);
    EXPECT_NE(hyperV->TrustKey(), Endpoint.Id);
}

// First use asks with the observed fingerprint; an equal pin asks nothing
// and writes nothing; a different pin asks with both, stored first, and is
// replaced only when the user accepts.
TEST_F(RdpConsolePageTest, TrustOnFirstUseAndOnAChangedCertificate)
{
    {
        auto page = Page();
        Core::Async::WaitFor(page->ConnectAsync());
        ASSERT_EQ(Answers.Asked.size(), 1);
        EXPECT_TRUE(Answers.Asked[0].startsWith(QStringLiteral("Trust this server?|")));
        EXPECT_TRUE(Answers.Asked[0].contains(Observed));
        EXPECT_TRUE(page->HasSession());
        EXPECT_FALSE(!page->StatusText().isEmpty());
        EXPECT_EQ(Core::Async::WaitFor(Stores.Trust.GetFingerprintAsync(Endpoint.Id)), Observed);
        EXPECT_EQ(Stores.CertificatePinSaves(), 1);
    }
    {
        auto page = Page();
        Core::Async::WaitFor(page->ConnectAsync());
        EXPECT_EQ(Answers.Asked.size(), 1) << Answers.Asked.join("\n").toStdString();
        EXPECT_EQ(Stores.CertificatePinSaves(), 1);
        EXPECT_TRUE(page->HasSession());
    }
    Stores.SetCertificatePin(Endpoint.Id, Older);
    const int savesBefore = Stores.CertificatePinSaves();
    for (const bool accept : {false, true}) {
        Answers.Accept = accept;
        auto page = Page();
        Core::Async::WaitFor(page->ConnectAsync());
        const QString asked = Answers.Asked.last();
        EXPECT_TRUE(asked.startsWith(QStringLiteral("The server's identity changed|")));
        EXPECT_LT(asked.indexOf(Older), asked.indexOf(Observed));
        EXPECT_EQ(page->HasSession(), accept);
        EXPECT_EQ(Core::Async::WaitFor(Stores.Trust.GetFingerprintAsync(Endpoint.Id)), accept ? Observed : Older);
    }
    EXPECT_EQ(Stores.CertificatePinSaves(), savesBefore + 1);
}

// Start goes out once per connect, after both Ready and the connect in either
// order, with the size only when one was given; after leaving and coming
// back it waits for a new Ready.
TEST_F(RdpConsolePageTest, StartOncePerConnectAfterReady)
{
    Stores.SetCertificatePin(Endpoint.Id, Observed);
    auto navigator = Tests::MakeNavigator();
    navigator.SetWindowShown(true);
    auto* page = static_cast<RdpConsoleViewModel*>(navigator.Push(Page({QSize(1920, 1080), {}, {}})));
    ConsoleTestClient client(*page);
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    ASSERT_TRUE(Tests::PumpUntil([&] { return page->HasSession(); }));
    QStringList starts = Typed(client, QStringLiteral("start"));
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(starts[0], QStringLiteral(R"({"t":"start","d":{"destination":"192.0.2.10:3389","username":"CORP\\admin",)"
                                        R"("password":"Desk-pw1","width":1920,"height":1080}})"));
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    EXPECT_EQ(Typed(client, QStringLiteral("start")).size(), 1);

    navigator.Push(std::make_unique<Tests::EmptyRootPage>());
    EXPECT_FALSE(page->HasSession());
    navigator.Pop();
    // The client is told to drop its session and say Ready again.
    EXPECT_EQ(Typed(client, QStringLiteral("restart")).size(), 1);
    ASSERT_TRUE(Tests::PumpUntil([&] { return page->HasSession(); }));
    Tests::Pump(50);
    // Until then, what its earlier run sends is not the new session's.
    client.Send(Data("earlier run"));
    client.Send(QStringLiteral(R"({"t":"close"})"));
    Tests::Pump(50);
    EXPECT_TRUE(page->HasSession());
    EXPECT_TRUE(page->StatusText().isEmpty()) << page->StatusText().toStdString();
    EXPECT_EQ(Typed(client, QStringLiteral("start")).size(), 1);
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    EXPECT_EQ(Typed(client, QStringLiteral("start")).size(), 2);

    // Without a size the client fits its window.
    auto automatic = Page();
    ConsoleTestClient other(*automatic);
    Core::Async::WaitFor(automatic->ConnectAsync());
    other.Send(QStringLiteral(R"({"t":"ready"})"));
    starts = Typed(other, QStringLiteral("start"));
    ASSERT_EQ(starts.size(), 1);
    const QJsonObject start = QJsonDocument::fromJson(starts[0].toUtf8()).object().value("d").toObject();
    EXPECT_EQ(start.keys(), (QStringList{"destination", "password", "username"}));
}

// Messages that are not what the page expects change nothing and say why;
// the clipboard goes both ways; the session's end reaches the client.
TEST_F(RdpConsolePageTest, ClientMessagesStatusAndClipboard)
{
    Stores.SetCertificatePin(Endpoint.Id, Observed);
    auto page = Page();
    ConsoleTestClient client(*page);
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    Core::Async::WaitFor(page->ConnectAsync());
    ASSERT_TRUE(page->HasSession());

    client.Send(QStringLiteral("not json"));
    EXPECT_TRUE(!page->StatusText().isEmpty());
    EXPECT_EQ(page->StatusTone(), Tone::Danger);
    EXPECT_FALSE(page->StatusText().isEmpty());
    Tests::Pump(20);
    EXPECT_TRUE(Typed(client, QStringLiteral("debug")).last().contains(QStringLiteral("JsonException: ")));

    client.Send(QStringLiteral(R"({"t":"data","d":"***"})"));
    EXPECT_EQ(page->StatusText(),
              QStringLiteral("The remote desktop connection failed. The answer could not be understood. Details: The "
                             "console's client sent data that is not valid Base64."));
    Tests::Pump(20);
    EXPECT_TRUE(Typed(client, QStringLiteral("debug"))
                    .last()
                    .contains(QStringLiteral("FormatError: The data is not valid Base64.")));

    const int debugs = Typed(client, QStringLiteral("debug")).size();
    client.Send(QStringLiteral(R"({"t":"data","d":null})"));
    client.Send(QStringLiteral(R"({"t":"data","d":""})"));
    Tests::Pump(20);
    EXPECT_EQ(Typed(client, QStringLiteral("debug")).size(), debugs + 2);
    EXPECT_TRUE(page->HasSession());
    EXPECT_FALSE(page->IsRelaying());

    client.Send(QStringLiteral(R"({"t":"status","d":"error"})"));
    EXPECT_EQ(page->StatusText(), QStringLiteral("The remote desktop connection failed. Something went wrong."));
    // The client library's words go to the log only.
    client.Send(
        QStringLiteral(R"({"t":"status","d":"error","m":"[read frame by hint @ lib.rs:416] not enough bytes"})"));
    EXPECT_EQ(page->StatusText(), QStringLiteral("The remote desktop connection failed. Something went wrong."));
    client.Send(QStringLiteral(R"({"t":"status","d":"other"})"));
    EXPECT_EQ(page->StatusText(), QStringLiteral("The remote desktop connection failed. Something went wrong."));
    client.Send(QStringLiteral(R"({"t":"status","d":"closed"})"));
    EXPECT_EQ(page->StatusText(), QStringLiteral("The remote desktop session was closed."));
    EXPECT_EQ(page->StatusTone(), Tone::Neutral);

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    client.Send(QStringLiteral(R"({"t":"clip","d":"from the desktop"})"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("from the desktop"));
    client.Send(QStringLiteral(R"({"t":"clip","d":null})"));
    EXPECT_EQ(clipboard->text(), QString());

    page->pasteClipboard();
    EXPECT_TRUE(Typed(client, QStringLiteral("paste")).isEmpty());
    clipboard->setText(QStringLiteral("h\u00e9llo \"quoted\""));
    client.Send(QStringLiteral(R"({"t":"paste-req"})"));
    page->pasteClipboard();
    EXPECT_EQ(Typed(client, QStringLiteral("paste")),
              QStringList(2, QStringLiteral(R"({"t":"paste","d":"h)") + QStringLiteral("\u00e9") +
                                 QStringLiteral(R"(llo \"quoted\""})")));

    client.Send(QStringLiteral(R"({"t":"close"})"));
    EXPECT_FALSE(page->HasSession());
    client.Send(QStringLiteral(R"({"t":"close"})"));
    client.Send(Data("after close"));
    EXPECT_FALSE(page->HasSession());
}

TEST_F(RdpConsolePageTest, CommandsAndFullScreenEndWithThePage)
{
    auto navigator = Tests::MakeNavigator();
    navigator.SetWindowShown(true);
    Probe.Answer = Core::Fail(Core::Failure(Core::FailureKind::Failed));
    auto* page = static_cast<RdpConsoleViewModel*>(navigator.Push(Page()));
    ConsoleTestClient client(*page);
    // The stores outlive the connect the appearing started.
    ASSERT_TRUE(Tests::PumpUntil([&] { return page->StatusTone() == Tone::Danger; }));
    page->resetZoom();
    page->rightClick();
    page->ctrlAltDel();
    EXPECT_EQ(client.Messages.mid(client.Messages.size() - 3),
              (QStringList{R"({"t":"zoom"})", R"({"t":"rclick"})", R"({"t":"cad-rdp"})"}));
    page->enterFullScreen();
    EXPECT_TRUE(page->IsFullScreen());
    navigator.Push(std::make_unique<Tests::EmptyRootPage>());
    EXPECT_FALSE(page->IsFullScreen());
}

// A device's screen is held in landscape while the desktop shows: locked on
// each appearing, let go when the page is covered and when it closes.
TEST_F(RdpConsolePageTest, HoldsLandscapeWhileShown)
{
    struct RecordingLock final : App::Platform::IOrientationLockService {
        QStringList Calls;
        void LockLandscape() override { Calls.append(QStringLiteral("lock")); }
        void Unlock() override { Calls.append(QStringLiteral("unlock")); }
    } orientation;
    auto navigator = Tests::MakeNavigator();
    navigator.SetWindowShown(true);
    Probe.Answer = Core::Fail(Core::Failure(Core::FailureKind::Failed));
    auto* page = navigator.Push(Page({}, &orientation));
    EXPECT_EQ(orientation.Calls, QStringList{"lock"});
    navigator.Push(std::make_unique<Tests::EmptyRootPage>());
    navigator.Pop();
    EXPECT_EQ(orientation.Calls, (QStringList{"lock", "unlock", "lock"}));
    ASSERT_TRUE(Tests::PumpUntil([&] { return page->StatusTone() == Tone::Danger; }));
    navigator.Pop();
    EXPECT_EQ(orientation.Calls, (QStringList{"lock", "unlock", "lock", "unlock"}));
}

namespace {

// The page against the in-process RDP listener, with its real certificate.
class RdpConsoleRelayTest : public RdpConsolePageTest {
protected:
    void Listen(FakeRdpListener::Options options)
    {
        Listener = std::make_unique<FakeRdpListener>(options);
        Endpoint.Url = QStringLiteral("127.0.0.1:%1").arg(Listener->Port());
        Fingerprint = Core::Tls::CertificateFingerprint::Compute(Listener->Identity().Certificate);
        Probe.Answer = TlsProbeResult(Fingerprint);
    }

    QByteArray Request() const
    {
        return Msg::CleanPathRequest(QStringLiteral("127.0.0.1:%1").arg(Listener->Port()),
                                     Msg::ClientX224Request(0x01));
    }

    std::unique_ptr<FakeRdpListener> Listener;
    QString Fingerprint;
};

} // namespace

// The first data is the request, answered with one frame; data sent while
// the exchange runs waits for it (no second exchange); after it bytes go
// both ways in order; the server's end reaches the client.
TEST_F(RdpConsoleRelayTest, AnswersTheRequestThenRelaysBothWays)
{
    Listen({.HyperV = false});
    auto page = Page();
    ConsoleTestClient client(*page);
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    Core::Async::WaitFor(page->ConnectAsync());
    ASSERT_TRUE(page->HasSession()) << page->StatusText().toStdString();

    client.Send(Data(Request()));
    client.Send(Data("first "));
    client.Send(Data("second"));
    ASSERT_TRUE(Tests::PumpUntil([&] { return page->IsRelaying(); })) << page->StatusText().toStdString();
    ASSERT_EQ(client.Frames, 1);
    const auto response = Msg::ReadCleanPathResponse(client.Output);
    EXPECT_EQ(response.X224, FakeRdpListener::DefaultConfirm());
    ASSERT_TRUE(Tests::PumpUntil([&] { return Listener->Received == "first second"; }))
        << Listener->Received.toStdString();
    EXPECT_EQ(Listener->Accepted(), 1);

    client.Send(Data(" third"));
    ASSERT_TRUE(Tests::PumpUntil([&] { return Listener->Received.endsWith(" third"); }));
    Listener->Send("from the server");
    ASSERT_TRUE(client.WaitForOutput("from the server"));
    EXPECT_GE(Typed(client, QStringLiteral("debug")).size(), 1);
    EXPECT_FALSE(Typed(client, QStringLiteral("debug")).join(QLatin1Char('\n')).contains(Identity.Password));

    Listener->CloseClient();
    ASSERT_TRUE(Tests::PumpUntil(
        [&] { return page->StatusText() == QStringLiteral("The remote desktop session was closed."); }));
    EXPECT_TRUE(client.Messages.contains(QStringLiteral(R"({"t":"closed"})")));
}

// The client's CredSSP runs through the relay, which tells a refused login by
// what the server does with the client's proof: it hangs up (as servers
// answer a failed NTLM logon), answers with an error code, or (extended
// CredSSP) takes the proof and denies the account. The page says so by the
// kind's sentence, and the client's own complaint that follows is only logged.
// A server that ends the connection before the proof, or after taking it, has
// closed the session.
TEST_F(RdpConsoleRelayTest, ARefusedLoginThroughTheRelayIsToldByItsKind)
{
    namespace CredSsp = Core::Rdp::CredSsp;
    const QByteArray negotiate = CredSsp::CredSspCodec::BuildNegoTokenRequest("NTLMSSP-negotiate");
    const QByteArray proof = CredSsp::CredSspCodec::BuildNegoTokenRequest("NTLMSSP-authenticate", "sealed hash");
    const QByteArray taken = CredSsp::CredSspCodec::BuildNegoTokenRequest({}, "sealed answer");
    // { version 6, errorCode } with an NTSTATUS.
    const auto refusal = [](quint32 status) {
        QByteArray code(4, '\0');
        qToBigEndian(status, code.data());
        return QByteArray("\x30\x0D\xA0\x03\x02\x01\x06\xA4\x06\x02\x04", 11) + code;
    };
    QByteArray extendedConfirm = FakeRdpListener::DefaultConfirm();
    extendedConfirm[15] = 0x08;
    const QString refused =
        QStringLiteral("The remote desktop connection failed. 127.0.0.1 refused the user name, password or key.");
    const QString denied =
        QStringLiteral("The remote desktop connection failed. The account has no right to do this on 127.0.0.1.");
    const QString closed = QStringLiteral("The remote desktop session was closed.");
    struct Case {
        const char* Name;
        QByteArray Confirm;
        QList<QByteArray> FromClient;
        QByteArray FromServer;
        QString Status;
        Tone StatusTone;
    };
    const Case cases[] = {
        {"hung up after the proof, in two pieces",
         FakeRdpListener::DefaultConfirm(),
         {negotiate, proof.left(5), proof.mid(5)},
         {},
         refused,
         Tone::Danger},
        {"STATUS_LOGON_FAILURE",
         FakeRdpListener::DefaultConfirm(),
         {negotiate, proof},
         refusal(0xC000006D),
         refused,
         Tone::Danger},
        {"STATUS_ACCESS_DENIED",
         FakeRdpListener::DefaultConfirm(),
         {negotiate, proof},
         refusal(0xC0000022),
         denied,
         Tone::Danger},
        {"the account denied by the extended protocol",
         extendedConfirm,
         {negotiate, proof},
         taken + QByteArray("\x05\0\0\0", 4),
         denied,
         Tone::Danger},
        {"hung up before the proof", FakeRdpListener::DefaultConfirm(), {negotiate}, {}, closed, Tone::Neutral},
        {"hung up after taking the proof",
         FakeRdpListener::DefaultConfirm(),
         {negotiate, proof},
         taken,
         closed,
         Tone::Neutral},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Listen({.HyperV = false, .Confirm = c.Confirm});
        auto page = Page();
        ConsoleTestClient client(*page);
        client.Send(QStringLiteral(R"({"t":"ready"})"));
        Core::Async::WaitFor(page->ConnectAsync());
        ASSERT_TRUE(page->HasSession()) << page->StatusText().toStdString();
        client.Send(Data(Request()));
        ASSERT_TRUE(Tests::PumpUntil([&] { return page->IsRelaying(); })) << page->StatusText().toStdString();
        QByteArray sent;
        for (const QByteArray& bytes : c.FromClient) {
            client.Send(Data(bytes));
            sent += bytes;
        }
        ASSERT_TRUE(Tests::PumpUntil([&] { return Listener->Received == sent; }));
        if (!c.FromServer.isEmpty()) {
            Listener->Send(c.FromServer);
            ASSERT_TRUE(client.WaitForOutput(c.FromServer));
        }
        Listener->CloseClient();
        ASSERT_TRUE(Tests::PumpUntil([&] { return page->StatusText() == c.Status; }))
            << page->StatusText().toStdString();
        EXPECT_EQ(page->StatusTone(), c.StatusTone);
        if (c.StatusTone == Tone::Danger) {
            // The client's complaint about the cut-off connection comes next.
            client.Send(QStringLiteral(
                R"({"t":"status","d":"error","m":"[read frame by hint @ lib.rs:416] not enough bytes"})"));
            EXPECT_EQ(page->StatusText(), c.Status);
        }
    }
}

// A server that presents another certificate than the one accepted fails the
// exchange in the mismatch colour and sends the client nothing.
TEST_F(RdpConsoleRelayTest, AnotherCertificateAtTheExchangeIsAMismatch)
{
    Listen({.HyperV = false});
    Probe.Answer = TlsProbeResult(Observed);
    Stores.SetCertificatePin(Endpoint.Id, Observed);
    auto page = Page();
    ConsoleTestClient client(*page);
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    Core::Async::WaitFor(page->ConnectAsync());
    client.Send(Data(Request()));
    ASSERT_TRUE(Tests::PumpUntil([&] { return !page->StatusText().isEmpty(); }));
    EXPECT_EQ(page->StatusTone(), Tone::Warning);
    EXPECT_EQ(client.Frames, 0);
    EXPECT_FALSE(page->IsRelaying());
    EXPECT_TRUE(page->HasSession());
}

// The Hyper-V console: the preconnection blob and CredSSP with the identity
// happen in the page's own session, before the client is answered.
TEST_F(RdpConsoleRelayTest, HyperVConsoleAuthenticatesWithTheIdentity)
{
    Listen({});
    Identity.Username = QStringLiteral("hvuser");
    Identity.Password = QStringLiteral("Hv-Test-pw1");
    Stores.UpdateIdentity(Identity);
    Endpoint.Type = EndpointType::WindowsSsh;
    Endpoint.Url = QStringLiteral("127.0.0.1:22");
    const QString vm = QStringLiteral("3f2a9c1e-0b7d-4e5f-9a61-2c4d8e7f1a03");
    auto page = Page({QSize(1024, 768), Listener->Port(), vm});
    ConsoleTestClient client(*page);
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    Core::Async::WaitFor(page->ConnectAsync());
    ASSERT_TRUE(page->HasSession()) << page->StatusText().toStdString();
    EXPECT_EQ(Core::Async::WaitFor(Stores.Trust.GetFingerprintAsync(page->TrustKey())), Fingerprint);
    EXPECT_FALSE(Core::Async::WaitFor(Stores.Trust.GetFingerprintAsync(Endpoint.Id)).has_value());

    client.Send(Data(Request()));
    ASSERT_TRUE(Tests::PumpUntil([&] { return page->IsRelaying(); }, 15000))
        << page->StatusText().toStdString() << Listener->Failure.toStdString();
    EXPECT_TRUE(Listener->ProofVerified);
    EXPECT_EQ(Listener->DelegatedUser, QStringLiteral("hvuser"));
    EXPECT_EQ(Listener->DelegatedPassword, QStringLiteral("Hv-Test-pw1"));
}

namespace {

struct German {
    German() { App::Localization::AppStrings::Apply(QStringLiteral("de")); }
    ~German() { App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage); }
};

// The words that must not reach a German page: ours in English, and codes.
void ExpectNoEnglishOrCode(const QString& text)
{
    for (const char* words :
         {"TPKT header", "TLS failed", "wrong version", "The server", "CredSSP failed", "0x", "error code"}) {
        EXPECT_FALSE(text.contains(QString::fromLatin1(words))) << text.toStdString();
    }
}

} // namespace

// In German, the start-up's failures read in German after the kind's
// sentence: the real probe against a peer whose reply is not RDP or not TLS,
// and the Hyper-V console's CredSSP refused by the server.
TEST_F(RdpConsoleRelayTest, StartUpFailuresInGerman)
{
    const German german;
    Core::Rdp::RdpCertificateProbeService realProbe(std::make_shared<Core::Rdp::DefaultRdpConnectionFactory>(),
                                                    [](const QString&) {});
    struct Case {
        const char* Name;
        QList<QByteArray> Replies;
        const char* Status;
    };
    const Case cases[] = {
        {"a TPKT header shorter than itself",
         {QByteArray("\x03\x00\x00\x02", 4)},
         "Die Remotedesktopverbindung ist fehlgeschlagen. Die Antwort von 127.0.0.1 ließ sich nicht verstehen. "
         "Einzelheiten: Der TPKT-Kopf des Servers kündigt 2 Bytes an, weniger als seine eigenen 4."},
        {"plain text where the TLS handshake belongs",
         {FakeRdpListener::DefaultConfirm(), "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"},
         "Die Remotedesktopverbindung ist fehlgeschlagen. Die Antwort von 127.0.0.1 ließ sich nicht verstehen. "
         "Einzelheiten: Der Server spricht auf diesem Port kein TLS."},
        {"a hang-up on the client's hello",
         {FakeRdpListener::DefaultConfirm(), {}},
         "Die Remotedesktopverbindung ist fehlgeschlagen. Die Antwort von 127.0.0.1 ließ sich nicht verstehen. "
         "Einzelheiten: Der Server hat die Verbindung während des TLS-Handshakes geschlossen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Tests::ScriptedTcpServer peer(c.Replies);
        Endpoint.Url = QStringLiteral("127.0.0.1:%1").arg(peer.Port());
        RdpConsoleViewModel page(Endpoint, {Stores.Credentials, Stores.Trust, realProbe,
                                            std::make_shared<Core::Rdp::DefaultRdpConnectionFactory>(), Dialogs});
        ConsoleTestClient client(page);
        client.Send(QStringLiteral(R"({"t":"ready"})"));
        Core::Async::WaitFor(page.ConnectAsync());
        EXPECT_EQ(page.StatusText(), QString::fromUtf8(c.Status));
        EXPECT_EQ(page.StatusTone(), Tone::Danger);
        ExpectNoEnglishOrCode(page.StatusText());
        EXPECT_FALSE(page.HasSession());
    }

    // A wrong password: the server answers CredSSP with STATUS_LOGON_FAILURE.
    Listen({});
    Identity.Username = QStringLiteral("hvuser");
    Identity.Password = QStringLiteral("not-the-password");
    Stores.UpdateIdentity(Identity);
    Endpoint.Type = EndpointType::WindowsSsh;
    Endpoint.Url = QStringLiteral("127.0.0.1:22");
    auto page = Page({QSize(1024, 768), Listener->Port(), QStringLiteral("3f2a9c1e-0b7d-4e5f-9a61-2c4d8e7f1a03")});
    ConsoleTestClient client(*page);
    client.Send(QStringLiteral(R"({"t":"ready"})"));
    Core::Async::WaitFor(page->ConnectAsync());
    ASSERT_TRUE(page->HasSession()) << page->StatusText().toStdString();
    client.Send(Data(Request()));
    ASSERT_TRUE(Tests::PumpUntil([&] { return page->StatusTone() == Tone::Danger; }, 15000))
        << page->StatusText().toStdString();
    EXPECT_EQ(page->StatusText(), QStringLiteral("Die Remotedesktopverbindung ist fehlgeschlagen. 127.0.0.1 hat "
                                                 "Benutzername, Passwort oder Schlüssel abgelehnt."));
    EXPECT_EQ(page->StatusTone(), Tone::Danger);
    EXPECT_FALSE(Listener->ProofVerified);
    EXPECT_EQ(client.Frames, 0);
}
