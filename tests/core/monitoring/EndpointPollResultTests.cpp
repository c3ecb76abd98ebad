#include "core/monitoring/EndpointPollResult.h"

#include <gtest/gtest.h>
#include "tests/support/PollFailure.h"

using namespace Tollgard::Core;
using namespace Tollgard::Core::Monitoring;
using namespace std::chrono_literals;

namespace {

Endpoints::EndpointConfig Endpoint()
{
    return {.Id = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555")),
            .Type = Endpoints::EndpointType::Ssh,
            .DisplayName = QStringLiteral("web"),
            .Url = QStringLiteral("web.lan"),
            .Auth = Endpoints::EndpointAuth::None()};
}

const QDateTime kAt = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

} // namespace

TEST(EndpointPollResult, SuccessCarriesDataAndLatency)
{
    const auto result = EndpointPollResult<QString>::Success(Endpoint(), QStringLiteral("ok"), kAt, 40ms);
    EXPECT_EQ(result.State, ConnectivityState::Reachable);
    EXPECT_EQ(result.Data, QStringLiteral("ok"));
    EXPECT_EQ(result.Latency, 40ms);
    EXPECT_TRUE(result.Outcome);
    EXPECT_EQ(result.PolledAt, kAt);
    EXPECT_EQ(result.Endpoint, Endpoint());
}

TEST(EndpointPollResult, FailedHoldsTheFailureAsMadeAndTheStateItsKindShows)
{
    const Failure pin(FailureKind::IdentityChanged, QStringLiteral("pin"), std::nullopt, FailureStage::Identity);
    const auto trust = EndpointPollResult<std::int32_t>::Failed(Endpoint(), kAt, pin);
    ASSERT_FALSE(trust.Outcome);
    EXPECT_EQ(trust.Outcome.error(), pin);
    EXPECT_EQ(trust.State, ConnectivityState::TrustMismatch);
    EXPECT_EQ(trust.Data, 0);
    EXPECT_FALSE(trust.Latency.has_value());

    // The host may well have answered: any other kind reads as unreachable.
    for (const FailureKind kind : {FailureKind::HostError, FailureKind::LoginRefused, FailureKind::InvalidInput}) {
        const auto failed = EndpointPollResult<QList<int>>::Failed(Endpoint(), kAt, Failure(kind), 403);
        EXPECT_EQ(failed.State, ConnectivityState::Unreachable);
        EXPECT_EQ(failed.Outcome.error().Kind, kind);
        EXPECT_EQ(failed.HttpStatus, 403);
        EXPECT_TRUE(failed.Data.isEmpty());
    }
}

TEST(EndpointPollResult, CarryFailureKeepsFailureStateStatusAndTimeAndDropsLatency)
{
    for (const FailureKind kind : {FailureKind::Unreachable, FailureKind::IdentityChanged}) {
        const Failure first(kind, QStringLiteral("first request failed"), UserText::Reason("proxmox.reply.empty"),
                            FailureStage::Connect);
        auto source = EndpointPollResult<QString>::Failed(Endpoint(), kAt, first, 502);
        source.Latency = 5ms;
        const auto carried = EndpointPollResult<double>::CarryFailure(source);
        EXPECT_EQ(carried.State, source.State);
        EXPECT_EQ(carried.Outcome, source.Outcome);
        EXPECT_EQ(carried.HttpStatus, 502);
        EXPECT_EQ(carried.PolledAt, kAt);
        EXPECT_EQ(carried.Endpoint, Endpoint());
        EXPECT_EQ(carried.Data, 0.0);
        EXPECT_FALSE(carried.Latency.has_value());
    }
}

TEST(EndpointPollResult, EqualityComparesPolledAtAsAnInstant)
{
    const auto utc = EndpointPollResult<QString>::Success(Endpoint(), QStringLiteral("d"), kAt, 1ms);
    const auto shifted =
        EndpointPollResult<QString>::Success(Endpoint(), QStringLiteral("d"), kAt.toOffsetFromUtc(7200), 1ms);
    EXPECT_EQ(utc, shifted);
    EXPECT_NE(utc, EndpointPollResult<QString>::Success(Endpoint(), QStringLiteral("d"), kAt, std::nullopt));
    EXPECT_NE(utc, EndpointPollResult<QString>::Success(Endpoint(), QStringLiteral("d"), kAt.addMSecs(1), 1ms));
}
