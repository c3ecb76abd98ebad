#include "core/async/CancellationToken.h"
#include "core/async/WaitFor.h"
#include "core/network/IpGeolocationService.h"
#include "core/network/PublicAddress.h"
#include "tests/support/ResultParts.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QtPrinters.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Network;
using namespace Tollgard::Tests;
using namespace std::chrono_literals;

namespace {

const QByteArray PrimaryFull = R"({"ip":"198.51.100.7","success":true,"city":"Lyon","region":"Auvergne",
    "country":"France","country_code":"FR","connection":{"asn":1,"org":"Org P","isp":"Isp P"}})";
const QByteArray FallbackFull = R"({"ip":"198.51.100.8","city":"Graz","region":"Styria",
    "country_name":"Austria","country_code":"AT","org":"Org F","asn":"AS1"})";

// Both providers on one local server: /p/ is the first, /f/ the second.
class IpGeolocationTest : public ::testing::Test {
protected:
    IpGeolocationLookup Lookup(const ServerReply& primary, const ServerReply& fallback,
                               const QString& ip = QStringLiteral("198.51.100.1"),
                               Async::CancellationToken token = Async::CancellationToken::None())
    {
        m_server.SetHandler([primary, fallback](const ReceivedRequest& request) {
            return request.Target.startsWith("/p/") ? primary : fallback;
        });
        return Async::WaitFor(Service().GetLocationAsync(ip, token));
    }
    std::optional<IpGeolocationInfo> Locate(const ServerReply& primary, const ServerReply& fallback,
                                            const QString& ip = QStringLiteral("198.51.100.1"),
                                            Async::CancellationToken token = Async::CancellationToken::None())
    {
        return ValueOf(Lookup(primary, fallback, ip, std::move(token)));
    }

    IpGeolocationService Service() const
    {
        return IpGeolocationService({m_server.Url(QStringLiteral("/p/")).toString(),
                                     m_server.Url(QStringLiteral("/f/own")).toString(),
                                     m_server.Url(QStringLiteral("/f/")).toString(), QStringLiteral("/json")});
    }

    QList<QByteArray> Targets() const
    {
        QList<QByteArray> targets;
        for (const ReceivedRequest& request : m_server.Requests()) {
            targets.append(request.Target);
        }
        return targets;
    }

    LocalHttpServer m_server{{}};
};

const IpGeolocationInfo FromPrimary{QStringLiteral("198.51.100.7"), QStringLiteral("Lyon"), QStringLiteral("Auvergne"),
                                    QStringLiteral("France"),       QStringLiteral("FR"),   QStringLiteral("Org P")};
const IpGeolocationInfo FromFallback{QStringLiteral("198.51.100.8"), QStringLiteral("Graz"), QStringLiteral("Styria"),
                                     QStringLiteral("Austria"),      QStringLiteral("AT"),   QStringLiteral("Org F")};

