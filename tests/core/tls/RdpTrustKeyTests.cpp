#include "core/tls/RdpTrustKey.h"

#include <gtest/gtest.h>

using Tollgard::Core::Tls::RdpTrustKey;

// The endpoint editor pins under the plain id; a console on another port
// keeps a pin of its own whose key changes only in its last two bytes.
TEST(RdpTrustKeyTest, PlainIdWithoutOverrideAndPortMixedIntoTheLastTwoBytes)
{
    const QUuid id = QUuid::fromString(QStringLiteral("12345678-9abc-def0-1234-56789abcdef0"));
    EXPECT_EQ(RdpTrustKey(id), id);
    EXPECT_EQ(RdpTrustKey(QUuid()), QUuid());
    EXPECT_EQ(RdpTrustKey(QUuid(), 2179).toString(QUuid::WithoutBraces),
              QStringLiteral("00000000-0000-0000-0000-000000008308"));
    EXPECT_EQ(RdpTrustKey(id, 2179).toString(QUuid::WithoutBraces),
              QStringLiteral("12345678-9abc-def0-1234-56789abc5df8"));
    EXPECT_EQ(RdpTrustKey(RdpTrustKey(id, 3390), 3390), id);
}
