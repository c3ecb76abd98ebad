#include "core/async/WaitFor.h"
#include "core/dyndns/PublicIpProbe.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/OpenSslServer.h"
#include "tests/support/ScopedProxyEnvironment.h"
#include "tests/support/TestPki.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::DynDns;
using namespace Tollgard::Tests;
using namespace std::chrono_literals;

namespace {

class PublicIpProbeTest : public ::testing::Test {
protected:
    std::optional<QString> Probe(const ServerReply& reply,
                                 std::chrono::milliseconds timeout = PublicIpProbe::RequestTimeout)
    {
        m_server.SetHandler([reply](const ReceivedRequest&) { return reply; });
        PublicIpProbe probe({m_server.Url(QStringLiteral("/")), timeout});
        return Async::WaitFor(probe.GetCurrentIpAsync(Async::CancellationToken::None()));
    }

    ScopedTrustedAuthority m_trust{SharedLocalAuthority().Authority.Certificate};
    LocalHttpServer m_server{{SharedLocalAuthority().Server, {}}};
};

TEST_F(PublicIpProbeTest, ReturnsTheTrimmedReplyOrNothing)
{
    EXPECT_EQ(Probe({200, "  203.0.113.7\n"}), QStringLiteral("203.0.113.7"));
    EXPECT_EQ(Probe({200, "2001:db8::7"}), QStringLiteral("2001:db8::7"));
    // Not checked as an address: whatever the service says is compared.
    EXPECT_EQ(Probe({200, "not an address"}), QStringLiteral("not an address"));
    EXPECT_EQ(Probe({200, " \r\n\t "}), std::nullopt);
    EXPECT_EQ(Probe({200, ""}), std::nullopt);
    EXPECT_EQ(Probe({500, "203.0.113.7"}), std::nullopt);
    EXPECT_EQ(Probe({404, "203.0.113.7"}), std::nullopt);
    EXPECT_EQ(m_server.Requests().size(), 7);
}

TEST_F(PublicIpProbeTest, SlowServiceGivesNothingAfterFiveSeconds)
{
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Probe({200, "203.0.113.7", 60s}), std::nullopt);
    EXPECT_GE(timer.elapsed(), 4'500);
    EXPECT_LT(timer.elapsed(), 30'000);

    // A reply inside a short budget is taken, one just outside it is not.
    EXPECT_EQ(Probe({200, "203.0.113.7", 100ms}, 2s), QStringLiteral("203.0.113.7"));
    timer.restart();
    EXPECT_EQ(Probe({200, "203.0.113.7", 5s}, 400ms), std::nullopt);
    EXPECT_GE(timer.elapsed(), 390);
    // The reply would come after 5 s: nothing, and sooner, is the budget.
    EXPECT_LT(timer.elapsed(), 4'500) << "the probe given 400 ms waited that long";
}

TEST(PublicIpProbeFailureTest, UnreachableUntrustedOrCanceledGivesNothing)
{
    const RefusingPort refusing;
    PublicIpProbe refused({QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(refusing.Port()))});
    EXPECT_EQ(Async::WaitFor(refused.GetCurrentIpAsync(Async::CancellationToken::None())), std::nullopt);

    // Ordinary validation: a certificate nobody vouches for is refused.
    TestPki pki;
    LocalHttpServer untrusted({pki.SelfSigned({QStringLiteral("127.0.0.1")}), {}}, [](const ReceivedRequest&) {
        return ServerReply{200, "203.0.113.7"};
    });
    EXPECT_EQ(Async::WaitFor(PublicIpProbe({untrusted.Url()}).GetCurrentIpAsync(Async::CancellationToken::None())),
              std::nullopt);
    EXPECT_TRUE(untrusted.Requests().isEmpty());

    Async::CancellationTokenSource canceled;
    canceled.Cancel();
    EXPECT_EQ(Async::WaitFor(PublicIpProbe({untrusted.Url()}).GetCurrentIpAsync(canceled.Token())), std::nullopt);
}

} // namespace

// Behind a proxy the address-echo request goes through it (the service's
// name is not even resolvable here, only the proxy can reach it).
TEST(PublicIpProbeProxyTest, GoesThroughTheSystemProxy)
{
    LocalHttpServer proxy({std::nullopt, {}}, [](const ReceivedRequest&) { return ServerReply{200, "203.0.113.9"}; });
    ScopedProxyEnvironment environment(proxy.Url().toString().toUtf8());

    PublicIpProbe probe({QUrl(QStringLiteral("http://echo.example.invalid/ip")), 5s});
    EXPECT_EQ(Async::WaitFor(probe.GetCurrentIpAsync(Async::CancellationToken::None())), QStringLiteral("203.0.113.9"));
    ASSERT_EQ(proxy.Requests().size(), 1);
    EXPECT_EQ(proxy.Requests()[0].Target, QByteArray("http://echo.example.invalid/ip"));
}
