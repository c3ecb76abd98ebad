// Console tickets from the host's web-services API, against a fake vim25
// endpoint over HTTPS on loopback.
#include "core/async/WaitFor.h"
#include "core/common/PinMismatchMessage.h"
#include "core/esxi/EsxiConsoleTicketService.h"
#include "core/tls/CertificateFingerprint.h"

#include "tests/support/FakeVim25Server.h"
#include "tests/support/TestStores.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestPki.h"

#include <gtest/gtest.h>

using namespace Tollgard;
using namespace Tollgard::Core;
using namespace Tollgard::Core::Esxi;
using Tests::FakeVim25Server;

namespace {

const QString Password = QStringLiteral(R"(p<&>"'w)");

EsxiWebMksTicketResult Refused(QString message, FailureKind kind, std::optional<UserText> reason, FailureStage stage)
{
    return Fail(Failure(kind, std::move(message), std::move(reason), stage));
}

class EsxiTicketTest : public ::testing::Test {
protected:
    EsxiTicketTest()
        : identity(Tests::SharedLocalAuthority().Server), server(identity),
          service(stores.Credentials, stores.Trust, server.Port())
    {
        server.AddUser(QStringLiteral("root"), Password);
        server.AddVm(QStringLiteral("3"), QStringLiteral("web01"));
        server.AddVm(QStringLiteral("7"), QStringLiteral("db \"main\" & <co>"));
        server.AddVm(QStringLiteral("8"), QStringLiteral("db \"main\" & <co>"));
        stores.AddIdentity({credentialId, QStringLiteral("esx root"), QStringLiteral("root"), Password});
        endpoint.Id = QUuid::createUuid();
        endpoint.Type = Endpoints::EndpointType::Esxi;
        endpoint.DisplayName = QStringLiteral("esx01");
        // The port written here is the SSH port; the API is on the service's.
        endpoint.Url = QStringLiteral("127.0.0.1:2222");
        endpoint.Auth = {.Method = Endpoints::AuthMethod::Identity, .CredentialId = credentialId};
        stores.SetCertificatePin(endpoint.Id, Tls::CertificateFingerprint::Compute(identity.Certificate));
    }

    EsxiWebMksTicketResult Acquire(const QString& vmName, std::int32_t vmId = 7)
    {
        return Async::WaitFor(
            service.AcquireWebMksTicketAsync(endpoint, vmId, vmName, Async::CancellationToken::None()));
    }

    Tests::TestIdentity identity;
    FakeVim25Server server;
    Tests::TestStores stores;
    EsxiConsoleTicketService service;
    QUuid credentialId = QUuid::createUuid();
    Endpoints::EndpointConfig endpoint;
};

const QStringList FullCall{
    "RetrieveServiceContent", "Login", "CreateContainerView", "RetrieveProperties", "DestroyView",
    "AcquireTicket",          "Logout"};

} // namespace

TEST_F(EsxiTicketTest, AcquiresATicketInTheApisOrderOnOneSession)
{
    server.SetTicket(QStringLiteral("a+b/c="), QStringLiteral("902"));
    const EsxiWebMksTicketResult result = Acquire(QStringLiteral("db \"main\" & <co>"));

    ASSERT_TRUE(result.has_value()) << result.error().Message.toStdString();
    EXPECT_EQ(result,
              EsxiWebMksTicketResult(EsxiWebMksTicket{QStringLiteral("127.0.0.1"), 902, QStringLiteral("a+b/c=")}));
    EXPECT_EQ(server.Methods(), FullCall);
    EXPECT_TRUE(server.Problems().isEmpty()) << server.Problems().join(u'\n').toStdString();
    EXPECT_EQ(server.OpenSessions(), 0);

    const auto& calls = server.Calls();
    // The cookie set at the login comes back on every later call.
    for (qsizetype i = 2; i < calls.size(); ++i) {
        EXPECT_TRUE(calls[i].HadSessionCookie) << calls[i].Method.toStdString();
    }
    // The references from the service content, and the password escaped in
    // the XML so that it arrives as it is.
    EXPECT_EQ(calls[1].Params.value("_this"), FakeVim25Server::SessionManager());
    EXPECT_EQ(calls[1].Params.value("password"), Password);
    EXPECT_FALSE(calls[1].Body.contains(Password.toUtf8()));
    EXPECT_EQ(calls[2].Params.value("_this"), FakeVim25Server::ViewManager());
    EXPECT_EQ(calls[2].Params.value("container"), FakeVim25Server::RootFolder());
    EXPECT_EQ(calls[2].Params.value("container@type"), QStringLiteral("Folder"));
    EXPECT_EQ(calls[3].Params.value("_this"), FakeVim25Server::PropertyCollector());
    EXPECT_TRUE(calls[3].Params.value("specSet").contains(FakeVim25Server::View()));
    EXPECT_TRUE(calls[3].Body.contains("xsi:type=\"TraversalSpec\""));
    EXPECT_EQ(calls[4].Params.value("_this"), FakeVim25Server::View());
    // The first machine of that name in the reply.
    EXPECT_EQ(calls[5].Params.value("_this"), QStringLiteral("7"));
    EXPECT_EQ(calls[5].Params.value("ticketType"), QStringLiteral("webmks"));
    EXPECT_EQ(calls[6].Params.value("_this"), FakeVim25Server::SessionManager());
}

TEST_F(EsxiTicketTest, PortOfTheTicketReply)
{
    struct Case {
        std::optional<QString> port;
        std::int32_t expected;
    };
    const Case cases[] = {{std::nullopt, 443}, {"0", 443}, {"-5", 443}, {"abc", 443}, {"902", 902}};
    for (const Case& c : cases) {
        server.SetTicket(QStringLiteral("t"), c.port);
        const auto result = Acquire(QStringLiteral("web01"));
        ASSERT_TRUE(result.has_value()) << c.port.value_or("none").toStdString();
        EXPECT_EQ(result->Port, c.expected) << c.port.value_or("none").toStdString();
    }
}

TEST_F(EsxiTicketTest, FaultsReachTheCallerAndTheSessionIsClosedAfterAnyLogin)
{
    struct Case {
        const char* method;
        QStringList calls;
        const char* messageStart;
        FailureKind kind;
        UserText reason;
        FailureStage stage;
    };
    // The host's fault string stands verbatim in the reason too.
    const QString fault = QStringLiteral("A <specific> fault & text");
    const Case cases[] = {
        {"Login",
         {"RetrieveServiceContent", "Login"},
         "The host refused the login: ",
         FailureKind::LoginRefused,
         UserText::Reason("esxi.reply.loginFault", {fault}),
         FailureStage::Login},
        {"CreateContainerView",
         {"RetrieveServiceContent", "Login", "CreateContainerView", "Logout"},
         "The host could not list its virtual machines: ",
         FailureKind::HostError,
         UserText::Reason("esxi.reply.lookupFault", {fault}),
         FailureStage::Command},
        {"RetrieveProperties",
         {"RetrieveServiceContent", "Login", "CreateContainerView", "RetrieveProperties", "DestroyView", "Logout"},
         "The host could not list its virtual machines: ",
         FailureKind::HostError,
         UserText::Reason("esxi.reply.lookupFault", {fault}),
         FailureStage::Command},
        {"AcquireTicket", FullCall, "The host refused a console ticket: ", FailureKind::HostError,
         UserText::Reason("esxi.reply.ticketFault", {fault}), FailureStage::Command},
    };
    for (const Case& c : cases) {
        FakeVim25Server host(identity);
        host.AddUser(QStringLiteral("root"), Password);
        host.AddVm(QStringLiteral("3"), QStringLiteral("web01"));
        host.SetFault(QString::fromLatin1(c.method), fault);
        EsxiConsoleTicketService other(stores.Credentials, stores.Trust, host.Port());
        const auto result = Async::WaitFor(
            other.AcquireWebMksTicketAsync(endpoint, 3, QStringLiteral("web01"), Async::CancellationToken::None()));
        EXPECT_EQ(result, Refused(QString::fromLatin1(c.messageStart) + fault, c.kind, c.reason, c.stage)) << c.method;
        EXPECT_EQ(host.Methods(), c.calls) << c.method;
        EXPECT_EQ(host.OpenSessions(), 0) << c.method;
    }
}

// With every category at debug level, a ticket request and a refused login
// are logged, and neither the password nor the ticket is.
TEST_F(EsxiTicketTest, LogsRequestsAndRefusalsButNoPasswordOrTicket)
{
    Tests::LogCapture log;
    server.SetTicket(QStringLiteral("Ticket-secret-5d1"), QStringLiteral("902"));
    ASSERT_TRUE(Acquire(QStringLiteral("web01"), 3).has_value());
    FakeVim25Server refusing(identity);
    refusing.AddUser(QStringLiteral("root"), Password);
    refusing.SetFault(QStringLiteral("Login"), QStringLiteral("Cannot complete login"));
    EsxiConsoleTicketService other(stores.Credentials, stores.Trust, refusing.Port());
    EXPECT_FALSE(Async::WaitFor(other.AcquireWebMksTicketAsync(endpoint, 3, QStringLiteral("web01"),
                                                               Async::CancellationToken::None()))
                     .has_value());

    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("tollgard.esxi: Requesting a console ticket for VM 3 from 127.0.0.1")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("No console ticket for VM 3 from 127.0.0.1: The host refused the login")))
        << text.toStdString();
    for (const QString& secret : {Password, QStringLiteral("Ticket-secret-5d1")}) {
        EXPECT_FALSE(text.contains(secret)) << "logged: " << secret.toStdString();
    }
}

