#include "tests/core/proxmox/ProxmoxServerFixture.h"

#include "core/async/Delay.h"
#include "core/async/WhenAll.h"
#include "tests/support/LocalHttpServer.h"

#include <QElapsedTimer>
#include <QTimer>
#include "tests/support/PollFailure.h"

namespace Tollgard::Core::Proxmox::Testing {
namespace {

using Kind = FakeProxmoxServer::Kind;
using Reply = FakeProxmoxServer::Reply;
using namespace std::chrono_literals;

class ProxmoxApiClientTest : public ProxmoxServerTest {};

TEST_F(ProxmoxApiClientTest, ApiTokenGoesInTheKindsOwnHeaderFormAndNeverWithCsrf)
{
    struct Case {
        Kind ServerKind;
        EndpointType Type;
        QByteArray Expected;
    };
    for (const Case& c : {Case{Kind::Pve, EndpointType::ProxmoxVe, "PVEAPIToken=root@pam!monitor=9f2c-secret"},
                          Case{Kind::Pbs, EndpointType::Pbs, "PBSAPIToken=root@pam!monitor:9f2c-secret"}}) {
        Start(c.ServerKind);
        const EndpointConfig endpoint = Endpoint(c.Type, AuthMethod::ApiKey);
        IProxmoxNodeReads& service = c.ServerKind == Kind::Pve ? static_cast<IProxmoxNodeReads&>(Pve()) : Pbs();
        const auto version = WaitFor(service.GetVersionAsync(endpoint, Async::CancellationToken::None()));
        EXPECT_EQ(version.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(version).toStdString();
        EXPECT_EQ(version.Data, QStringLiteral("8.2.4-8.2"));
        EXPECT_TRUE(version.Latency.has_value());
        ASSERT_EQ(Server->Requests().size(), 1);
        EXPECT_EQ(Server->Requests()[0].Header("authorization"), c.Expected);
        EXPECT_TRUE(Server->Requests()[0].Header("cookie").isEmpty());

        if (c.ServerKind == Kind::Pve) {
            Server->SetRoute("POST", "/api2/json/nodes/pve1/qemu/100/status/start",
                             Reply::Data(R"("UPID:pve1:00001234:00005678:6553F100:qmstart:100:root@pam:")"));
            const auto started = WaitFor(Pve().PerformGuestActionAsync(
                endpoint, 100, ProxmoxGuestType::Qemu, ProxmoxGuestAction::Start, Async::CancellationToken::None()));
            EXPECT_EQ(started.Data, QStringLiteral("UPID:pve1:00001234:00005678:6553F100:qmstart:100:root@pam:"));
            EXPECT_FALSE(Server->Requests().last().Headers.contains("csrfpreventiontoken"));
        }
        Server.reset();
    }
}

TEST_F(ProxmoxApiClientTest, TicketGoesInTheKindsOwnCookieWithCsrfOnWritesOnly)
{
    Start(Kind::Pve);
    const EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, AuthMethod::Identity);
    Server->SetRoute("GET", "/api2/json/nodes/pve1/status", Reply{200, Fixture("pve-node-status.json")});
    Server->SetRoute("POST", "/api2/json/nodes/pve1/lxc/101/status/reboot",
                     Reply::Data(R"("UPID:pve1:1:2:3:vzreboot:101:root@pam:")"));
    Server->SetRoute("DELETE", "/api2/json/nodes/pve1/qemu/100",
                     Reply::Data(R"("UPID:pve1:1:2:3:qmdestroy:100:root@pam:")"));

    const auto status = WaitFor(Pve().GetNodeStatusAsync(endpoint, Async::CancellationToken::None()));
    ASSERT_EQ(status.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(status).toStdString();
    EXPECT_EQ(status.Data.NodeName, QStringLiteral("pve1"));
    EXPECT_EQ(WaitFor(Pve().PerformGuestActionAsync(endpoint, 101, ProxmoxGuestType::Lxc, ProxmoxGuestAction::Reboot,
                                                    Async::CancellationToken::None()))
                  .State,
              ConnectivityState::Reachable);
    const auto deleted =
        WaitFor(Pve().DeleteGuestAsync(endpoint, 100, ProxmoxGuestType::Qemu, Async::CancellationToken::None()));
    EXPECT_EQ(deleted.Data, QStringLiteral("UPID:pve1:1:2:3:qmdestroy:100:root@pam:"));

    const auto& requests = Server->Requests();
    ASSERT_EQ(requests.size(), 1 + 2 + 2 + 2); // login, then node step + resource each
    const QByteArray login = requests[0].Body;
    EXPECT_EQ(login, "username=root%40pam&password=s3cret");
    EXPECT_TRUE(requests[0].Header("cookie").isEmpty());
    for (qsizetype i = 1; i < requests.size(); ++i) {
        const auto& request = requests[i];
        EXPECT_TRUE(request.Header("cookie").startsWith("PVEAuthCookie=PVE:root@pam:")) << request.Target.data();
        EXPECT_EQ(request.Headers.contains("csrfpreventiontoken"), request.Method != "GET") << request.Target.data();
    }
    EXPECT_EQ(requests.last().Target, "/api2/json/nodes/pve1/qemu/100?purge=1");
    EXPECT_EQ(Server->LoginCount(), 1);
}

TEST_F(ProxmoxApiClientTest, BackupServerTicketLoginWorksAndLogsInAgainAfterA401)
{
    Start(Kind::Pbs);
    const EndpointConfig endpoint = Endpoint(EndpointType::Pbs, AuthMethod::Identity);
    Server->SetRoute("GET", "/api2/json/nodes/localhost/status", Reply{200, Fixture("pbs-node-status.json")});

    const auto first = WaitFor(Pbs().GetNodeStatusAsync(endpoint, Async::CancellationToken::None()));
    ASSERT_EQ(first.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(first).toStdString();
    EXPECT_TRUE(Server->Requests().last().Header("cookie").startsWith("PBSAuthCookie=PBS:root@pam:"));

    // The server forgets its tickets (restart, key rotation): one 401, then a
    // new login, not 105 minutes of failures.
    Server->RevokeTickets();
    const auto refused = WaitFor(Pbs().GetNodeStatusAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(refused.State, ConnectivityState::Unreachable);
    EXPECT_TRUE(Tollgard::Tests::PollMessage(refused).startsWith(QStringLiteral("HTTP 401: ")))
        << Tollgard::Tests::PollMessage(refused).toStdString();
    const auto again = WaitFor(Pbs().GetNodeStatusAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(again.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(again).toStdString();
    EXPECT_EQ(Server->LoginCount(), 2);
}

// The form is URL-encoded, so characters that mean something in it (and a
// realm typed by the user) reach the server as they were stored.
TEST_F(ProxmoxApiClientTest, LoginSendsUserNameAndPasswordExactlyAsStored)
{
    Start(Kind::Pve);
    const EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, AuthMethod::Identity);
    const QString user = QStringLiteral("ops team@pve");
    const QString password = QStringLiteral("p&ss=w+rd%20 é;");
    Server->AddUser(user, password);
    Credentials::IdentityCredential identity = Stores.Identities().last();
    identity.Username = user;
    identity.Password = password;
    Stores.UpdateIdentity(identity);

    const auto result = WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    EXPECT_EQ(Server->RequestsTo("/api2/json/access/ticket").value(0).Body,
              "username=ops%20team%40pve&password=p%26ss%3Dw%2Brd%2520%20%C3%A9%3B");
}

// A 401 drops the ticket the server refused, not one that a later login put
// in its place meanwhile.
TEST_F(ProxmoxApiClientTest, ARefusedTicketIsDroppedOnlyWhileItIsTheCachedOne)
{
    Start(Kind::Pve);
    const EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, AuthMethod::Identity);
    const auto first = WaitFor(Tickets->GetValidTicketAsync(endpoint, Async::CancellationToken::None()));
    Tickets->Invalidate(endpoint.Id);
    const auto second = WaitFor(Tickets->GetValidTicketAsync(endpoint, Async::CancellationToken::None()));
    ASSERT_TRUE(first && second);
    ASSERT_NE(first->Ticket, second->Ticket);

    Tickets->InvalidateTicket(endpoint.Id, first->Ticket);
    EXPECT_EQ(WaitFor(Tickets->GetValidTicketAsync(endpoint, Async::CancellationToken::None()))->Ticket,
              second->Ticket);
    EXPECT_EQ(Server->LoginCount(), 2);
    Tickets->InvalidateTicket(endpoint.Id, second->Ticket);
    EXPECT_NE(WaitFor(Tickets->GetValidTicketAsync(endpoint, Async::CancellationToken::None()))->Ticket,
              second->Ticket);
    EXPECT_EQ(Server->LoginCount(), 3);
}

TEST_F(ProxmoxApiClientTest, ConcurrentRequestsShareOneLogin)
{
    Start(Kind::Pve);
    const EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, AuthMethod::Identity);
    std::vector<PollTask<QString>> polls;
    polls.push_back(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
    polls.push_back(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
    const auto results = WaitFor(Async::WhenAll(std::move(polls)));
    EXPECT_EQ(results[0].State, ConnectivityState::Reachable);
    EXPECT_EQ(results[1].State, ConnectivityState::Reachable);
    EXPECT_EQ(Server->LoginCount(), 1);

    // A failed login is not shared: the second caller tries for itself.
    Tickets->Invalidate(endpoint.Id);
    Server->SetLoginOverride(Reply{401, R"({"data":null})"});
    std::vector<PollTask<QString>> refused;
    refused.push_back(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
    refused.push_back(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
    const auto failures = WaitFor(Async::WhenAll(std::move(refused)));
    EXPECT_EQ(Tollgard::Tests::PollMessage(failures[0]), QStringLiteral("HTTP 401: {\"data\":null}"));
    EXPECT_EQ(Tollgard::Tests::PollMessage(failures[1]), Tollgard::Tests::PollMessage(failures[0]));
    EXPECT_EQ(Server->LoginCount(), 3);
}

TEST_F(ProxmoxApiClientTest, TicketIsCachedFor105MinutesUnlessInvalidated)
{
    Start(Kind::Pve);
    EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, AuthMethod::Identity);
    const QDateTime start = Clock;
    ASSERT_EQ(WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None())).State,
              ConnectivityState::Reachable);

    // The cache answers without looking at the endpoint's settings again.
    endpoint.Auth.CredentialId = QUuid::createUuid();
    Clock = start.addSecs(105 * 60 - 1);
    EXPECT_EQ(WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None())).State,
              ConnectivityState::Reachable);
    EXPECT_EQ(Server->LoginCount(), 1);

    Clock = start.addSecs(105 * 60 + 1);
    const auto expired = WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(Tollgard::Tests::PollStatement(expired),
              Tollgard::Core::UserText::Of("endpoint.identityNotFound", {endpoint.DisplayName}));
    EXPECT_EQ(Tollgard::Tests::PollKind(expired), Tollgard::Core::FailureKind::InvalidInput);
    EXPECT_EQ(Server->LoginCount(), 1) << "an unknown identity sends nothing";

    endpoint.Auth.CredentialId = Stores.Identities()[0].Id;
    EXPECT_EQ(WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None())).State,
              ConnectivityState::Reachable);
    Tickets->Invalidate(endpoint.Id);
    Tickets->Invalidate(QUuid::createUuid());
    EXPECT_EQ(WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None())).State,
              ConnectivityState::Reachable);
    EXPECT_EQ(Server->LoginCount(), 3);
}

