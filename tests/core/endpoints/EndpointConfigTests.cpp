#include "core/endpoints/EndpointConfig.h"
#include "core/endpoints/SshTargetEndpoint.h"
#include "core/widgets/WidgetHostSummary.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Endpoints;

namespace {

const QUuid kEndpointId = QUuid::fromString(QStringLiteral("11111111-2222-4333-8444-555555555555"));
const QUuid kCredentialId = QUuid::fromString(QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"));

EndpointConfig Sample()
{
    return EndpointConfig{.Id = kEndpointId,
                          .Type = EndpointType::Ssh,
                          .DisplayName = QStringLiteral("Web"),
                          .Url = QStringLiteral("web.lan:2222"),
                          .Auth = EndpointAuth{.Method = AuthMethod::Identity, .CredentialId = kCredentialId}};
}

const char* const kSampleJson =
    R"({"Id":"11111111-2222-4333-8444-555555555555","Type":2,"DisplayName":"Web","Url":"web.lan:2222",)"
    R"("Auth":{"Method":2,"CredentialId":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee","Username":null,"Token":null,"Password":null},)"
    R"("IsEnabled":true,"AutoRefreshEnabled":true,"RefreshIntervalSeconds":10,"IsDemo":false})";

} // namespace

TEST(EndpointConfig, NewValueAndCreateHaveTheDefaultFlags)
{
    const auto endpoint = Sample();
    EXPECT_TRUE(endpoint.IsEnabled);
    EXPECT_TRUE(endpoint.AutoRefreshEnabled);
    EXPECT_EQ(endpoint.RefreshIntervalSeconds, 10);
    EXPECT_FALSE(endpoint.IsDemo);

    const auto a =
        EndpointConfig::Create(EndpointType::Esxi, QStringLiteral("x"), QStringLiteral("h"), EndpointAuth::None());
    const auto b =
        EndpointConfig::Create(EndpointType::Esxi, QStringLiteral("x"), QStringLiteral("h"), EndpointAuth::None());
    EXPECT_FALSE(a.Id.isNull());
    EXPECT_NE(a.Id, b.Id);
    EXPECT_NE(a, b);
    auto sameId = b;
    sameId.Id = a.Id;
    EXPECT_EQ(a, sameId);
    EXPECT_EQ(a.Type, EndpointType::Esxi);
    EXPECT_TRUE(a.IsEnabled && a.AutoRefreshEnabled && a.RefreshIntervalSeconds == 10 && !a.IsDemo);
}

