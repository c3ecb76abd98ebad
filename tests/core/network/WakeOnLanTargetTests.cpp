#include "core/network/WakeOnLanTarget.h"

#include "tests/support/JsonRecordChecks.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Network;

TEST(WakeOnLanTarget, JsonFormAndRequiredMembers)
{
    const WakeOnLanTarget target{QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555")),
                                 QStringLiteral("NAS"), QStringLiteral("AA:bb-CC:dd:ee:FF"),
                                 QStringLiteral("192.168.1.255"), 9};
    const QByteArray text(R"({"Id":"11111111-2222-4333-8444-555555555555","Name":"NAS",)"
                          R"("MacAddress":"AA:bb-CC:dd:ee:FF","BroadcastAddress":"192.168.1.255","Port":9})");
    EXPECT_EQ(Json::ToJsonText(target), text);
    const QList<WakeOnLanTarget> twice{target, target};
    EXPECT_EQ(Json::FromJsonText<QList<WakeOnLanTarget>>(Json::ToJsonText(twice)), twice);

    Tollgard::Tests::ExpectEachKeyRequired<WakeOnLanTarget>(text,
                                                            {"Id", "Name", "MacAddress", "BroadcastAddress", "Port"});
    auto bigPort = text;
    bigPort.replace("\"Port\":9", "\"Port\":4294967305");
    EXPECT_THROW((void)Json::FromJsonText<WakeOnLanTarget>(bigPort), FormatError);
}