TEST_F(ProxmoxApiClientTest, LoginFailuresAreResultsWithTheirReason)
{
    Start(Kind::Pve);
    const EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, AuthMethod::Identity);
    struct Case {
        Reply Login;
        QString Expected;
    };
    const QByteArray longBody(500, 'x');
    for (const Case& c : {
             Case{Reply{401, longBody}, QStringLiteral("HTTP 401: ") + QString::fromLatin1(longBody)},
             Case{Reply::Data(R"({"ticket":"PVE:root@pam:1::sig","CSRFPreventionToken":""})"),
                  QStringLiteral("The login reply held no usable ticket.")},
             Case{Reply::Data("null"), QStringLiteral("The login reply held no usable ticket.")},
         }) {
        Server->SetLoginOverride(c.Login);
        const auto result = WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
        EXPECT_EQ(result.State, ConnectivityState::Unreachable);
        EXPECT_EQ(Tollgard::Tests::PollMessage(result), c.Expected);
    }
    EXPECT_TRUE(Server->RequestsTo("/api2/json/version").isEmpty());
}

TEST_F(ProxmoxApiClientTest, UnusableAuthenticationSendsNothing)
{
    Start(Kind::Pve);
    EndpointConfig missingKey = Endpoint(EndpointType::ProxmoxVe, AuthMethod::ApiKey);
    missingKey.Auth.CredentialId = QUuid::createUuid();
    EndpointConfig inlineToken = Endpoint(EndpointType::ProxmoxVe, AuthMethod::None);
    inlineToken.Auth.Method = AuthMethod::ApiKey;
    inlineToken.Auth.Token = QStringLiteral("root@pam!legacy=secret");
    EndpointConfig sshKey = Endpoint(EndpointType::ProxmoxVe, AuthMethod::SshKey);

    EXPECT_EQ(
        Tollgard::Tests::PollStatement(WaitFor(Pve().GetVersionAsync(missingKey, Async::CancellationToken::None()))),
        Tollgard::Core::UserText::Of("proxmox.apiKeyNotFound", {QStringLiteral("Lab node")}));
    for (const auto& endpoint : {inlineToken, sshKey}) {
        const auto result = WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
        EXPECT_EQ(result.State, ConnectivityState::Unreachable);
        EXPECT_EQ(Tollgard::Tests::PollKind(result), Tollgard::Core::FailureKind::InvalidInput);
        EXPECT_EQ(Tollgard::Tests::PollStatement(result),
                  Tollgard::Core::UserText::Of("proxmox.noAuthentication", {QStringLiteral("Lab node")}));
    }
    EXPECT_EQ(Server->HandshakesCompleted(), 0);
    const auto cookie = WaitFor(Pve().GetPveAuthCookieAsync(missingKey, Async::CancellationToken::None()));
    ASSERT_FALSE(cookie);
    EXPECT_EQ(cookie.error().Kind, Tollgard::Core::FailureKind::InvalidInput);
    EXPECT_EQ(cookie.error().Statement, Tollgard::Core::UserText::Of("proxmox.consoleNeedsIdentity"));
}

