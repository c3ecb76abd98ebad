// What a TLS client of each kind here reports when the handshake fails for
// one of the common reasons: the peer does not speak TLS, has no version or
// cipher in common, or hangs up on the hello. Every client (Qt's socket and
// network reply, the RDP channel's own OpenSSL, libcurl, the Proxmox API over
// either) gives the same kind and reason, not OpenSSL's English phrase.
#include "core/async/WaitFor.h"
#include "core/common/Errors.h"
#include "core/http/HttpGet.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "core/rdp/RdpConnection.h"
#include "core/tls/CertificateInspectionService.h"
#include "core/tls/CertificateProbeService.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/OpenSslServer.h"
#include "tests/support/TestPki.h"
#include "tests/support/TestStores.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "tests/support/PollFailure.h"

using namespace Tollgard::Core;
using namespace Tollgard::Tests;
using namespace std::chrono_literals;

namespace {

const QString kLocalHost = QStringLiteral("127.0.0.1");

struct Outcome {
    FailureKind Kind = FailureKind::None;
    std::optional<UserText> Reason;
    QString Message;
};

template<typename T>
Outcome OutcomeOf(const Result<T>& result)
{
    if (result) {
        return {};
    }
    return {result.error().Kind, result.error().Statement, result.error().Message};
}

// The reason's key and arguments, or "none".
std::string KeyOf(const std::optional<UserText>& reason)
{
    return reason ? reason->ForLog().toStdString() : std::string("none");
}

Outcome Inspect(quint16 port)
{
    const auto result = Async::WaitFor(
        Tls::CertificateInspectionService().InspectAsync(kLocalHost, port, Async::CancellationToken::None()));
    return OutcomeOf(result);
}

Outcome ProbeHttps(quint16 port)
{
    const auto result = Async::WaitFor(Tls::CertificateProbeService().ProbeAsync(
        QStringLiteral("https://127.0.0.1:%1/").arg(port), Async::CancellationToken::None()));
    return OutcomeOf(result);
}

QCoro::Task<Outcome> UpgradeAsync(quint16 port)
{
    Rdp::DefaultRdpConnectionFactory factory;
    auto connection = co_await factory.ConnectAsync(kLocalHost, port, Async::CancellationToken::None());
    try {
        const Rdp::RdpCertificateCheck acceptAll = [](const QSslCertificate&) { return true; };
        co_await connection->UpgradeToTlsAsync(kLocalHost, acceptAll, Async::CancellationTokenSource(10s).Token());
    } catch (const Error& error) {
        connection->Dispose();
        co_return Outcome{error.Kind(), error.Statement(), error.Message()};
    }
    connection->Dispose();
    co_return Outcome{};
}

Outcome RdpChannel(quint16 port) { return Async::WaitFor(UpgradeAsync(port)); }

Outcome Get(const QUrl& url, bool throughCurl)
{
    Http::HttpGetRequest request{url, {}, 10s, std::nullopt};
    if (throughCurl) {
        // Bound to an address: libcurl carries it.
        request.LocalAddress = QHostAddress(QHostAddress::LocalHost);
    }
    const auto response = Async::WaitFor(Http::HttpGetAsync(request, Async::CancellationToken::None()));
    if (response) {
        ADD_FAILURE() << "an HTTP reply arrived: " << response->Status;
        return {};
    }
    return {response.error().Kind, response.error().Statement, response.error().Message};
}

// A Proxmox poll: over Qt's transport without a pin, over libcurl with one.
Outcome ProxmoxPoll(quint16 port, bool pinned)
{
    TestStores stores;
    auto endpoint = Endpoints::EndpointConfig::Create(Endpoints::EndpointType::ProxmoxVe, QStringLiteral("Lab node"),
                                                      QStringLiteral("https://127.0.0.1:%1").arg(port), {});
    const QUuid key = QUuid::createUuid();
    stores.AddApiKey({key, QStringLiteral("monitor"), QStringLiteral("root@pam!monitor=9f2c-secret")});
    endpoint.Auth.Method = Endpoints::AuthMethod::ApiKey;
    endpoint.Auth.CredentialId = key;
    if (pinned) {
        stores.SetCertificatePin(endpoint.Id, QStringLiteral("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="));
    }
    auto tickets = std::make_shared<Proxmox::ProxmoxTicketAuthService>(stores.Trust, stores.Credentials,
                                                                       Proxmox::HttpHandlerFactory(),
                                                                       [] { return QDateTime::currentDateTimeUtc(); });
    Proxmox::ProxmoxVeService pve(stores.Trust, stores.Credentials, Proxmox::HttpHandlerFactory(), tickets);
    const auto result = Async::WaitFor(pve.GetVersionAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_NE(result.State, Monitoring::ConnectivityState::Reachable);
    return {Tollgard::Tests::PollKind(result), Tollgard::Tests::PollStatement(result),
            Tollgard::Tests::PollMessage(result)};
}

Outcome QtGet(quint16 port) { return Get(QStringLiteral("https://127.0.0.1:%1/").arg(port), false); }
Outcome CurlGet(quint16 port) { return Get(QStringLiteral("https://127.0.0.1:%1/").arg(port), true); }

struct Client {
    const char* Name;
    std::function<Outcome(quint16)> Run;
};

const Client kClients[] = {
    {"certificate inspection (QSslSocket)", Inspect},
    {"certificate probe (QNetworkReply)", ProbeHttps},
    {"RDP TLS channel (OpenSSL)", RdpChannel},
    {"HTTP GET (Qt)", QtGet},
    {"HTTP GET (libcurl)", CurlGet},
    {"Proxmox API (Qt, no pin)", [](quint16 port) { return ProxmoxPoll(port, false); }},
    {"Proxmox API (libcurl, pinned)", [](quint16 port) { return ProxmoxPoll(port, true); }},
};

void ExpectEveryClientSays(quint16 port, FailureKind kind, const UserText& reason)
{
    for (const Client& client : kClients) {
        SCOPED_TRACE(client.Name);
        const Outcome outcome = client.Run(port);
        EXPECT_EQ(outcome.Kind, kind) << outcome.Message.toStdString();
        EXPECT_EQ(KeyOf(outcome.Reason), KeyOf(reason)) << outcome.Message.toStdString();
    }
}

} // namespace

TEST(TlsOutcome, APeerThatDoesNotSpeakTls)
{
    // One that greets in plain text before the hello, one that answers it
    // with an HTTP error.
    SilentTcpServer banner("SSH-2.0-OpenSSH_9.2\r\n");
    ExpectEveryClientSays(banner.Port(), FailureKind::ProtocolError, UserText::Reason("tls.notTls"));
    ScriptedTcpServer http({"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"});
    ExpectEveryClientSays(http.Port(), FailureKind::ProtocolError, UserText::Reason("tls.notTls"));
}

TEST(TlsOutcome, NoVersionOrCipherInCommonAndAHandshakeCutOff)
{
    TestPki pki;
    const TestIdentity identity = pki.SelfSigned({QStringLiteral("outcome.test")});
    // TLS 1.1 only, below what every client here accepts.
    OpenSslServer oldVersion(
        {identity,
         {},
         true,
         {QStringLiteral("-tls1_1"), QStringLiteral("-cipher"), QStringLiteral("DEFAULT:@SECLEVEL=0")}});
    ASSERT_TRUE(oldVersion.IsRunning());
    ExpectEveryClientSays(oldVersion.Port(), FailureKind::ProtocolError, UserText::Reason("tls.noSharedVersion"));

    // Only a suite with RSA authentication, for an EC key: nothing to agree on.
    OpenSslServer noCipher(
        {identity, {}, true, {QStringLiteral("-no_tls1_3"), QStringLiteral("-cipher"), QStringLiteral("AES128-SHA")}});
    ASSERT_TRUE(noCipher.IsRunning());
    ExpectEveryClientSays(noCipher.Port(), FailureKind::ProtocolError, UserText::Reason("tls.noSharedCipher"));

    ScriptedTcpServer hangUp({QByteArray()});
    ExpectEveryClientSays(hangUp.Port(), FailureKind::ProtocolError, UserText::Reason("tls.handshakeCut"));
}

// libcurl's and Qt's outcomes beside the handshake: each a kind, and a
// reason of ours where the kind leaves the cause open.
TEST(TlsOutcome, HttpGetFailuresCarryKindsAndReasons)
{
    TestPki pki;
    LocalHttpServer selfSigned({pki.SelfSigned({QStringLiteral("127.0.0.1"), {QStringLiteral("IP:127.0.0.1")}})},
                               [](const ReceivedRequest&) {
                                   return ServerReply{200, "ok"};
                               });
    ScriptedTcpServer notHttp({"hello\r\n"});
    RefusingPort refused;
    struct Case {
        const char* Name;
        QUrl Url;
        bool ThroughCurl;
        FailureKind Kind;
        std::optional<UserText> Reason;
    };
    const Case cases[] = {
        {"self-signed (Qt)", selfSigned.Url(), false, FailureKind::Failed,
         UserText::Reason("tls.certificate.selfSigned")},
        {"self-signed (libcurl)", selfSigned.Url(), true, FailureKind::Failed,
         UserText::Reason("tls.certificate.selfSigned")},
        {"not HTTP (libcurl)", QStringLiteral("http://127.0.0.1:%1/").arg(notHttp.Port()), true,
         FailureKind::ProtocolError, UserText::Reason("http.notHttp")},
        {"refused (libcurl)", QStringLiteral("http://127.0.0.1:%1/").arg(refused.Port()), true, FailureKind::Refused,
         std::nullopt},
        {"refused (Qt)", QStringLiteral("http://127.0.0.1:%1/").arg(refused.Port()), false, FailureKind::Refused,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Outcome outcome = Get(c.Url, c.ThroughCurl);
        EXPECT_EQ(outcome.Kind, c.Kind) << outcome.Message.toStdString();
        EXPECT_EQ(KeyOf(outcome.Reason), KeyOf(c.Reason)) << outcome.Message.toStdString();
        // The library's words stay, for the logs.
        EXPECT_FALSE(outcome.Message.isEmpty());
    }
    EXPECT_EQ(selfSigned.Requests().size(), 0);
}