TEST_F(EsxiTicketTest, LookupFailures)
{
    // Letter case counts; the message lists every name in reply order.
    const auto wrongCase = Acquire(QStringLiteral("WEB01"), 12);
    ASSERT_FALSE(wrongCase);
    EXPECT_EQ(wrongCase.error().Message,
              QStringLiteral("No virtual machine named 'WEB01' (id 12) is on the host; it has: web01, "
                             "db \"main\" & <co>, db \"main\" & <co>."));
    EXPECT_EQ(server.Methods().last(), QStringLiteral("Logout"));
    EXPECT_EQ(server.OpenSessions(), 0);

    FakeVim25Server empty(identity);
    empty.AddUser(QStringLiteral("root"), Password);
    empty.OmitFromServiceContent(QStringLiteral("viewManager"));
    EsxiConsoleTicketService other(stores.Credentials, stores.Trust, empty.Port());
    const auto none = Async::WaitFor(
        other.AcquireWebMksTicketAsync(endpoint, 1, QStringLiteral("x"), Async::CancellationToken::None()));
    EXPECT_EQ(none.error().Message,
              QStringLiteral("No virtual machine named 'x' (id 1) is on the host; it has: none."));
    // Without a view manager in the service content the fallback reference
    // goes out, which this host refuses as a lookup fault.
    FakeVim25Server noView(identity);
    noView.AddUser(QStringLiteral("root"), Password);
    noView.OmitFromServiceContent(QStringLiteral("viewManager"));
    noView.SetRawReply(QStringLiteral("CreateContainerView"), 200,
                       "<Envelope><Body><CreateContainerViewResponse/></Body></Envelope>");
    EsxiConsoleTicketService third(stores.Credentials, stores.Trust, noView.Port());
    const auto noViewResult = Async::WaitFor(
        third.AcquireWebMksTicketAsync(endpoint, 1, QStringLiteral("x"), Async::CancellationToken::None()));
    EXPECT_EQ(noViewResult.error().Message, QStringLiteral("The host returned no view of its virtual machines."));
    EXPECT_EQ(noView.Calls().value(2).Params.value("_this"), QStringLiteral("ViewManager"));
    EXPECT_EQ(noView.OpenSessions(), 0);
}