// A stored token with a line break (from before such values were refused
// where they come in) would end the authorization header and start another:
// nothing is sent, and the message names the field to mend.
TEST_F(ProxmoxApiClientTest, ATokenWithALineBreakSendsNothing)
{
    Start(Kind::Pve);
    EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, AuthMethod::ApiKey);
    const QUuid id = QUuid::createUuid();
    Stores.AddApiKey({id, QStringLiteral("monitor 2"), QStringLiteral("root@pam!monitor=9f2c-secret\r\nX-Other: 1")});
    endpoint.Auth.CredentialId = id;
    const auto result = WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(result.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(result),
              QStringLiteral("The API token of \"monitor 2\" contains a control character (a line break, a tab or "
                             "the like), so nothing was sent. Remove it in the editor."));
    EXPECT_EQ(Server->HandshakesCompleted(), 0);
    EXPECT_TRUE(Server->Requests().isEmpty());
}

// The password login's form takes the stored identity as it is: a line
// break in the user name would reach the form, a NUL would cut the password
// short on the host. Nothing is sent, and the message names the field.
TEST_F(ProxmoxApiClientTest, AControlCharacterInTheLoginSendsNothing)
{
    Start(Kind::Pve);
    const EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, AuthMethod::Identity);
    const Credentials::IdentityCredential stored = Stores.Identities().last();
    const QString nul(QChar(u'\0'));
    const struct {
        const char* name;
        QString user;
        QString password;
        QString message;
    } cases[] = {
        {"user with CR", QStringLiteral("root@pam\r"), stored.Password,
         QStringLiteral("The user name of \"%1\" contains a control character (a line break, a tab or the like), so "
                        "nothing was sent. Remove it in the editor.")},
        {"user with LF", QStringLiteral("root\n@pam"), stored.Password,
         QStringLiteral("The user name of \"%1\" contains a control character (a line break, a tab or the like), so "
                        "nothing was sent. Remove it in the editor.")},
        {"user with NUL", QStringLiteral("root@pam") + nul, stored.Password,
         QStringLiteral("The user name of \"%1\" contains a control character (a line break, a tab or the like), so "
                        "nothing was sent. Remove it in the editor.")},
        {"password with NUL", stored.Username, QStringLiteral("sec") + nul + QStringLiteral("ret"),
         QStringLiteral("The password of \"%1\" contains a control character (a NUL or the like) that cannot be sent "
                        "as it is stored, so nothing was sent. Enter it again in the editor.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Credentials::IdentityCredential identity = stored;
        identity.Username = c.user;
        identity.Password = c.password;
        Stores.UpdateIdentity(identity);
        const auto result = WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
        EXPECT_EQ(result.State, ConnectivityState::Unreachable);
        EXPECT_EQ(Tollgard::Tests::PollKind(result), Tollgard::Core::FailureKind::InvalidInput);
        EXPECT_EQ(Tollgard::Tests::PollMessage(result), c.message.arg(stored.Name));
    }
    EXPECT_EQ(Server->HandshakesCompleted(), 0);
    EXPECT_TRUE(Server->Requests().isEmpty());
}

// The pin is checked when the handshake completes: no request byte, no cookie,
// no password reaches a server whose certificate differs, even one that
// chains to an authority the process trusts.
TEST_F(ProxmoxApiClientTest, PinMismatchSendsNoRequestNoCookieAndNoPassword)
{
    const Tests::TestIdentity authority = Pki().Authority(QStringLiteral("Lab CA"));
    const Tests::TestIdentity trustedLeaf = Pki().Leaf(authority, {QStringLiteral("localhost")});
    Tests::ScopedTrustedAuthority trusted(authority.Certificate);
    const QString otherPin = Fingerprint(Pki().SelfSigned({QStringLiteral("other")}));

    for (const auto* identity : {&SelfSigned(), &trustedLeaf}) {
        for (const AuthMethod method : {AuthMethod::ApiKey, AuthMethod::Identity}) {
            Start(Kind::Pve, *identity);
            const EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, method, *identity);
            Stores.SetCertificatePin(endpoint.Id, otherPin);
            const auto result = WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
            EXPECT_EQ(result.State, ConnectivityState::TrustMismatch);
            ASSERT_FALSE(result.Outcome);
            EXPECT_TRUE(Tollgard::Tests::PollMessage(result).contains(otherPin));
            EXPECT_TRUE(Tollgard::Tests::PollMessage(result).contains(Fingerprint(*identity)));
            EXPECT_TRUE(Server->Requests().isEmpty());
            EXPECT_EQ(Server->BytesReceived(), 0);
        }
    }
}

