#include "core/async/WaitFor.h"
#include "core/async/WhenAll.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Endpoints;
using namespace Tollgard::Core::Credentials;
using Tollgard::Core::Async::WaitFor;
using Tollgard::Core::Async::WhenAll;
using Tollgard::Tests::Device;

namespace {

EndpointConfig Inline(const QString& name, AuthMethod method, std::optional<QString> username,
                      std::optional<QString> password, std::optional<QString> token = std::nullopt)
{
    return EndpointConfig::Create(EndpointType::Ssh, name, QStringLiteral("h"),
                                  EndpointAuth{method, std::nullopt, username, token, password});
}

const Credentials::StoredSshKeyPair LegacyKey{QByteArray(32, '\x0a'), QByteArray(32, '\x0b')};

EndpointConfig ByName(const QList<EndpointConfig>& endpoints, const QString& name)
{
    for (const auto& e : endpoints) {
        if (e.DisplayName == name) {
            return e;
        }
    }
    ADD_FAILURE() << "no endpoint " << name.toStdString();
    return {};
}

} // namespace

TEST(CredentialMigrationTest, MovesInlineSecretsIntoSharedCredentialsOnce)
{
    Device device;
    const IdentityCredential existing{QUuid::createUuid(), "ops", "admin", "s3cret"};
    const IdentityCredential samePasswordOtherUser{QUuid::createUuid(), "other", "admin", "different"};
    WaitFor(device.Credentials->AddIdentityAsync(samePasswordOtherUser));
    WaitFor(device.Credentials->AddIdentityAsync(existing));
    WaitFor(device.SshKeys->SaveAsync(LegacyKey));

    const QUuid alreadyLinked = QUuid::createUuid();
    auto linked = Inline("linked", AuthMethod::Identity, QStringLiteral("x"), QStringLiteral("y"));
    linked.Auth.CredentialId = alreadyLinked;
    const QList<EndpointConfig> endpoints = {
        Inline("pair-1", AuthMethod::Identity, QStringLiteral("root"), QStringLiteral("pw")),
        Inline("pair-2", AuthMethod::Identity, QStringLiteral("root"), QStringLiteral("pw")),
        Inline("matches-existing", AuthMethod::Identity, QStringLiteral("admin"), QStringLiteral("s3cret")),
        Inline("bare-1", AuthMethod::Identity, std::nullopt, std::nullopt),
        Inline("bare-2", AuthMethod::Identity, std::nullopt, std::nullopt),
        Inline("token-1", AuthMethod::ApiKey, std::nullopt, std::nullopt, QStringLiteral("tok")),
        Inline("token-2", AuthMethod::ApiKey, std::nullopt, std::nullopt, QStringLiteral("tok")),
        Inline("no-token-1", AuthMethod::ApiKey, std::nullopt, std::nullopt),
        Inline("no-token-2", AuthMethod::ApiKey, std::nullopt, std::nullopt),
        Inline("ssh", AuthMethod::SshKey, QStringLiteral("deploy"), std::nullopt),
        Inline("none", AuthMethod::None, QStringLiteral("u"), QStringLiteral("p")),
        Inline("unknown-method", static_cast<AuthMethod>(7), QStringLiteral("u"), QStringLiteral("p")),
        linked,
    };
    for (const auto& e : endpoints) {
        WaitFor(device.Endpoints->AddAsync(e));
    }

    WaitFor(device.Migration->MigrateAsync());

    const auto migrated = WaitFor(device.Endpoints->GetAllAsync());
    const auto identities = WaitFor(device.Credentials->GetIdentitiesAsync());
    const auto apiKeys = WaitFor(device.Credentials->GetApiKeysAsync());
    const auto sshKeys = WaitFor(device.Credentials->GetSshKeysAsync());
    auto idOf = [&](const char* name) { return ByName(migrated, QString::fromLatin1(name)).Auth.CredentialId; };

    // Equal inline pairs share one new identity; a stored identity is reused
    // only when user name and password both match.
    ASSERT_TRUE(idOf("pair-1"));
    EXPECT_EQ(idOf("pair-1"), idOf("pair-2"));
    EXPECT_EQ(idOf("matches-existing"), existing.Id);
    // Absent inline values match nothing, not even a new empty identity.
    ASSERT_TRUE(idOf("bare-1") && idOf("bare-2"));
    EXPECT_NE(idOf("bare-1"), idOf("bare-2"));
    EXPECT_EQ(identities.size(), 2 + 1 + 2);
    const auto bare =
        std::find_if(identities.begin(), identities.end(), [&](const auto& i) { return i.Id == *idOf("bare-1"); });
    ASSERT_NE(bare, identities.end());
    EXPECT_EQ(bare->Name, CredentialMigrationService::UnnamedIdentityName);
    EXPECT_EQ(bare->Username, QString());
    EXPECT_EQ(bare->Password, QString());
    const auto pair =
        std::find_if(identities.begin(), identities.end(), [&](const auto& i) { return i.Id == *idOf("pair-1"); });
    EXPECT_EQ(pair->Name, QStringLiteral("root"));

    EXPECT_EQ(idOf("token-1"), idOf("token-2"));
    EXPECT_NE(idOf("no-token-1"), idOf("no-token-2"));
    EXPECT_EQ(apiKeys.size(), 3);
    EXPECT_EQ(apiKeys[0].Name, CredentialMigrationService::MigratedApiKeyName);

    // The legacy key became the one SSH key credential and is still stored.
    ASSERT_EQ(sshKeys.size(), 1);
    EXPECT_EQ(sshKeys[0].Name, CredentialMigrationService::LegacyDeviceKeyName);
    EXPECT_EQ(sshKeys[0].PrivateKeySeed, LegacyKey.PrivateKeySeed);
    EXPECT_EQ(idOf("ssh"), sshKeys[0].Id);
    EXPECT_EQ(WaitFor(device.SshKeys->GetAsync()), LegacyKey);

    EXPECT_EQ(idOf("none"), std::nullopt);
    EXPECT_EQ(idOf("unknown-method"), std::nullopt);
    EXPECT_EQ(idOf("linked"), alreadyLinked);
    // Only the reference changed: inline values, order and every other member stay.
    ASSERT_EQ(migrated.size(), endpoints.size());
    for (qsizetype i = 0; i < endpoints.size(); ++i) {
        auto expected = endpoints[i];
        expected.Auth.CredentialId = migrated[i].Auth.CredentialId;
        EXPECT_EQ(migrated[i], expected) << endpoints[i].DisplayName.toStdString();
    }

    // A second run changes nothing and writes nothing.
    const auto before = device.Storage->Snapshot();
    const int writes = device.Storage->TotalSetCount();
    WaitFor(device.Migration->MigrateAsync());
    EXPECT_EQ(device.Storage->Snapshot(), before);
    EXPECT_EQ(device.Storage->TotalSetCount(), writes);
}