TEST_F(IpGeolocationTest, FirstProviderAnswersUnlessItFails)
{
    struct Case {
        const char* Name;
        ServerReply Primary;
        std::optional<IpGeolocationInfo> Expected;
    };
    const Case cases[] = {
        {"full reply", {200, PrimaryFull}, FromPrimary},
        {"no success key",
         {200, R"({"city":"Lyon","country":"France"})"},
         IpGeolocationInfo{QStringLiteral("198.51.100.1"), QStringLiteral("Lyon"), QString(""),
                           QStringLiteral("France"), std::nullopt, QString("")}},
        {"empty object", {200, "{}"}, IpGeolocationInfo{QStringLiteral("198.51.100.1"), "", "", "", std::nullopt, ""}},
        {"org missing, isp given",
         {200, R"({"success":true,"connection":{"org":null,"isp":"Isp P"}})"},
         IpGeolocationInfo{QStringLiteral("198.51.100.1"), "", "", "", std::nullopt, QStringLiteral("Isp P")}},
        {"empty strings stay",
         {200, R"({"ip":"","city":"","country_code":""})"},
         IpGeolocationInfo{"", "", "", "", QString(""), ""}},
        {"success false", {200, R"({"success":false,"message":"reserved range"})"}, FromFallback},
        {"429", {429, PrimaryFull}, FromFallback},
        {"503", {503, PrimaryFull}, FromFallback},
        {"null", {200, "null"}, FromFallback},
        {"not JSON", {200, "<html>busy</html>"}, FromFallback},
        {"empty body", {200, ""}, FromFallback},
        {"wrong member type", {200, R"({"city":5})"}, FromFallback},
        {"flag that is not true or false", {200, R"({"success":"false","city":"Lyon"})"}, FromFallback},
        {"array", {200, "[]"}, FromFallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<IpGeolocationInfo> answer = Locate(c.Primary, {200, FallbackFull});
        EXPECT_EQ(answer, c.Expected);
        ASSERT_TRUE(answer.has_value());
        EXPECT_FALSE(answer->IpAddress.isNull());
        EXPECT_FALSE(answer->City.isNull());
        EXPECT_FALSE(answer->Organization.isNull());
    }
}

TEST_F(IpGeolocationTest, SecondProviderAnswersOrNobodyDoes)
{
    const ServerReply down{503, ""};
    struct Case {
        const char* Name;
        ServerReply Fallback;
        std::optional<IpGeolocationInfo> Expected;
        // Why there is none: what the second provider's answer was.
        FailureKind Kind = FailureKind::None;
    };
    const Case cases[] = {
        {"empty object", {200, "{}"}, IpGeolocationInfo{QStringLiteral("198.51.100.1"), "", "", "", std::nullopt, ""}},
        {"error true", {200, R"({"error":true,"reason":"RateLimited"})"}, std::nullopt, FailureKind::HostError},
        {"error false counts",
         {200, R"({"error":false,"org":"O"})"},
         IpGeolocationInfo{QStringLiteral("198.51.100.1"), "", "", "", std::nullopt, QStringLiteral("O")}},
        {"null", {200, "null"}, std::nullopt, FailureKind::ProtocolError},
        {"429", {429, FallbackFull}, std::nullopt, FailureKind::HostError},
        {"not JSON", {200, "nope"}, std::nullopt, FailureKind::ProtocolError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const IpGeolocationLookup found = Lookup(down, c.Fallback);
        EXPECT_EQ(ValueOf(found), c.Expected);
        EXPECT_EQ(FailedKind(found), c.Kind);
    }
}

TEST_F(IpGeolocationTest, OwnAddressAndEscapedAddressesInTheRequests)
{
    // Null, empty and blank all ask for the caller's own address.
    for (const QString& own : {QString(), QStringLiteral(""), QStringLiteral("  ")}) {
        EXPECT_EQ(Locate({200, "{}"}, {}, own), (IpGeolocationInfo{"", "", "", "", std::nullopt, ""}));
        EXPECT_EQ(Locate({404, ""}, {200, R"({"ip":"203.0.113.9"})"}, own),
                  (IpGeolocationInfo{QStringLiteral("203.0.113.9"), "", "", "", std::nullopt, ""}));
    }
    EXPECT_EQ(Targets(), (QList<QByteArray>{"/p/", "/p/", "/f/own", "/p/", "/p/", "/f/own", "/p/", "/p/", "/f/own"}));

    const IpGeolocationService service = Service();
    EXPECT_EQ(service.PrimaryUrl(QStringLiteral("2001:db8::1")).path(QUrl::FullyEncoded),
              QStringLiteral("/p/2001%3Adb8%3A%3A1"));
    EXPECT_EQ(service.FallbackUrl(QStringLiteral("2001:db8::1")).path(QUrl::FullyEncoded),
              QStringLiteral("/f/2001%3Adb8%3A%3A1/json"));
    EXPECT_EQ(service.PrimaryUrl(QStringLiteral("192.0.2.1")).path(), QStringLiteral("/p/192.0.2.1"));
    EXPECT_EQ(service.PrimaryUrl(QStringLiteral("host-1.example")).path(), QStringLiteral("/p/host-1.example"));
    // Not a way into another path of the provider.
    EXPECT_EQ(service.PrimaryUrl(QStringLiteral("../admin?x=1#y")).path(QUrl::FullyEncoded),
              QStringLiteral("/p/..%2Fadmin%3Fx%3D1%23y"));
}

// Only a public address leaves the device: a private, local or internal host
// (by address or by a name that resolves to one) is never sent anywhere.
TEST_F(IpGeolocationTest, PrivateLocalAndInternalHostsAreNeverSent)
{
    for (const char* host : {"10.1.2.3", "172.16.0.1", "192.168.178.1", "100.64.0.1", "127.0.0.1", "169.254.1.1",
                             "0.0.0.0", "224.0.0.1", "255.255.255.255", "::1", "::", "fe80::1", "fe80::1%lo", "fd00::5",
                             "ff02::1", "::ffff:192.168.1.1", "localhost", "pve.invalid", "  ::1  "}) {
        EXPECT_EQ(Locate({200, PrimaryFull}, {200, FallbackFull}, QString::fromLatin1(host)), std::nullopt) << host;
    }
    EXPECT_TRUE(Targets().isEmpty());
    // Each with why: not a public address, or a name that does not resolve.
    EXPECT_EQ(FailedKind(Lookup({200, PrimaryFull}, {}, QStringLiteral("10.1.2.3"))), FailureKind::InvalidInput);
    EXPECT_EQ(FailedKind(Lookup({200, PrimaryFull}, {}, QStringLiteral("pve.invalid"))), FailureKind::HostNotFound);

    EXPECT_EQ(Locate({200, PrimaryFull}, {}, QStringLiteral(" 8.8.8.8 ")), FromPrimary);
    EXPECT_EQ(Locate({200, PrimaryFull}, {}, QStringLiteral("::ffff:8.8.4.4")), FromPrimary);
    EXPECT_EQ(Targets(), (QList<QByteArray>{"/p/8.8.8.8", "/p/8.8.4.4"}));
}

TEST(PublicAddress, RangesThatStayInsideANetwork)
{
    const std::pair<const char*, bool> cases[] = {
        {"8.8.8.8", true},        {"1.1.1.1", true},          {"172.15.255.255", true}, {"172.32.0.0", true},
        {"100.63.255.255", true}, {"100.128.0.0", true},      {"2a00:1450::1", true},   {"2001:db8::1", true},
        {"10.0.0.0", false},      {"172.31.255.255", false},  {"192.168.0.1", false},   {"100.127.0.1", false},
        {"127.255.0.1", false},   {"169.254.0.1", false},     {"240.0.0.1", false},     {"fc00::1", false},
        {"fec0::1", false},       {"::ffff:10.0.0.1", false}, {"::ffff:1.1.1.1", true},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(IsPublicAddress(QHostAddress(QString::fromLatin1(text))), expected) << text;
    }
    EXPECT_FALSE(IsPublicAddress(QHostAddress()));
}

TEST_F(IpGeolocationTest, SlowOrCanceledProvidersGiveWay)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Locate({200, PrimaryFull, 6s}, {200, FallbackFull}), FromFallback);
    EXPECT_GE(clock.elapsed(), 4'900);
    EXPECT_LT(clock.elapsed(), 9'000);

    auto source = Async::CancellationTokenSource();
    source.CancelAfter(200ms);
    // Each provider would answer after 3 s: nothing found is the cancel.
    EXPECT_EQ(Locate({200, PrimaryFull, 3s}, {200, FallbackFull, 3s}, QStringLiteral("198.51.100.1"), source.Token()),
              std::nullopt);
}

} // namespace
