#include "core/host/HostSshConfig.h"
#include "core/credentials/StoredSshKeyPair.h"

#include "tests/support/JsonRecordChecks.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using Tollgard::Core::Credentials::StoredSshKeyPair;
using namespace Tollgard::Core::Host;
using Endpoints::AuthMethod;
using Endpoints::EndpointAuth;
using Endpoints::EndpointConfig;
using Endpoints::EndpointType;

namespace {

const QUuid kApiId = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));
const QUuid kCredentialId = QUuid::fromString(QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"));

EndpointConfig ApiEndpoint(const QString& url)
{
    return {.Id = kApiId,
            .Type = EndpointType::ProxmoxVe,
            .DisplayName = QStringLiteral("pve1"),
            .Url = url,
            .Auth = EndpointAuth{.Method = AuthMethod::ApiKey, .CredentialId = QUuid::createUuid()},
            .AutoRefreshEnabled = false,
            .RefreshIntervalSeconds = 30,
            .IsDemo = true};
}

} // namespace

TEST(HostSshConfig, ToEndpointConfigReplacesTheApiPortAndKeepsIdAndDemoFlag)
{
    const HostSshConfig config{.EndpointId = kApiId,
                               .Port = 2222,
                               .Method = AuthMethod::SshKey,
                               .CredentialId = kCredentialId,
                               .Username = QStringLiteral("root")};
    const auto endpoint = config.ToEndpointConfig(ApiEndpoint(QStringLiteral("https://pve1.lan:8006/")));
    EXPECT_EQ(endpoint.Id, kApiId);
    EXPECT_EQ(endpoint.Type, EndpointType::Ssh);
    EXPECT_EQ(endpoint.Url, QStringLiteral("pve1.lan:2222"));
    EXPECT_TRUE(endpoint.DisplayName.startsWith(QStringLiteral("pve1")));
    EXPECT_NE(endpoint.DisplayName, QStringLiteral("pve1"));
    EXPECT_EQ(endpoint.Auth,
              (EndpointAuth{
                  .Method = AuthMethod::SshKey, .CredentialId = kCredentialId, .Username = QStringLiteral("root")}));
    EXPECT_TRUE(endpoint.IsDemo);
    EXPECT_TRUE(endpoint.IsEnabled && endpoint.AutoRefreshEnabled && endpoint.RefreshIntervalSeconds == 10);
    EXPECT_EQ(endpoint, config.ToEndpointConfig(ApiEndpoint(QStringLiteral("https://pve1.lan:8006/"))));

    auto identity = config;
    identity.Method = AuthMethod::Identity;
    EXPECT_FALSE(identity.ToEndpointConfig(ApiEndpoint(QStringLiteral("pve1.lan"))).Auth.Username.has_value());

    // An IPv6 node address keeps its brackets so the SSH layer can split it.
    EXPECT_EQ(config.ToEndpointConfig(ApiEndpoint(QStringLiteral("https://[fd00::5]:8006"))).Url,
              QStringLiteral("[fd00::5]:2222"));
    EXPECT_EQ(HostSshConfig{}.Port, 22);
}

TEST(HostSshConfig, JsonFormAndReadingRules)
{
    const HostSshConfig config{.EndpointId = kApiId, .Method = AuthMethod::Identity, .CredentialId = kCredentialId};
    const QByteArray text(R"({"EndpointId":"11111111-2222-4333-8444-555555555555","Port":22,"Method":2,)"
                          R"("CredentialId":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","Username":null})");
    EXPECT_EQ(Json::ToJsonText(config), text);
    EXPECT_EQ(Json::FromJsonText<QList<HostSshConfig>>("[" + text + "]"), QList<HostSshConfig>{config});

    const auto noPort = Json::FromJsonText<HostSshConfig>(QByteArrayView(
        R"({"EndpointId":"11111111-2222-4333-8444-555555555555","Method":3,"CredentialId":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"})"));
    EXPECT_EQ(noPort.Port, 0);
    EXPECT_FALSE(noPort.Username.has_value());

    Tollgard::Tests::ExpectEachKeyRequired<HostSshConfig>(text, {"EndpointId", "Method", "CredentialId"});
}

TEST(StoredSshKeyPair, JsonRoundTripAndRequiredMembers)
{
    QByteArray seed(32, '\0');
    for (int i = 0; i < 32; ++i) {
        seed[i] = static_cast<char>(i * 7);
    }
    const StoredSshKeyPair pair{seed, QByteArray(32, '\xab')};
    const auto text = Json::ToJsonText(pair);
    EXPECT_TRUE(text.startsWith(R"({"PrivateKeySeed":")"));
    EXPECT_EQ(Json::FromJsonText<StoredSshKeyPair>(text), pair);
    EXPECT_EQ(Json::ToJsonText(StoredSshKeyPair{}), QByteArray(R"({"PrivateKeySeed":"","PublicKeyBytes":""})"));
    EXPECT_THROW((void)Json::FromJsonText<StoredSshKeyPair>(QByteArrayView(R"({"PrivateKeySeed":""})")), FormatError);
    EXPECT_THROW((void)Json::FromJsonText<StoredSshKeyPair>(QByteArrayView(R"({"PublicKeyBytes":""})")), FormatError);
    // A stored null means no key.
    EXPECT_FALSE(Json::FromJsonText<std::optional<StoredSshKeyPair>>(QByteArrayView("null")).has_value());
}
