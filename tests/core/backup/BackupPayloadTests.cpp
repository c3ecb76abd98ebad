#include "core/backup/BackupPayload.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Backup;

namespace {

const QUuid kEndpointId = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));

BackupPayload Full()
{
    BackupPayload payload{.Version = 3};
    payload.Endpoints = {Endpoints::EndpointConfig{.Id = kEndpointId,
                                                   .Type = Endpoints::EndpointType::Pbs,
                                                   .DisplayName = QStringLiteral("pbs"),
                                                   .Url = QStringLiteral("https://pbs:8007"),
                                                   .Auth = Endpoints::EndpointAuth::None()}};
    payload.Identities = {{QUuid::createUuid(), QStringLiteral("i"), QStringLiteral("u"), QStringLiteral("p")}};
    payload.SshKeys = {{QUuid::createUuid(), QStringLiteral("k"), QByteArray(32, 'a'), QByteArray(32, 'b')}};
    payload.ApiKeys = {{QUuid::createUuid(), QStringLiteral("a"), QStringLiteral("t")}};
    payload.WakeOnLanTargets = {{QUuid::createUuid(), QStringLiteral("w"), QStringLiteral("00:11:22:33:44:55"),
                                 QStringLiteral("255.255.255.255"), 9}};
    payload.DeviceSshKey = Credentials::StoredSshKeyPair{QByteArray(32, 'c'), QByteArray(32, 'd')};
    payload.NoIpCredentials =
        DynDns::NoIpCredentials{QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("h"), false};
    payload.HostKeyFingerprints.insert(kEndpointId, QStringLiteral("47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU"));
    return payload;
}

} // namespace

TEST(BackupPayload, WritesEveryKeyInOrderWithNullsForAbsentValues)
{
    BackupPayload payload{.Version = 3};
    EXPECT_EQ(
        Json::ToJsonText(payload),
        QByteArray(R"({"Version":3,"Endpoints":[],"Identities":[],"SshKeys":[],"ApiKeys":[],)"
                   R"("WakeOnLanTargets":[],"DeviceSshKey":null,"NoIpCredentials":null,"HostKeyFingerprints":{}})"));
}

TEST(BackupPayload, RoundTripsEverything)
{
    const auto payload = Full();
    const auto text = Json::ToJsonText(payload);
    EXPECT_EQ(Json::FromJsonText<BackupPayload>(text), payload);
    EXPECT_TRUE(text.contains(R"("HostKeyFingerprints":{"11111111-2222-4333-8444-555555555555":)"));
}

TEST(BackupPayload, ReadingRules)
{
    // Any version reads; optional lists, key and account may be missing.
    for (const char* version : {"1", "7"}) {
        const auto payload = Json::FromJsonText<BackupPayload>(
            QByteArray(
                R"({"HostKeyFingerprints":{"11111111-2222-4333-8444-555555555555":"fp"},"Endpoints":[],"Version":)") +
            version + "}");
        EXPECT_EQ(payload.Version, QByteArray(version).toInt());
        EXPECT_TRUE(payload.Identities.isEmpty() && payload.SshKeys.isEmpty() && payload.ApiKeys.isEmpty() &&
                    payload.WakeOnLanTargets.isEmpty());
        EXPECT_FALSE(payload.DeviceSshKey || payload.NoIpCredentials);
        EXPECT_EQ(payload.HostKeyFingerprints.value(kEndpointId), QStringLiteral("fp"));
    }
    const auto nested = Json::FromJsonText<BackupPayload>(QByteArrayView(
        R"({"Version":3,"HostKeyFingerprints":{},"Endpoints":[{"Id":"11111111-2222-4333-8444-555555555555","Type":0,)"
        R"("DisplayName":"d","Url":"u","Auth":{"Method":0}}],"NoIpCredentials":{"Username":"u","Password":"p","Hostname":"h"}})"));
    EXPECT_FALSE(nested.Endpoints.at(0).IsEnabled);
    EXPECT_FALSE(nested.NoIpCredentials->Enabled);

    const char* unreadable[] = {
        R"({"Version":3,"HostKeyFingerprints":{}})",
        R"({"Version":3,"Endpoints":[]})",
        R"({"Endpoints":[],"HostKeyFingerprints":{}})",
        R"({"Version":3,"Endpoints":null,"HostKeyFingerprints":{}})",
        R"({"Version":3,"Endpoints":[],"HostKeyFingerprints":null})",
        R"({"Version":3,"Endpoints":[],"HostKeyFingerprints":{"pbs":"fp"}})",
        R"({"Version":3,"Endpoints":[],"HostKeyFingerprints":{"{11111111-2222-4333-8444-555555555555}":"fp"}})",
        R"({"Version":3,"Endpoints":[],"HostKeyFingerprints":{},"DeviceSshKey":{"PrivateKeySeed":""}})",
        R"({"Version":3,"Endpoints":[],"HostKeyFingerprints":{},"NoIpCredentials":{"Username":"u","Password":"p"}})",
        R"({"Version":3,"Endpoints":[],"HostKeyFingerprints":{},"WakeOnLanTargets":[{"Name":"x"}]})",
        R"({"Version":3.0,"Endpoints":[],"HostKeyFingerprints":{}})",
        R"([{"Version":3,"Endpoints":[],"HostKeyFingerprints":{}}])",
        R"({"Version":3,"Endpoints":[],"HostKeyFingerprints":{}} trailing)",
    };
    for (const char* text : unreadable) {
        EXPECT_THROW((void)Json::FromJsonText<BackupPayload>(QByteArrayView(text)), FormatError) << text;
    }
    EXPECT_FALSE(Json::FromJsonText<std::optional<BackupPayload>>(QByteArrayView("null")).has_value());
}