// Reads of one endpoint ride on kept-alive connections; a connection opened
// later, after the server changed its certificate, meets the pin all the same
// and carries nothing.
TEST_F(ProxmoxApiClientTest, ReadsReuseConnectionsAndANewConnectionMeetsThePin)
{
    Start(Kind::Pve);
    const EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, AuthMethod::ApiKey);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None())).State,
                  ConnectivityState::Reachable);
    }
    EXPECT_EQ(Server->HandshakesCompleted(), 1);
    EXPECT_EQ(Server->Requests().size(), 5);

    const Tests::TestIdentity reinstalled = Pki().SelfSigned({QStringLiteral("pve1.test")});
    Server->ReplaceIdentity(reinstalled);
    Async::WaitFor(Async::Delay(100ms, Async::CancellationToken::None()));
    const qint64 bytesBefore = Server->BytesReceived();
    const auto refused = WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(refused.State, ConnectivityState::TrustMismatch);
    ASSERT_FALSE(refused.Outcome);
    EXPECT_TRUE(Tollgard::Tests::PollMessage(refused).contains(Fingerprint(reinstalled)));
    EXPECT_EQ(Server->Requests().size(), 5);
    EXPECT_EQ(Server->BytesReceived(), bytesBefore);

    // The mismatch belongs to the request that met it: once the server shows
    // the confirmed certificate again, reads succeed.
    Server->ReplaceIdentity(SelfSigned());
    Async::WaitFor(Async::Delay(100ms, Async::CancellationToken::None()));
    EXPECT_EQ(WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None())).State,
              ConnectivityState::Reachable);
}