TEST_F(EsxiTicketTest, EmptyTicketAndUnreadableReplies)
{
    server.SetTicket(QString(), QStringLiteral("443"));
    EXPECT_EQ(Acquire(QStringLiteral("web01")),
              Refused(QStringLiteral("The host returned no console ticket."), FailureKind::ProtocolError,
                      UserText::Reason("esxi.reply.noTicket"), FailureStage::Command));
    EXPECT_EQ(server.OpenSessions(), 0);

    FakeVim25Server html(identity);
    html.AddUser(QStringLiteral("root"), Password);
    html.SetRawReply(QStringLiteral("CreateContainerView"), 503, "<html><body>Service Unavailable<br></body></html>");
    EsxiConsoleTicketService other(stores.Credentials, stores.Trust, html.Port());
    const auto result = Async::WaitFor(
        other.AcquireWebMksTicketAsync(endpoint, 1, QStringLiteral("web01"), Async::CancellationToken::None()));
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().Kind, FailureKind::IdentityChanged);
    EXPECT_TRUE(result.error().Message.startsWith(QStringLiteral("The host's reply is not XML: ")))
        << result.error().Message.toStdString();
    EXPECT_EQ(html.Methods().last(), QStringLiteral("Logout"));
    EXPECT_EQ(html.OpenSessions(), 0);
}