TEST(EndpointAuth, IsValid)
{
    struct Case {
        int Method;
        bool HasCredential;
        std::optional<QString> Username;
        bool Valid;
    };
    const Case cases[] = {
        {0, false, std::nullopt, true},
        {0, true, std::nullopt, true},
        {1, false, std::nullopt, false},
        {1, true, std::nullopt, true},
        {2, true, std::nullopt, true},
        {2, false, QStringLiteral("root"), false},
        {3, true, QStringLiteral("   "), false},
        {3, true, QStringLiteral("\t\n"), false},
        {3, true, QString(), false},
        {3, true, std::nullopt, false},
        {3, true, QStringLiteral("r"), true},
        {3, false, QStringLiteral("root"), false},
        {7, true, std::nullopt, true},
        {7, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const EndpointAuth auth{.Method = static_cast<AuthMethod>(c.Method),
                                .CredentialId = c.HasCredential ? std::optional(QUuid()) : std::nullopt,
                                .Username = c.Username};
        EXPECT_EQ(auth.IsValid(), c.Valid) << "method " << c.Method << " credential " << c.HasCredential;
    }
    EXPECT_EQ(EndpointAuth::None(), EndpointAuth{});
}

TEST(EndpointConfig, EqualityCoversEveryMemberIncludingInlineSecrets)
{
    auto absentUser = Sample();
    auto emptyUser = Sample();
    emptyUser.Auth.Username = QString();
    EXPECT_NE(absentUser, emptyUser);

    auto withPassword = Sample();
    withPassword.Auth.Password = QStringLiteral("p");
    EXPECT_NE(Sample(), withPassword);

    auto changed = Sample();
    changed.RefreshIntervalSeconds = 15;
    EXPECT_NE(Sample(), changed);
    EXPECT_EQ(changed.Auth, Sample().Auth);

    auto caseChanged = Sample();
    caseChanged.DisplayName = QStringLiteral("web");
    EXPECT_NE(Sample(), caseChanged);
}

TEST(EndpointConfigJson, WritesTheStoredFormAndReadsItBack)
{
    EXPECT_EQ(Json::ToJsonText(Sample()), QByteArray(kSampleJson));
    EXPECT_EQ(Json::FromJsonText<EndpointConfig>(QByteArray(kSampleJson)), Sample());

    auto full = Sample();
    full.Auth = EndpointAuth{.Method = AuthMethod::SshKey,
                             .CredentialId = kCredentialId,
                             .Username = QStringLiteral("ädmin"),
                             .Token = QStringLiteral("t\"k"),
                             .Password = QStringLiteral("p\\w")};
    full.IsEnabled = false;
    full.IsDemo = true;
    full.RefreshIntervalSeconds = -3;
    const QList<EndpointConfig> list{full, Sample()};
    EXPECT_EQ(Json::FromJsonText<QList<EndpointConfig>>(Json::ToJsonText(list)), list);
}

TEST(EndpointConfigJson, MissingFlagsReadAsFalseAndZero)
{
    const auto endpoint = Json::FromJsonText<EndpointConfig>(QByteArrayView(
        R"({"Id":"11111111-2222-4333-8444-555555555555","Type":5,"DisplayName":"d","Url":"u","Auth":{"Method":0},"Extra":[1]})"));
    EXPECT_FALSE(endpoint.IsEnabled);
    EXPECT_FALSE(endpoint.AutoRefreshEnabled);
    EXPECT_EQ(endpoint.RefreshIntervalSeconds, 0);
    EXPECT_FALSE(endpoint.IsDemo);
    EXPECT_EQ(endpoint.Type, EndpointType::WindowsRdp);
    EXPECT_EQ(endpoint.Auth, EndpointAuth::None());
}

TEST(EndpointConfigJson, ReadsUnnamedEnumerationValues)
{
    const auto endpoint = Json::FromJsonText<EndpointConfig>(QByteArrayView(
        R"({"Id":"11111111-2222-4333-8444-555555555555","Type":9,"DisplayName":"d","Url":"u","Auth":{"Method":-4}})"));
    EXPECT_EQ(static_cast<int>(endpoint.Type), 9);
    EXPECT_EQ(static_cast<int>(endpoint.Auth.Method), -4);
}

TEST(EndpointConfigJson, RequiredMembersAndWrongTypesFailTheWholeList)
{
    // Each case breaks the second element of an otherwise valid list.
    const QByteArray good(kSampleJson);
    const struct {
        const char* From;
        const char* To;
    } breaks[] = {
        {R"("Url":"web.lan:2222",)", ""},
        {R"("Url":)", R"("url":)"},
        {R"("Id":"11111111-2222-4333-8444-555555555555",)", ""},
        {R"("Type":2,)", ""},
        {R"("DisplayName":"Web",)", ""},
        {R"("Method":2,)", ""},
        {R"("Type":2)", R"("Type":"2")"},
        {R"("Type":2)", R"("Type":2.5)"},
        {R"("RefreshIntervalSeconds":10)", R"("RefreshIntervalSeconds":10.5)"},
        {R"("IsDemo":false)", R"("IsDemo":0)"},
        {R"("CredentialId":"aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee")",
         R"("CredentialId":"{aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee}")"},
    };
    for (const auto& b : breaks) {
        auto broken = good;
        broken.replace(b.From, b.To);
        ASSERT_NE(broken, good) << b.From;
        const auto list = "[" + good + "," + broken + "]";
        EXPECT_THROW((void)Json::FromJsonText<QList<EndpointConfig>>(list), FormatError) << broken.toStdString();
    }
    // Dropping the whole Auth object fails too, however the rest looks.
    EXPECT_THROW((void)Json::FromJsonText<EndpointConfig>(QByteArrayView(
                     R"({"Id":"11111111-2222-4333-8444-555555555555","Type":2,"DisplayName":"d","Url":"u"})")),
                 FormatError);
}

TEST(SshTargetEndpoint, CarriesTheUserNameOnlyForTheSshKeyMethod)
{
    const auto key = MakeSshTargetEndpoint(kEndpointId, EndpointType::Ssh, QStringLiteral("n"), QStringLiteral("h"),
                                           AuthMethod::SshKey, kCredentialId, QStringLiteral("root"));
    EXPECT_EQ(key.Auth,
              (EndpointAuth{
                  .Method = AuthMethod::SshKey, .CredentialId = kCredentialId, .Username = QStringLiteral("root")}));
    EXPECT_TRUE(key.IsEnabled && key.AutoRefreshEnabled && key.RefreshIntervalSeconds == 10 && !key.IsDemo);

    const auto identity =
        MakeSshTargetEndpoint(kEndpointId, EndpointType::Ssh, QStringLiteral("n"), QStringLiteral("h"),
                              AuthMethod::Identity, QUuid(), QStringLiteral("root"));
    EXPECT_EQ(identity.Auth, (EndpointAuth{.Method = AuthMethod::Identity, .CredentialId = QUuid()}));
    EXPECT_EQ(GuestDisplayName(QStringLiteral("105")).size(), 9);
}

TEST(WidgetHostSummary, DeconstructsInOrder)
{
    const Widgets::WidgetHostSummary row{QStringLiteral("pve"), true, EndpointType::ProxmoxVe};
    const auto [name, online, type, loading] = row;
    EXPECT_EQ(name, QStringLiteral("pve"));
    EXPECT_TRUE(online);
    EXPECT_EQ(type, EndpointType::ProxmoxVe);
    EXPECT_FALSE(loading);
    EXPECT_NE(row, (Widgets::WidgetHostSummary{QStringLiteral("pve"), false, EndpointType::ProxmoxVe}));
    EXPECT_NE(row, (Widgets::WidgetHostSummary{QStringLiteral("pve"), true, EndpointType::ProxmoxVe, true}));
}
