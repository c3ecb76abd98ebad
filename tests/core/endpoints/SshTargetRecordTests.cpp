// The stored SSH-target records of guests: the Docker host inside a Proxmox
// guest or an ESXi virtual machine (one record, stored in each host kind's own
// JSON form) and a Hyper-V guest.
#include "core/docker/GuestDockerConfig.h"
#include "core/endpoints/SshTargetEndpoint.h"
#include "core/hyperv/HyperVGuestSshConfig.h"

#include "tests/support/JsonRecordChecks.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using Docker::GuestHost;
using Docker::StoredGuestDockerConfig;
using Endpoints::AuthMethod;
using Endpoints::EndpointType;

namespace {

const QUuid ConfigId = QUuid::fromString(QStringLiteral("33333333-2222-4333-8444-555555555555"));
const QUuid HostId = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));
const QUuid CredentialId = QUuid::fromString(QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"));

// One kind of record: a value with the SSH-key method and a user name, the
// endpoint it makes and its stored JSON.
template<typename Stored>
struct Case {
    Stored Config;
    EndpointType Type;
    QString Guest;
    QByteArray Json;
};

// The members of the JSON that must be there are requiredKeys.
template<typename Stored>
void ExpectSshTarget(const Case<Stored>& c, std::initializer_list<const char*> requiredKeys)
{
    SCOPED_TRACE(c.Json.toStdString());
    const auto endpoint = c.Config.ToEndpointConfig();
    // Under the record's own id, so the guest's host-key pin is kept apart
    // from the host's; with the default flags.
    EXPECT_EQ(endpoint.Id, ConfigId);
    EXPECT_EQ(endpoint.Type, c.Type);
    EXPECT_EQ(endpoint.DisplayName, Endpoints::GuestDisplayName(c.Guest));
    EXPECT_EQ(endpoint.Url, c.Config.IpAddress);
    EXPECT_EQ(endpoint.Auth.CredentialId, CredentialId);
    EXPECT_EQ(endpoint.Auth.Username, QStringLiteral("root"));
    EXPECT_TRUE(endpoint.IsEnabled && endpoint.AutoRefreshEnabled && endpoint.RefreshIntervalSeconds == 10);
    EXPECT_FALSE(endpoint.IsDemo);
    EXPECT_EQ(endpoint, c.Config.ToEndpointConfig());

    // The user name goes with the key method only; the others take it from
    // their credential, whose id is carried even when it is the empty GUID.
    auto identity = c.Config;
    identity.Method = AuthMethod::Identity;
    identity.CredentialId = QUuid();
    EXPECT_FALSE(identity.ToEndpointConfig().Auth.Username.has_value());
    EXPECT_EQ(identity.ToEndpointConfig().Auth.CredentialId, QUuid());

    EXPECT_EQ(Json::ToJsonText(c.Config), c.Json);
    EXPECT_EQ(Json::FromJsonText<QList<Stored>>("[" + c.Json + "]"), QList<Stored>{c.Config});
    for (const char* noUser : {"", R"(,"Username":null)"}) {
        auto text = c.Json;
        text.replace(R"(,"Username":"root")", noUser);
        EXPECT_FALSE(Json::FromJsonText<Stored>(text).Username.has_value()) << text.toStdString();
    }
    Tollgard::Tests::ExpectEachKeyRequired<Stored>(c.Json, requiredKeys);
}

template<GuestHost Host>
StoredGuestDockerConfig<Host> DockerGuest()
{
    StoredGuestDockerConfig<Host> config;
    config.Id = ConfigId;
    config.HostEndpointId = HostId;
    config.VmId = 105;
    config.IpAddress = QStringLiteral("10.0.0.105:2200");
    config.Method = AuthMethod::SshKey;
    config.CredentialId = CredentialId;
    config.Username = QStringLiteral("root");
    return config;
}

} // namespace

// The Docker host of a guest is one record; the Proxmox and the ESXi lists
// store it each under its own name for the host member, as they always have.
TEST(SshTargetRecords, DockerGuestsOfEitherHostKind)
{
    const QByteArray tail(R"("VmId":105,"IpAddress":"10.0.0.105:2200","Method":3,)"
                          R"("CredentialId":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","Username":"root"})");
    ExpectSshTarget<StoredGuestDockerConfig<GuestHost::Proxmox>>(
        {DockerGuest<GuestHost::Proxmox>(), EndpointType::Ssh, QStringLiteral("105"),
         R"({"Id":"33333333-2222-4333-8444-555555555555","ProxmoxEndpointId":"11111111-2222-4333-8444-555555555555",)" +
             tail},
        {"Id", "ProxmoxEndpointId", "VmId", "IpAddress", "Method", "CredentialId"});
    ExpectSshTarget<StoredGuestDockerConfig<GuestHost::Esxi>>(
        {DockerGuest<GuestHost::Esxi>(), EndpointType::Ssh, QStringLiteral("105"),
         R"({"Id":"33333333-2222-4333-8444-555555555555","EsxiEndpointId":"11111111-2222-4333-8444-555555555555",)" +
             tail},
        {"Id", "EsxiEndpointId", "VmId", "IpAddress", "Method", "CredentialId"});
}

TEST(SshTargetRecords, HyperVGuestIsAWindowsSshEndpoint)
{
    const HyperV::HyperVGuestSshConfig config{.Id = ConfigId,
                                              .HyperVEndpointId = HostId,
                                              .VmName = QStringLiteral("Web VM"),
                                              .IpAddress = QStringLiteral("web.lan:2022"),
                                              .Method = AuthMethod::SshKey,
                                              .CredentialId = CredentialId,
                                              .Username = QStringLiteral("root")};
    ExpectSshTarget<HyperV::HyperVGuestSshConfig>(
        {config, EndpointType::WindowsSsh, QStringLiteral("Web VM"),
         R"({"Id":"33333333-2222-4333-8444-555555555555","HyperVEndpointId":"11111111-2222-4333-8444-555555555555",)"
         R"("VmName":"Web VM","IpAddress":"web.lan:2022","Method":3,)"
         R"("CredentialId":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","Username":"root"})"},
        {"Id", "HyperVEndpointId", "VmName", "IpAddress", "Method", "CredentialId"});
}