// Requests one after the other ride on one kept-alive connection and reuse
// its transfer handles: each sends only its own method, headers and body, and
// a reply much larger than one read arrives whole.
TEST_F(ProxmoxApiClientTest, RequestsInTurnSendOnlyTheirOwnMethodAndBody)
{
    Start(Kind::Pve);
    const EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, AuthMethod::ApiKey);
    const QByteArray upid = R"("UPID:pve1:1:2:3:qmigrate:100:root@pam:")";
    Server->SetRoute("POST", "/api2/json/nodes/pve1/status", Reply::Data(upid));
    Server->SetRoute("POST", "/api2/json/nodes/pve1/qemu/100/migrate", Reply::Data(upid));
    Server->SetRoute("DELETE", "/api2/json/nodes/pve1/qemu/100", Reply::Data(upid));
    const QByteArray longRepoId(300 * 1024, 'r');
    const auto version = [&] {
        const auto read = WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
        EXPECT_EQ(read.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(read).toStdString();
        return read.Data;
    };

    EXPECT_EQ(version(), QStringLiteral("8.2.4-8.2"));
    EXPECT_EQ(WaitFor(Pve().PerformHostActionAsync(endpoint, Host::HostPowerAction::Restart,
                                                   Async::CancellationToken::None()))
                  .State,
              ConnectivityState::Reachable);
    EXPECT_EQ(version(), QStringLiteral("8.2.4-8.2"));
    EXPECT_EQ(
        WaitFor(Pve().DeleteGuestAsync(endpoint, 100, ProxmoxGuestType::Qemu, Async::CancellationToken::None())).State,
        ConnectivityState::Reachable);
    Server->SetRoute("GET", "/api2/json/version",
                     Reply::Data(R"({"release":"8.3","repoid":")" + longRepoId + R"(","version":"8.3.1"})"));
    EXPECT_EQ(version(), QStringLiteral("8.3.1-8.3"));
    EXPECT_EQ(WaitFor(Pve().MigrateGuestAsync(endpoint, 100, ProxmoxGuestType::Qemu, QStringLiteral("pve2"), true,
                                              Async::CancellationToken::None()))
                  .State,
              ConnectivityState::Reachable);
    EXPECT_EQ(version(), QStringLiteral("8.3.1-8.3"));

    struct Sent {
        QByteArray Method;
        QByteArray Path;
        QByteArray Body;
    };
    const std::vector<Sent> expected{
        {"GET", "/api2/json/version", ""},
        {"GET", "/api2/json/cluster/status", ""},
        {"POST", "/api2/json/nodes/pve1/status", "command=reboot"},
        {"GET", "/api2/json/version", ""},
        {"GET", "/api2/json/cluster/status", ""},
        {"DELETE", "/api2/json/nodes/pve1/qemu/100", ""},
        {"GET", "/api2/json/version", ""},
        {"GET", "/api2/json/cluster/status", ""},
        {"POST", "/api2/json/nodes/pve1/qemu/100/migrate", "target=pve2&online=1"},
        {"GET", "/api2/json/version", ""},
    };
    const auto& requests = Server->Requests();
    ASSERT_EQ(requests.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& request = requests[static_cast<qsizetype>(i)];
        SCOPED_TRACE(request.Method.toStdString() + " " + request.Target.toStdString());
        EXPECT_EQ(request.Method, expected[i].Method);
        EXPECT_EQ(request.Path(), expected[i].Path);
        EXPECT_EQ(request.Body, expected[i].Body);
        EXPECT_EQ(request.Header("content-type").isEmpty(), expected[i].Body.isEmpty());
        EXPECT_EQ(request.Header("authorization"), "PVEAPIToken=root@pam!monitor=9f2c-secret");
    }
    EXPECT_EQ(Server->HandshakesCompleted(), 1);
}