TEST_F(EsxiTicketTest, APinMismatchSendsNoByteOfAnyRequest)
{
    const QString otherPin = Tls::CertificateFingerprint::Compute(Tests::SharedLocalAuthority().Authority.Certificate);
    stores.SetCertificatePin(endpoint.Id, otherPin);
    // Even a certificate the process trusts must meet the pin.
    Tests::ScopedTrustedAuthority trusted(Tests::SharedLocalAuthority().Authority.Certificate);

    const auto result = Acquire(QStringLiteral("web01"));
    const QString presented = Tls::CertificateFingerprint::Compute(identity.Certificate);
    EXPECT_EQ(result, Refused(PinMismatchMessage(otherPin, presented), FailureKind::IdentityChanged,
                              PinMismatchStatement(otherPin, presented), FailureStage::Identity));
    EXPECT_EQ(server.BytesReceived(), 0);
    EXPECT_TRUE(server.Calls().isEmpty());
}

TEST_F(EsxiTicketTest, WithoutAPinOrdinaryValidationDecides)
{
    stores.RemoveCertificatePin(endpoint.Id);
    {
        Tests::ScopedTrustedAuthority trusted(Tests::SharedLocalAuthority().Authority.Certificate);
        EXPECT_TRUE(Acquire(QStringLiteral("web01")).has_value());
    }
    // A self-signed certificate nobody confirmed carries no password.
    Tests::TestPki pki;
    FakeVim25Server selfSigned(pki.SelfSigned({QStringLiteral("esx")}));
    selfSigned.AddUser(QStringLiteral("root"), Password);
    EsxiConsoleTicketService other(stores.Credentials, stores.Trust, selfSigned.Port());
    const auto refused = Async::WaitFor(
        other.AcquireWebMksTicketAsync(endpoint, 1, QStringLiteral("web01"), Async::CancellationToken::None()));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().Kind, FailureKind::IdentityChanged);
    // Said by the certificate's fault, not by Qt's English.
    EXPECT_EQ(refused.error().Kind, FailureKind::Failed);
    EXPECT_EQ(refused.error().Statement, UserText::Reason("tls.certificate.selfSigned"));
    EXPECT_EQ(selfSigned.BytesReceived(), 0);

    // A port that does not speak TLS at all.
    Tests::SilentTcpServer plain("SSH-2.0-OpenSSH_9.2\r\n");
    EsxiConsoleTicketService notTls(stores.Credentials, stores.Trust, plain.Port());
    const auto spoken = Async::WaitFor(
        notTls.AcquireWebMksTicketAsync(endpoint, 1, QStringLiteral("web01"), Async::CancellationToken::None()));
    ASSERT_FALSE(spoken);
    EXPECT_EQ(spoken.error().Kind, FailureKind::ProtocolError);
    EXPECT_EQ(spoken.error().Statement, UserText::Reason("tls.notTls"));
}

TEST_F(EsxiTicketTest, AnEndpointWithoutAnIdentityTouchesNothing)
{
    for (const auto method :
         {Endpoints::AuthMethod::None, Endpoints::AuthMethod::ApiKey, Endpoints::AuthMethod::SshKey}) {
        endpoint.Auth.Method = method;
        EXPECT_EQ(Acquire(QStringLiteral("web01")),
                  EsxiWebMksTicketResult(Fail(Failure(
                      FailureKind::InvalidInput, UserText::Of("esxi.consoleNeedsIdentity"), FailureStage::Login))));
    }
    endpoint.Auth = {.Method = Endpoints::AuthMethod::Identity};
    EXPECT_FALSE(Acquire(QStringLiteral("web01")).has_value());

    endpoint.Auth.CredentialId = QUuid::createUuid();
    EXPECT_EQ(Acquire(QStringLiteral("web01")).error().Statement,
              UserText::Of("endpoint.identityNotFound", {QStringLiteral("esx01")}));
    EXPECT_EQ(server.ConnectionsAccepted(), 0);
}

