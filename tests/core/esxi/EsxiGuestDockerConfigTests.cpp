#include "core/esxi/EsxiGuestDockerConfig.h"

#include "core/endpoints/SshTargetEndpoint.h"

#include "tests/support/JsonRecordChecks.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Esxi;
using Endpoints::AuthMethod;

namespace {

EsxiGuestDockerConfig Config()
{
    return {.Id = QUuid::fromString(QStringLiteral("33333333-2222-4333-8444-555555555555")),
            .EsxiEndpointId = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555")),
            .VmId = 42,
            .IpAddress = QStringLiteral("docker.lan"),
            .Method = AuthMethod::Identity,
            .CredentialId = QUuid(),
            .Username = QStringLiteral("root")};
}

} // namespace

TEST(EsxiGuestDockerConfig, ToEndpointConfigIsAnSshEndpointUnderTheConfigId)
{
    const auto endpoint = Config().ToEndpointConfig();
    EXPECT_EQ(endpoint.Id, Config().Id);
    EXPECT_EQ(endpoint.Type, Endpoints::EndpointType::Ssh);
    EXPECT_EQ(endpoint.DisplayName, Endpoints::GuestDisplayName(QStringLiteral("42")));
    EXPECT_EQ(endpoint.Url, QStringLiteral("docker.lan"));
    // Present even when it is the empty GUID.
    EXPECT_EQ(endpoint.Auth.CredentialId, QUuid());
    EXPECT_FALSE(endpoint.Auth.Username.has_value());
    EXPECT_EQ(endpoint, Config().ToEndpointConfig());

    auto key = Config();
    key.Method = AuthMethod::SshKey;
    EXPECT_EQ(key.ToEndpointConfig().Auth.Username, QStringLiteral("root"));
}

TEST(EsxiGuestDockerConfig, JsonFormAndRequiredMembers)
{
    const QByteArray text(R"({"Id":"33333333-2222-4333-8444-555555555555",)"
                          R"("EsxiEndpointId":"11111111-2222-4333-8444-555555555555","VmId":42,)"
                          R"("IpAddress":"docker.lan","Method":2,"CredentialId":"00000000-0000-0000-0000-000000000000",)"
                          R"("Username":"root"})");
    EXPECT_EQ(Json::ToJsonText(Config()), text);
    EXPECT_EQ(Json::FromJsonText<QList<EsxiGuestDockerConfig>>("[" + text + "]"), QList{Config()});

    auto nullUser = text;
    nullUser.replace(R"("Username":"root")", R"("Username":null)");
    EXPECT_FALSE(Json::FromJsonText<EsxiGuestDockerConfig>(nullUser).Username.has_value());

    Tollgard::Tests::ExpectEachKeyRequired<EsxiGuestDockerConfig>(text,
        {"Id", "EsxiEndpointId", "VmId", "IpAddress", "Method", "CredentialId"});
}
