#include "core/dyndns/NoIpCredentials.h"

#include "tests/support/JsonRecordChecks.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::DynDns;

TEST(NoIpCredentials, JsonFormAndReadingRules)
{
    const NoIpCredentials account{QStringLiteral("me@example.org"), QStringLiteral("p\"w"),
                                  QStringLiteral("home.ddns.net")};
    EXPECT_TRUE(account.Enabled);
    const QByteArray text(
        R"({"Username":"me@example.org","Password":"p\"w","Hostname":"home.ddns.net","Enabled":true})");
    EXPECT_EQ(Json::ToJsonText(account), text);
    EXPECT_EQ(Json::FromJsonText<NoIpCredentials>(text), account);

    const auto noFlag =
        Json::FromJsonText<NoIpCredentials>(QByteArrayView(R"({"Username":"u","Password":"p","Hostname":"h"})"));
    EXPECT_FALSE(noFlag.Enabled);

    Tollgard::Tests::ExpectEachKeyRequired<NoIpCredentials>(text, {"Username", "Password", "Hostname"});
}