// Many reads at once wait for one of the origin's connections in order; a
// read's budget starts when it is sent, so a long queue is no time-out.
TEST_F(ProxmoxApiClientTest, ManyReadsAtOnceQueueForConnectionsWithoutTimingOut)
{
    // Budgets wide enough for a handshake on a loaded machine under the
    // sanitizer, and still well below the time the queue takes.
    UseBudgets(800ms, 800ms);
    Start(Kind::Pve);
    const EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, AuthMethod::ApiKey);
    Reply slow = Reply::Data(R"({"release":"8.2","repoid":"faa83925","version":"8.2.4"})");
    slow.Delay = 100ms;
    Server->SetRoute("GET", "/api2/json/version", slow);

    // 120 reads of 100 ms over six connections take about two seconds:
    // longer than one read's budget.
    std::vector<PollTask<QString>> reads;
    for (int i = 0; i < 120; ++i) {
        reads.push_back(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
    }
    const auto results = WaitFor(Async::WhenAll(std::move(reads)));
    int reachable = 0;
    for (const auto& result : results) {
        reachable += result.State == ConnectivityState::Reachable ? 1 : 0;
    }
    EXPECT_EQ(reachable, 120);
    EXPECT_LE(Server->HandshakesCompleted(), 6);
}

TEST_F(ProxmoxApiClientTest, WithoutAPinTheCertificateMustValidate)
{
    const Tests::TestIdentity authority = Pki().Authority(QStringLiteral("Lab CA 2"));
    const Tests::TestIdentity trustedLeaf =
        Pki().Leaf(authority, {QStringLiteral("127.0.0.1"), {QStringLiteral("IP:127.0.0.1")}});
    Tests::ScopedTrustedAuthority trusted(authority.Certificate);

    Start(Kind::Pve, trustedLeaf);
    EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, AuthMethod::ApiKey, trustedLeaf);
    Stores.RemoveCertificatePin(endpoint.Id);
    const int savesBefore = Stores.CertificatePinSaves();
    EXPECT_EQ(WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None())).State,
              ConnectivityState::Reachable);
    EXPECT_EQ(Stores.CertificatePinSaves(), savesBefore);

    Start(Kind::Pve); // self-signed: nothing vouches for it
    endpoint.Url = Server->BaseUrl();
    Server->AddApiToken(Stores.ApiKeys()[0].Token);
    const auto refused = WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(refused.State, ConnectivityState::Unreachable);
    EXPECT_TRUE(Server->Requests().isEmpty());
}