// A stored user name or password with a character an XML body cannot carry
// as it is (a NUL would be dropped and another password tried) refuses the
// console before a byte is sent, naming the field and the identity.
TEST_F(EsxiTicketTest, AControlCharacterInTheLoginSendsNothing)
{
    const QString nul(QChar(u'\0'));
    const struct {
        const char* name;
        QString user;
        QString password;
        const char* field;
    } cases[] = {
        {"user with CR LF", QStringLiteral("root\r\nX"), Password, "userName"},
        {"user with LF", QStringLiteral("ro\not"), Password, "userName"},
        {"user with NUL", QStringLiteral("root") + nul, Password, "userName"},
        {"password with NUL", QStringLiteral("root"), Password + nul + QStringLiteral("tail"), "password"},
        {"password with CR", QStringLiteral("root"), Password + QStringLiteral("\r"), "password"},
        {"password with LF", QStringLiteral("root"), QStringLiteral("\n") + Password, "password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QUuid id = QUuid::createUuid();
        stores.AddIdentity({id, QStringLiteral("esx login"), c.user, c.password});
        endpoint.Auth.CredentialId = id;
        const EsxiWebMksTicketResult refused = Acquire(QStringLiteral("web01"));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().Kind, FailureKind::InvalidInput);
        EXPECT_EQ(refused.error().Statement,
                  (UserText{QStringLiteral("endpoint.controlCharacter.") + QLatin1String(c.field),
                            {QStringLiteral("esx login")}}));
    }
    endpoint.Auth.CredentialId = credentialId;
    endpoint.Url = QStringLiteral("127.0.0.1\n:2222");
    EXPECT_EQ(Acquire(QStringLiteral("web01")).error().Statement,
              UserText::Of("endpoint.controlCharacter.address", {QStringLiteral("esx01")}));
    EXPECT_EQ(server.ConnectionsAccepted(), 0);
}

TEST_F(EsxiTicketTest, CancellationAndClosedPortsAreResults)
{
    Async::CancellationTokenSource source;
    source.Cancel();
    const auto canceled =
        Async::WaitFor(service.AcquireWebMksTicketAsync(endpoint, 3, QStringLiteral("web01"), source.Token()));
    EXPECT_EQ(canceled, Refused(Async::OperationCanceledError().Message(), FailureKind::Cancelled, std::nullopt,
                                FailureStage::Command));

    const Tests::RefusingPort refusing;
    const auto closed = static_cast<quint16>(refusing.Port());
    EsxiConsoleTicketService nowhere(stores.Credentials, stores.Trust, closed);
    const auto refused = Async::WaitFor(
        nowhere.AcquireWebMksTicketAsync(endpoint, 3, QStringLiteral("web01"), Async::CancellationToken::None()));
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().Message.isEmpty());

    const Tls::TlsProbeResult probeClosed =
        Async::WaitFor(nowhere.ProbeCertificateAsync(QStringLiteral("127.0.0.1"), Async::CancellationToken::None()));
    ASSERT_FALSE(probeClosed);
    EXPECT_FALSE(probeClosed.error().Message.isEmpty());
}

TEST_F(EsxiTicketTest, ProbeReportsAnyCertificateWhateverTheReply)
{
    // The fake answers a GET with 404 after the handshake.
    Tests::TestPki pki;
    const Tests::TestIdentity selfSigned = pki.SelfSigned({QStringLiteral("esx")});
    FakeVim25Server host(selfSigned);
    EsxiConsoleTicketService other(stores.Credentials, stores.Trust, host.Port());
    const Tls::TlsProbeResult probe =
        Async::WaitFor(other.ProbeCertificateAsync(QStringLiteral("127.0.0.1"), Async::CancellationToken::None()));
    EXPECT_EQ(probe, Tls::TlsProbeResult(Tls::CertificateFingerprint::Compute(selfSigned.Certificate)));
    EXPECT_TRUE(host.Calls().isEmpty());
}
