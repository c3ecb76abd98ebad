#include "core/async/WaitFor.h"
#include "core/dyndns/NoIpUpdateService.h"
#include "core/http/HttpStatusText.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/ScopedProxyEnvironment.h"
#include "tests/support/TestPki.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::DynDns;
using namespace Tollgard::Tests;
using namespace std::chrono_literals;

namespace {

const NoIpCredentials kAccount{QStringLiteral("jürg@example.ch"), QStringLiteral("pa:ss€"),
                               QStringLiteral("home lab&co.ddns.net"), true};

// Stands in for the provider: it checks what the updater must send and
// answers with the replies queued by the test, one per request.
class FakeProvider {
public:
    FakeProvider()
    {
        m_server.SetHandler([this](const ReceivedRequest& request) { return Answer(request); });
    }

    NoIpUpdateService Service(NoIpUpdateService::InterfaceLookup lookup = {},
                              std::chrono::milliseconds timeout = NoIpUpdateService::RequestTimeout)
    {
        NoIpUpdateService::Settings settings;
        settings.Timeout = timeout;
        settings.UpdateEndpoint = m_server.Url(QStringLiteral("/nic/update")).toString() + QStringLiteral("?hostname=");
        return NoIpUpdateService(settings, std::move(lookup));
    }

    void Queue(ServerReply reply) { m_replies.append(std::move(reply)); }
    const QList<ReceivedRequest>& Requests() const { return m_server.Requests(); }
    QStringList Problems() const { return m_problems; }

private:
    ServerReply Answer(const ReceivedRequest& request)
    {
        const QUrl target = QUrl::fromEncoded("https://x" + request.Target);
        // The whole host name as one query value, space and & encoded.
        if (request.Target != "/nic/update?hostname=home%20lab%26co.ddns.net") {
            m_problems << QStringLiteral("target ") + QString::fromLatin1(request.Target);
        }
        if (QUrlQuery(target).queryItemValue(QStringLiteral("hostname"), QUrl::FullyDecoded) != kAccount.Hostname) {
            m_problems << QStringLiteral("hostname");
        }
        const QByteArray expectedAuth = "Basic " + QByteArray("jürg@example.ch:pa:ss€").toBase64();
        if (request.Headers.value("authorization") != expectedAuth) {
            m_problems << QStringLiteral("authorization ") +
                              QString::fromLatin1(request.Headers.value("authorization"));
            return {401, "badauth", 0ms, {{"WWW-Authenticate", "Basic realm=\"No-IP\""}}};
        }
        if (request.Headers.value("user-agent") != NoIpUpdateService::Settings().UserAgent.toUtf8()) {
            m_problems << QStringLiteral("user agent");
        }
        return m_replies.isEmpty() ? ServerReply{500, "nothing queued"} : m_replies.takeFirst();
    }

