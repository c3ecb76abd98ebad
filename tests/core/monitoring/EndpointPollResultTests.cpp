#include "core/monitoring/EndpointPollResult.h"

#include <gtest/gtest.h>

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
    EXPECT_FALSE(result.ErrorMessage.has_value());
    EXPECT_EQ(result.PolledAt, kAt);
    EXPECT_EQ(result.Endpoint, Endpoint());
}

TEST(EndpointPollResult, FailedHoldsTheEmptyValueOfTheDataType)
{
    const auto trust = EndpointPollResult<std::int32_t>::Failed(Endpoint(), ConnectivityState::TrustMismatch, kAt,
                                                                QStringLiteral("pin"), FailureKind::IdentityChanged);
    EXPECT_EQ(trust.Kind, FailureKind::IdentityChanged);
    EXPECT_EQ(trust.State, ConnectivityState::TrustMismatch);
    EXPECT_EQ(trust.ErrorMessage, QStringLiteral("pin"));
    EXPECT_EQ(trust.Data, 0);
    EXPECT_FALSE(trust.Latency.has_value());

    // The state is stored as given, also Reachable.
    const auto odd = EndpointPollResult<QList<int>>::Failed(Endpoint(), ConnectivityState::Reachable, kAt, QString(),
                                                            FailureKind::Failed);
    EXPECT_EQ(odd.State, ConnectivityState::Reachable);
    EXPECT_TRUE(odd.Data.isEmpty());
}

TEST(EndpointPollResult, CarryFailureKeepsStateMessageAndTimeAndDropsLatency)
{
    for (auto state :
         {ConnectivityState::Unreachable, ConnectivityState::TrustMismatch, ConnectivityState::Reachable}) {
        auto source = EndpointPollResult<QString>::Success(Endpoint(), QStringLiteral("node"), kAt, 5ms);
        source.State = state;
        source.ErrorMessage = QStringLiteral("first request failed");
        const auto carried = EndpointPollResult<double>::CarryFailure(source);
        EXPECT_EQ(carried.State, state);
        EXPECT_EQ(carried.ErrorMessage, source.ErrorMessage);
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
