#include "core/credentials/Credentials.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Credentials;

namespace {

const QUuid kId = QUuid::fromString(QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"));

SshKeyCredential Key() { return {kId, QStringLiteral("laptop"), QByteArray(32, '\x01'), QByteArray(32, '\xfe')}; }

} // namespace

TEST(CredentialStorePayload, EmptyPayloadWritesThreeEmptyArrays)
{
    EXPECT_EQ(Json::ToJsonText(CredentialStorePayload{}), QByteArray(R"({"Identities":[],"SshKeys":[],"ApiKeys":[]})"));
}

TEST(CredentialStorePayload, RoundTripsEveryKindWithExactTexts)
{
    CredentialStorePayload payload;
    payload.Identities = {
        {kId, QStringLiteral("id"), QStringLiteral("root"), QStringLiteral("pa\"ss\\wörd 🔑 \u0007")}};
    payload.SshKeys = {Key(), Key()};
    payload.ApiKeys = {{QUuid::createUuid(), QString(), QStringLiteral("root@pam!tok=1234")}};
    const auto text = Json::ToJsonText(payload);
    EXPECT_EQ(Json::FromJsonText<CredentialStorePayload>(text), payload);
    // Two readings of the same text are equal by content.
    EXPECT_EQ(Json::FromJsonText<CredentialStorePayload>(text), Json::FromJsonText<CredentialStorePayload>(text));
}

TEST(SshKeyCredential, WritesPaddedBase64OfFortyFourCharacters)
{
    const auto json = Json::ToJson(Key());
    EXPECT_EQ(json.dump(), R"({"Id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","Name":"laptop",)"
                           R"("PrivateKeySeed":"AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=",)"
                           R"("PublicKeyBytes":"/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v4="})");
    auto renamed = Key();
    renamed.Name = QStringLiteral("desk");
    EXPECT_NE(renamed, Key());
    renamed.Name = Key().Name;
    EXPECT_EQ(renamed, Key());
}

TEST(CredentialStorePayload, ReadingRules)
{
    // Only ApiKeys present; null lists read empty.
    const auto onlyApi = Json::FromJsonText<CredentialStorePayload>(QByteArrayView(
        R"({"ApiKeys":[{"Id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","Name":"n","Token":"t"}],"SshKeys":null})"));
    EXPECT_TRUE(onlyApi.Identities.isEmpty());
    EXPECT_TRUE(onlyApi.SshKeys.isEmpty());
    ASSERT_EQ(onlyApi.ApiKeys.size(), 1);
    EXPECT_EQ(onlyApi.ApiKeys[0].Token, QStringLiteral("t"));

    const auto emptySeed = Json::FromJsonText<SshKeyCredential>(QByteArrayView(
        R"({"Id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","Name":"n","PrivateKeySeed":"","PublicKeyBytes":""})"));
    EXPECT_TRUE(emptySeed.PrivateKeySeed.isEmpty());

    const char* broken[] = {
        // A key without its public half fails, and so does its payload.
        R"({"SshKeys":[{"Id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","Name":"n","PrivateKeySeed":""}]})",
        R"({"SshKeys":[{"Id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","Name":"n","PrivateKeySeed":"!!!!","PublicKeyBytes":""}]})",
        R"({"Identities":[{"Id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","Name":"n","Username":"u"}]})",
        R"({"Identities":[{"Id":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","Name":"n","Username":"u","password":"p"}]})",
        R"({"ApiKeys":[{"Id":"not-a-guid","Name":"n","Token":"t"}]})",
        R"({"ApiKeys":[{"Name":"n","Token":"t"}]})",
        R"({"ApiKeys":{}})",
        R"([])",
    };
    for (const char* text : broken) {
        EXPECT_THROW((void)Json::FromJsonText<CredentialStorePayload>(QByteArrayView(text)), FormatError) << text;
    }
}