TEST(CredentialMigrationTest, SshKeyEndpointsUseTheFirstStoredKeyOrTheLegacyKey)
{
    // No endpoints at all: the legacy key is still converted, once.
    Device lone;
    WaitFor(lone.SshKeys->SaveAsync(LegacyKey));
    WaitFor(lone.Migration->MigrateAsync());
    WaitFor(lone.Migration->MigrateAsync());
    EXPECT_EQ(WaitFor(lone.Credentials->GetSshKeysAsync()).size(), 1);
    EXPECT_TRUE(WaitFor(lone.Credentials->GetIdentitiesAsync()).isEmpty());

    // Stored keys win over the legacy key.
    Device keyed;
    WaitFor(keyed.SshKeys->SaveAsync(LegacyKey));
    const SshKeyCredential first{QUuid::createUuid(), "first", QByteArray(32, '1'), QByteArray(32, '2')};
    WaitFor(keyed.Credentials->AddSshKeyAsync(first));
    WaitFor(keyed.Credentials->AddSshKeyAsync(SshKeyCredential{QUuid::createUuid(), "second", {}, {}}));
    WaitFor(keyed.Endpoints->AddAsync(Inline("a", AuthMethod::SshKey, QStringLiteral("u"), std::nullopt)));
    WaitFor(keyed.Endpoints->AddAsync(Inline("b", AuthMethod::SshKey, std::nullopt, std::nullopt)));
    WaitFor(keyed.Migration->MigrateAsync());
    for (const auto& e : WaitFor(keyed.Endpoints->GetAllAsync())) {
        EXPECT_EQ(e.Auth.CredentialId, first.Id);
    }
    EXPECT_EQ(WaitFor(keyed.Credentials->GetSshKeysAsync()).size(), 2);

    // Neither: SSH-key endpoints stay without a credential.
    Device bare;
    WaitFor(bare.Endpoints->AddAsync(Inline("a", AuthMethod::SshKey, QStringLiteral("u"), std::nullopt)));
    const auto before = bare.Storage->Snapshot();
    WaitFor(bare.Migration->MigrateAsync());
    EXPECT_EQ(bare.Storage->Snapshot(), before);

    // After the user deleted every key credential, the legacy key comes back under a new id.
    WaitFor(lone.Credentials->DeleteSshKeyAsync(WaitFor(lone.Credentials->GetSshKeysAsync())[0].Id));
    WaitFor(lone.Migration->MigrateAsync());
    EXPECT_EQ(WaitFor(lone.Credentials->GetSshKeysAsync()).size(), 1);
}

TEST(CredentialMigrationTest, OverlappingRunsAddEachCredentialOnce)
{
    Device device;
    WaitFor(device.SshKeys->SaveAsync(LegacyKey));
    for (int i = 0; i < 5; ++i) {
        WaitFor(device.Endpoints->AddAsync(
            Inline("e", AuthMethod::Identity, QStringLiteral("root"), QStringLiteral("pw"))));
    }
    // The start-up run and a run after a cloud pull, not awaited by anyone.
    std::vector<QCoro::Task<>> runs;
    runs.push_back(device.Migration->MigrateAsync());
    runs.push_back(device.Migration->MigrateAsync());
    runs.push_back(device.Migration->MigrateAsync());
    WaitFor(WhenAll(std::move(runs)));
    EXPECT_EQ(WaitFor(device.Credentials->GetIdentitiesAsync()).size(), 1);
    EXPECT_EQ(WaitFor(device.Credentials->GetSshKeysAsync()).size(), 1);
}

TEST(CredentialMigrationTest, AStoreFailureEndsTheRunWithThatError)
{
    Device device;
    WaitFor(
        device.Endpoints->AddAsync(Inline("e", AuthMethod::Identity, QStringLiteral("root"), QStringLiteral("pw"))));
    device.Storage->Put(QStringLiteral("tollgard.credentials"), QStringLiteral("{broken"));
    EXPECT_THROW(WaitFor(device.Migration->MigrateAsync()), FormatError);
    EXPECT_EQ(WaitFor(device.Endpoints->GetAllAsync())[0].Auth.CredentialId, std::nullopt);
}