TEST_F(ProxmoxApiClientTest, TheBudgetCoversTheWholeReply)
{
    UseBudgets(400ms, 400ms);
    Start(Kind::Pve);
    const EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, AuthMethod::ApiKey);
    // Never silent for long (Qt's inactivity time-out would never fire), but
    // the whole body takes about 1.6 seconds.
    Reply trickled = Reply::Data(R"({"release":"8.2","repoid":"faa83925","version":"8.2.4"})");
    trickled.TrickleBytes = 8;
    trickled.TrickleInterval = 200ms;
    Server->SetRoute("GET", "/api2/json/version", trickled);

    QElapsedTimer timer;
    timer.start();
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto result = WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
    const auto elapsed = timer.elapsed();
    EXPECT_EQ(Tollgard::Tests::PollMessage(result), QStringLiteral("The request timed out after 0.4 seconds."));
    EXPECT_EQ(result.State, ConnectivityState::Unreachable);
    EXPECT_GE(elapsed, 390);
    EXPECT_LT(elapsed, 30'000) << "the trickled reply's 0.4 s budget took that long to end it";
    // Stamped when the poll began: before the budget ran out, not after.
    EXPECT_LE(result.PolledAt.msecsTo(before), 0);
    EXPECT_GE(result.PolledAt.msecsTo(QDateTime::currentDateTimeUtc()), 390);

    // The caller's own cancel is a cancel, never the time-out (which ends in
    // a result, not an exception).
    Async::CancellationTokenSource caller;
    QTimer::singleShot(100ms, [&caller] { caller.Cancel(); });
    EXPECT_THROW(WaitFor(Pve().GetVersionAsync(endpoint, caller.Token())), Async::OperationCanceledError);
}

