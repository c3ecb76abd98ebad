#include "core/proxmox/GuestDockerConfig.h"

#include "core/endpoints/SshTargetEndpoint.h"

#include "tests/support/JsonRecordChecks.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Proxmox;
using Endpoints::AuthMethod;

namespace {

GuestDockerConfig Config()
{
    return {.Id = QUuid::fromString(QStringLiteral("33333333-2222-4333-8444-555555555555")),
            .ProxmoxEndpointId = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555")),
            .VmId = 105,
            .IpAddress = QStringLiteral("10.0.0.105:2200"),
            .Method = AuthMethod::SshKey,
            .CredentialId = QUuid::fromString(QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee")),
            .Username = QStringLiteral("root")};
}

const QByteArray kJson(R"({"Id":"33333333-2222-4333-8444-555555555555",)"
                       R"("ProxmoxEndpointId":"11111111-2222-4333-8444-555555555555","VmId":105,)"
                       R"("IpAddress":"10.0.0.105:2200","Method":3,"CredentialId":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee",)"
                       R"("Username":"root"})");

} // namespace

TEST(GuestDockerConfig, ToEndpointConfigIsAnSshEndpointUnderTheConfigId)
{
    const auto endpoint = Config().ToEndpointConfig();
    EXPECT_EQ(endpoint.Id, Config().Id);
    EXPECT_NE(endpoint.Id, Config().ProxmoxEndpointId);
    EXPECT_EQ(endpoint.Type, Endpoints::EndpointType::Ssh);
    EXPECT_EQ(endpoint.DisplayName, Endpoints::GuestDisplayName(QStringLiteral("105")));
    EXPECT_EQ(endpoint.Url, QStringLiteral("10.0.0.105:2200"));
    EXPECT_EQ(endpoint.Auth.Username, QStringLiteral("root"));
    EXPECT_TRUE(endpoint.IsEnabled && endpoint.AutoRefreshEnabled && endpoint.RefreshIntervalSeconds == 10);
    EXPECT_FALSE(endpoint.IsDemo);

    auto identity = Config();
    identity.Method = AuthMethod::Identity;
    EXPECT_FALSE(identity.ToEndpointConfig().Auth.Username.has_value());
}

TEST(GuestDockerConfig, JsonFormAndRequiredMembers)
{
    EXPECT_EQ(Json::ToJsonText(Config()), kJson);
    EXPECT_EQ(Json::FromJsonText<QList<GuestDockerConfig>>("[" + kJson + "]"), QList{Config()});

    auto noUser = kJson;
    noUser.replace(R"(,"Username":"root")", "");
    EXPECT_FALSE(Json::FromJsonText<GuestDockerConfig>(noUser).Username.has_value());

    Tollgard::Tests::ExpectEachKeyRequired<GuestDockerConfig>(kJson,
        {"Id", "ProxmoxEndpointId", "VmId", "IpAddress", "Method", "CredentialId"});
}