    ScopedTrustedAuthority m_trust{SharedLocalAuthority().Authority.Certificate};
    LocalHttpServer m_server{{SharedLocalAuthority().Server, {}, QHostAddress(QHostAddress::AnyIPv4)}};
    QList<ServerReply> m_replies;
    QStringList m_problems;
};

NoIpUpdateResult Ok(const QString& message, std::optional<QString> address, NoIpReply reply = NoIpReply::Updated)
{
    return NoIpUpdate{message, std::move(address), reply};
}

NoIpUpdateResult Refusal(const QString& message, FailureKind kind, std::optional<UserText> statement,
                         FailureStage stage)
{
    return Fail(Failure(kind, message, std::move(statement), stage));
}

// A refusal by HTTP status: the status also travels as the page's reason.
NoIpUpdateResult Refused(const char* message, FailureKind kind, int status)
{
    return Refusal(QString::fromUtf8(message), kind, Http::StatusReason(status),
                   kind == FailureKind::LoginRefused ? FailureStage::Login : FailureStage::Command);
}

// What the result says, for a failed expectation.
QString Text(const NoIpUpdateResult& result) { return result ? result->Message : result.error().Message; }

TEST(NoIpUpdateServiceTest, EachProviderReplyBecomesItsResult)
{
    FakeProvider provider;
    struct Case {
        ServerReply reply;
        NoIpUpdateResult expected;
    };
    const Case cases[] = {
        {{200, "good 203.0.113.7\n"}, Ok("Host name updated: 203.0.113.7", "203.0.113.7")},
        {{200, "nochg 203.0.113.7"},
         Ok("Host name already up to date: 203.0.113.7", "203.0.113.7", NoIpReply::Unchanged)},
        {{200, "good"}, Ok("Host name updated: ", std::nullopt)},
        // Only the first space splits: the second one belongs to the address.
        {{200, "good  203.0.113.7"}, Ok("Host name updated:  203.0.113.7", " 203.0.113.7")},
        {{200, "nohost"},
         Refusal("The host name does not exist in this No-IP account.", FailureKind::NotFound,
                 UserText::Of("noIp.reply.noHost"), FailureStage::Command)},
        {{200, "badauth"},
         Refusal("No-IP refused the user name or password.", FailureKind::LoginRefused, std::nullopt,
                 FailureStage::Login)},
        {{200, "badagent"},
         Refusal("No-IP blocked this updater.", FailureKind::HostError, UserText::Of("noIp.reply.badAgent"),
                 FailureStage::Command)},
        {{200, "!donator"},
         Refusal("This update needs a paid No-IP account.", FailureKind::AccessDenied,
                 UserText::Of("noIp.reply.notDonator"), FailureStage::Command)},
        {{200, "abuse 203.0.113.7"},
         Refusal("No-IP blocked the host name for abuse.", FailureKind::HostError, UserText::Of("noIp.reply.abuse"),
                 FailureStage::Command)},
        {{200, "911"},
         Refusal("No-IP has a server problem; try again later.", FailureKind::HostError,
                 UserText::Of("noIp.reply.serverProblem"), FailureStage::Command)},
        {{200, "notfqdn"},
         Refusal("The host name is not a fully qualified domain name.", FailureKind::InvalidInput,
                 UserText::Of("noIp.reply.notFqdn"), FailureStage::Command)},
        {{200, "GOOD 203.0.113.7"},
         Refusal("Unexpected reply from No-IP: GOOD 203.0.113.7", FailureKind::ProtocolError, std::nullopt,
                 FailureStage::Command)},
        {{200, "  "},
         Refusal("Unexpected reply from No-IP: ", FailureKind::ProtocolError, std::nullopt, FailureStage::Command)},
        {{401, " badauth \n"}, Refused("HTTP 401: badauth", FailureKind::LoginRefused, 401)},
        {{503, ""}, Refused("HTTP 503: ", FailureKind::HostError, 503)},
    };
    NoIpUpdateService service = provider.Service();
    for (const Case& c : cases) {
        provider.Queue(c.reply);
        const NoIpUpdateResult result = Async::WaitFor(
            service.UpdateAsync(kAccount, PreferredNetworkInterface::Automatic, Async::CancellationToken::None()));
        EXPECT_EQ(result, c.expected) << c.reply.Body.toStdString() << " -> " << Text(result).toStdString();
    }
    EXPECT_EQ(provider.Requests().size(), std::size(cases));
    EXPECT_TRUE(provider.Problems().isEmpty()) << provider.Problems().join(", ").toStdString();
}

TEST(NoIpUpdateServiceTest, ChosenInterfaceSendsFromItsAddress)
{
    FakeProvider provider;
    provider.Queue({200, "good 198.51.100.4"});
    QList<PreferredNetworkInterface> asked;
    NoIpUpdateService service = provider.Service([&asked](PreferredNetworkInterface kind) {
        asked.append(kind);
        return std::optional<QHostAddress>(QHostAddress(QStringLiteral("127.0.0.2")));
    });

    const NoIpUpdateResult result = Async::WaitFor(
        service.UpdateAsync(kAccount, PreferredNetworkInterface::Cellular, Async::CancellationToken::None()));

    EXPECT_EQ(result, Ok("Host name updated: 198.51.100.4", "198.51.100.4")) << Text(result).toStdString();
    EXPECT_EQ(asked, QList<PreferredNetworkInterface>{PreferredNetworkInterface::Cellular});
    ASSERT_EQ(provider.Requests().size(), 1);
    EXPECT_EQ(provider.Requests()[0].Peer, QHostAddress(QStringLiteral("127.0.0.2")));
    EXPECT_TRUE(provider.Problems().isEmpty()) << provider.Problems().join(", ").toStdString();
}

TEST(NoIpUpdateServiceTest, MissingInterfaceFailsWithoutTraffic)
{
    FakeProvider provider;
    NoIpUpdateService service =
        provider.Service([](PreferredNetworkInterface) { return std::optional<QHostAddress>(); });

    const NoIpUpdateResult wifi = Async::WaitFor(
        service.UpdateAsync(kAccount, PreferredNetworkInterface::WiFi, Async::CancellationToken::None()));
    const NoIpUpdateResult cellular = Async::WaitFor(
        service.UpdateAsync(kAccount, PreferredNetworkInterface::Cellular, Async::CancellationToken::None()));

    EXPECT_EQ(wifi, Refusal("There is no active WiFi interface with an IPv4 address.", FailureKind::Unreachable,
                            UserText::Of("noIp.reply.noInterface"), FailureStage::Connect));
    EXPECT_EQ(cellular, Refusal("There is no active Cellular interface with an IPv4 address.", FailureKind::Unreachable,
                                UserText::Of("noIp.reply.noInterface"), FailureStage::Connect));
    ASSERT_FALSE(wifi);
    EXPECT_EQ(wifi.error().Message.size() - QStringLiteral("WiFi").size(), 51);
    EXPECT_TRUE(provider.Requests().isEmpty());
}

// A stored account with a line break, a tab or a NUL in any field (from
// before such values were refused where they come in) sends nothing: the
// host name would end its query value early, a NUL would cut the password
// short at the provider. The sentence names the field.
TEST(NoIpUpdateServiceTest, AControlCharacterInTheAccountSendsNothing)
{
    FakeProvider provider;
    NoIpUpdateService service = provider.Service();
    const QString nul(QChar(u'\0'));
    const QString ending = QStringLiteral(
        " of the No-IP account contains a control character (a line break, a tab or the like), so nothing was sent. "
        "Remove it on the No-IP page.");
    const struct {
        const char* name;
        NoIpCredentials account;
        QString message;
        const char* key;
    } cases[] = {
        {"user with CR LF",
         {kAccount.Username + "\r\n", kAccount.Password, kAccount.Hostname, true},
         "The user name" + ending,
         "noIp.controlCharacter.userName"},
        {"user with NUL",
         {nul + kAccount.Username, kAccount.Password, kAccount.Hostname, true},
         "The user name" + ending,
         "noIp.controlCharacter.userName"},
        {"password with LF",
         {kAccount.Username, "pa\nss", kAccount.Hostname, true},
         "The password" + ending,
         "noIp.controlCharacter.password"},
        {"password with NUL",
         {kAccount.Username, "pa" + nul + "ss", kAccount.Hostname, true},
         "The password" + ending,
         "noIp.controlCharacter.password"},
        {"host name with CR",
         {kAccount.Username, kAccount.Password, kAccount.Hostname + "\r", true},
         "The host name" + ending,
         "noIp.controlCharacter.hostName"},
        {"host name with NUL",
         {kAccount.Username, kAccount.Password, "home" + nul + ".ddns.net", true},
         "The host name" + ending,
         "noIp.controlCharacter.hostName"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto way : {PreferredNetworkInterface::Automatic, PreferredNetworkInterface::WiFi}) {
            const NoIpUpdateResult refused =
                Async::WaitFor(service.UpdateAsync(c.account, way, Async::CancellationToken::None()));
            EXPECT_EQ(refused, Refusal(c.message, FailureKind::InvalidInput, UserText{QString::fromLatin1(c.key), {}},
                                       FailureStage::Login));
        }
    }
    EXPECT_TRUE(provider.Requests().isEmpty());
}

// Both ways out: Qt's client (system routing) and libcurl (bound).
class NoIpUpdateTimeOutTest : public ::testing::TestWithParam<PreferredNetworkInterface> {};

TEST_P(NoIpUpdateTimeOutTest, ReplySlowerThanTheTimeOutFails)
{
    FakeProvider provider;
    // The reply comes far later than any loaded machine needs to give up.
    provider.Queue({200, "good 203.0.113.7", 60s});
    const auto bound = [](PreferredNetworkInterface) {
        return std::optional<QHostAddress>(QHostAddress(QStringLiteral("127.0.0.1")));
    };
    QElapsedTimer timer;
    timer.start();

    const NoIpUpdateResult result =
        Async::WaitFor(provider.Service(bound, std::chrono::milliseconds(400))
                           .UpdateAsync(kAccount, GetParam(), Async::CancellationToken::None()));

    EXPECT_EQ(result, Refusal("The request timed out after 0.4 seconds.", FailureKind::TimedOut, std::nullopt,
                              FailureStage::Connect));
    EXPECT_GE(timer.elapsed(), 390);
    EXPECT_LT(timer.elapsed(), 30'000);
}

INSTANTIATE_TEST_SUITE_P(Ways, NoIpUpdateTimeOutTest,
                         ::testing::Values(PreferredNetworkInterface::Automatic, PreferredNetworkInterface::WiFi));

// The real budget.
TEST(NoIpUpdateServiceTest, TheRequestHasTenSeconds)
{
    FakeProvider provider;
    provider.Queue({200, "good 203.0.113.7", 60s});
    QElapsedTimer timer;
    timer.start();
    const NoIpUpdateResult result = Async::WaitFor(provider.Service().UpdateAsync(
        kAccount, PreferredNetworkInterface::Automatic, Async::CancellationToken::None()));
    EXPECT_EQ(result, Refusal("The request timed out after 10 seconds.", FailureKind::TimedOut, std::nullopt,
                              FailureStage::Connect));
    EXPECT_GE(timer.elapsed(), 9'500);
    EXPECT_LT(timer.elapsed(), 40'000);
}

TEST(NoIpUpdateServiceTest, NetworkFailuresAndCancellationAreFailedResults)
{
    FakeProvider provider;
    const auto bound = [](PreferredNetworkInterface) {
        return std::optional<QHostAddress>(QHostAddress(QStringLiteral("127.0.0.1")));
    };
    for (const auto kind : {PreferredNetworkInterface::Automatic, PreferredNetworkInterface::WiFi}) {
        // Refused, by a port no other test's server can take meanwhile.
        const RefusingPort closed;
        NoIpUpdateService::Settings nowhere;
        nowhere.UpdateEndpoint = QStringLiteral("https://127.0.0.1:%1/nic/update?hostname=").arg(closed.Port());
        const NoIpUpdateResult refused = Async::WaitFor(
            NoIpUpdateService(nowhere, bound).UpdateAsync(kAccount, kind, Async::CancellationToken::None()));
        ASSERT_FALSE(refused);
        EXPECT_FALSE(refused.error().Message.isEmpty());
        EXPECT_EQ(refused.error().Kind, FailureKind::Refused) << refused.error().Message.toStdString();
        EXPECT_EQ(refused.error().Stage, FailureStage::Connect);

        // The caller's cancel while the provider takes its time.
        provider.Queue({200, "good 203.0.113.7", 60s});
        Async::CancellationTokenSource cancel;
        QTimer::singleShot(300, [&] { cancel.Cancel(); });
        QElapsedTimer timer;
        timer.start();
        const NoIpUpdateResult canceled =
            Async::WaitFor(provider.Service(bound).UpdateAsync(kAccount, kind, cancel.Token()));
        EXPECT_EQ(canceled, Refusal(QStringLiteral("The operation was canceled."), FailureKind::Cancelled, std::nullopt,
                                    FailureStage::Connect));
        EXPECT_LT(timer.elapsed(), 30'000);
    }
}

TEST(NoIpUpdateServiceTest, ProviderCertificateGetsOrdinaryValidation)
{
    // A provider whose certificate no trusted authority issued.
    TestPki pki;
    LocalHttpServer impostor({pki.SelfSigned({QStringLiteral("127.0.0.1")}), {}});
    NoIpUpdateService::Settings settings;
    settings.UpdateEndpoint = impostor.Url(QStringLiteral("/nic/update")).toString() + QStringLiteral("?hostname=");
    const auto bound = [](PreferredNetworkInterface) {
        return std::optional<QHostAddress>(QHostAddress(QStringLiteral("127.0.0.1")));
    };

    for (const auto kind : {PreferredNetworkInterface::Automatic, PreferredNetworkInterface::WiFi}) {
        const NoIpUpdateResult result = Async::WaitFor(
            NoIpUpdateService(settings, bound).UpdateAsync(kAccount, kind, Async::CancellationToken::None()));
        EXPECT_FALSE(result);
    }
    EXPECT_EQ(impostor.BytesReceived(), 0);
}

TEST(NoIpUpdateServiceTest, BasicCredentialsAreUtf8)
{
    EXPECT_EQ(NoIpUpdateService::BasicAuthorization(QStringLiteral("user"), QStringLiteral("pw")),
              "Basic dXNlcjpwdw==");
    // "ü" stays itself (not "?"): its two UTF-8 bytes are encoded.
    EXPECT_EQ(
        QByteArray::fromBase64(NoIpUpdateService::BasicAuthorization(QStringLiteral("ü"), QStringLiteral("€")).mid(6)),
        QByteArray("\xC3\xBC:\xE2\x82\xAC"));
}

} // namespace

// A request bound to an interface's address leaves from that interface, so
// it never goes through the system's proxy.
TEST(NoIpUpdateServiceTest, ABoundRequestBypassesTheSystemProxy)
{
    LocalHttpServer proxy({std::nullopt, {}}, [](const ReceivedRequest&) { return ServerReply{502, "proxy"}; });
    ScopedProxyEnvironment environment(proxy.Url().toString().toUtf8());
    FakeProvider provider;
    provider.Queue({200, "good 203.0.113.7"});
    const auto bound = [](PreferredNetworkInterface) {
        return std::optional<QHostAddress>(QHostAddress(QStringLiteral("127.0.0.1")));
    };
    const NoIpUpdateResult result = Async::WaitFor(provider.Service(bound).UpdateAsync(
        kAccount, PreferredNetworkInterface::WiFi, Async::CancellationToken::None()));
    EXPECT_TRUE(result) << Text(result).toStdString();
    EXPECT_EQ(provider.Requests().size(), 1);
    EXPECT_TRUE(proxy.Requests().isEmpty());
}