// The real budgets, once each: five seconds for a request, ten for a login.
TEST_F(ProxmoxApiClientTest, RequestsHaveFiveSecondsAndLoginsTen)
{
    Start(Kind::Pve);
    Reply silent = Reply::Data("null");
    silent.Delay = 60s;
    Server->SetRoute("GET", "/api2/json/version", silent);
    QElapsedTimer timer;
    timer.start();
    const auto request = WaitFor(
        Pve().GetVersionAsync(Endpoint(EndpointType::ProxmoxVe, AuthMethod::ApiKey), Async::CancellationToken::None()));
    EXPECT_EQ(Tollgard::Tests::PollMessage(request), QStringLiteral("The request timed out after 5 seconds."));
    EXPECT_GE(timer.elapsed(), 4900);
    EXPECT_LT(timer.elapsed(), 30'000);

    Server->SetLoginOverride(silent);
    timer.restart();
    const auto login = WaitFor(Pve().GetVersionAsync(Endpoint(EndpointType::ProxmoxVe, AuthMethod::Identity),
                                                     Async::CancellationToken::None()));
    EXPECT_EQ(Tollgard::Tests::PollMessage(login), QStringLiteral("The login timed out after 10 seconds."));
    EXPECT_GE(timer.elapsed(), 9900);
    EXPECT_LT(timer.elapsed(), 40'000);
}

TEST_F(ProxmoxApiClientTest, HttpAndReplyFailuresAreResults)
{
    Start(Kind::Pve);
    const EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, AuthMethod::ApiKey);
    const QByteArray long500(500, 'e');
    const QByteArray exactly200(200, 'f');
    struct Case {
        Reply Version;
        QString Expected;
    };
    for (const Case& c : {
             Case{Reply{500, long500},
                  QStringLiteral("HTTP 500: ") + QString(200, QLatin1Char('e')) + QStringLiteral("…")},
             Case{Reply{403, exactly200}, QStringLiteral("HTTP 403: ") + QString::fromLatin1(exactly200)},
             Case{Reply{200, "null"}, QStringLiteral("The server sent an empty reply.")},
             Case{Reply{200, ""}, QString()}, // the reader's own message
             // Cut short after a body that would read: a broken reply, Qt's message.
             Case{Reply{200, R"({"data":{"version":"8.2.4"}})", {}, 0, {}, 100}, QString()},
         }) {
        Server->SetRoute("GET", "/api2/json/version", c.Version);
        const auto result = WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
        EXPECT_EQ(result.State, ConnectivityState::Unreachable);
        ASSERT_FALSE(result.Outcome);
        if (!c.Expected.isEmpty()) {
            EXPECT_EQ(Tollgard::Tests::PollMessage(result), c.Expected);
        }
        EXPECT_FALSE(result.Latency);
    }

    // An action whose reply names no task still succeeded.
    Server->SetRoute("POST", "/api2/json/nodes/pve1/status", Reply{200, "null"});
    const auto rebooted = WaitFor(
        Pve().PerformHostActionAsync(endpoint, Host::HostPowerAction::Restart, Async::CancellationToken::None()));
    EXPECT_EQ(rebooted.State, ConnectivityState::Reachable);
    EXPECT_EQ(rebooted.Data, QString());
    EXPECT_FALSE(rebooted.Latency);
}

TEST_F(ProxmoxApiClientTest, ALoginHasItsOwnBudgetAndTheCallersCancelEndsIt)
{
    UseBudgets(300ms, 600ms);
    Start(Kind::Pve);
    const EndpointConfig endpoint = Endpoint(EndpointType::ProxmoxVe, AuthMethod::Identity);
    Reply silent = Reply::Data("null");
    silent.Delay = 5s;
    Server->SetLoginOverride(silent);

    // The login's budget, not the shorter one of the request it serves.
    QElapsedTimer timer;
    timer.start();
    const auto result = WaitFor(Pve().GetVersionAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(Tollgard::Tests::PollMessage(result), QStringLiteral("The login timed out after 0.6 seconds."));
    EXPECT_GE(timer.elapsed(), 590);
    EXPECT_LT(timer.elapsed(), 30'000) << "the login's 0.6 s budget took that long to end it";

    // The caller's cancel ends the login: an exception, where the login's
    // time-out would have been a result.
    Async::CancellationTokenSource caller;
    QTimer::singleShot(100ms, [&caller] { caller.Cancel(); });
    EXPECT_THROW(WaitFor(Pve().GetVersionAsync(endpoint, caller.Token())), Async::OperationCanceledError);
}

TEST(ProxmoxHttpTest, EscapingAndBaseAddresses)
{
    EXPECT_EQ(EscapeDataString(QStringLiteral("my node/x:y~é")), QStringLiteral("my%20node%2Fx%3Ay~%C3%A9"));
    EXPECT_EQ(EnsureTrailingSlash(QStringLiteral("https://h:8006")), QStringLiteral("https://h:8006/"));
    EXPECT_EQ(EnsureTrailingSlash(QStringLiteral("https://h:8006/")), QStringLiteral("https://h:8006/"));
    EXPECT_EQ(
        ParseBaseAddress(QStringLiteral("https://h:8006/pve")).resolved(QUrl(QStringLiteral("api2/json/version"))),
        QUrl(QStringLiteral("https://h:8006/pve/api2/json/version")));
    EXPECT_THROW(ParseBaseAddress(QStringLiteral("h:8006")), ArgumentError);
    EXPECT_THROW(ParseBaseAddress(QStringLiteral("/relative")), ArgumentError);
    // No secret ever travels in the clear, and the refusal does not echo a password.
    try {
        ParseBaseAddress(QStringLiteral("http://root:hunter2@h:8006"));
        ADD_FAILURE() << "plain HTTP accepted";
    } catch (const ArgumentError& error) {
        EXPECT_FALSE(error.Message().contains(QStringLiteral("hunter2")));
    }
    EXPECT_NO_THROW(ParseBaseAddress(QStringLiteral("HTTPS://h:8006")));
}

} // namespace
} // namespace Tollgard::Core::Proxmox::Testing
