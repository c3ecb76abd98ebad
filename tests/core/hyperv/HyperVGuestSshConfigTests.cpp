#include "core/hyperv/HyperVGuestSshConfig.h"

#include "core/endpoints/SshTargetEndpoint.h"

#include "tests/support/JsonRecordChecks.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::HyperV;
using Endpoints::AuthMethod;

namespace {

HyperVGuestSshConfig Config()
{
    return {.Id = QUuid::fromString(QStringLiteral("33333333-2222-4333-8444-555555555555")),
            .HyperVEndpointId = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555")),
            .VmName = QStringLiteral("Web VM"),
            .IpAddress = QStringLiteral("web.lan:2022"),
            .Method = AuthMethod::Identity,
            .CredentialId = QUuid::fromString(QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee")),
            .Username = QStringLiteral("admin")};
}

} // namespace

TEST(HyperVGuestSshConfig, ToEndpointConfigIsAWindowsSshEndpointUnderTheConfigId)
{
    const auto endpoint = Config().ToEndpointConfig();
    EXPECT_EQ(endpoint.Id, Config().Id);
    EXPECT_EQ(endpoint.Type, Endpoints::EndpointType::WindowsSsh);
    EXPECT_EQ(endpoint.DisplayName, Endpoints::GuestDisplayName(QStringLiteral("Web VM")));
    EXPECT_EQ(endpoint.Url, QStringLiteral("web.lan:2022"));
    EXPECT_FALSE(endpoint.Auth.Username.has_value());
    EXPECT_EQ(endpoint.Auth.CredentialId, Config().CredentialId);
    EXPECT_FALSE(endpoint.IsDemo);
    EXPECT_EQ(endpoint, Config().ToEndpointConfig());

    auto key = Config();
    key.Method = AuthMethod::SshKey;
    EXPECT_EQ(key.ToEndpointConfig().Auth.Username, QStringLiteral("admin"));
}

TEST(HyperVGuestSshConfig, JsonFormAndRequiredMembers)
{
    const QByteArray text(R"({"Id":"33333333-2222-4333-8444-555555555555",)"
                          R"("HyperVEndpointId":"11111111-2222-4333-8444-555555555555","VmName":"Web VM",)"
                          R"("IpAddress":"web.lan:2022","Method":2,"CredentialId":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee",)"
                          R"("Username":"admin"})");
    EXPECT_EQ(Json::ToJsonText(Config()), text);
    EXPECT_EQ(Json::FromJsonText<QList<HyperVGuestSshConfig>>("[" + text + "]"), QList{Config()});

    auto noUser = text;
    noUser.replace(R"(,"Username":"admin")", "");
    EXPECT_FALSE(Json::FromJsonText<HyperVGuestSshConfig>(noUser).Username.has_value());

    Tollgard::Tests::ExpectEachKeyRequired<HyperVGuestSshConfig>(text,
        {"Id", "HyperVEndpointId", "VmName", "IpAddress", "Method", "CredentialId"});
}
