#include "core/storage/SecureStorageCredentialStore.h"
#include "core/storage/SecureStorageEndpointStore.h"
#include "core/storage/SecureStorageListStores.h"
#include "core/storage/SecureStorageValueStores.h"
#include "core/storage/StorageKeys.h"
#include "core/async/WaitFor.h"
#include "core/async/WhenAll.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Tollgard::Core::Storage;
using namespace Tollgard::Core;
using namespace Tollgard::Core::Endpoints;
using namespace Tollgard::Core::Credentials;
using Tollgard::Core::Async::WaitFor;
using Tollgard::Core::Async::WhenAll;
using Tollgard::Tests::InMemorySecureStorage;

namespace {

EndpointConfig Endpoint(const QString& name, std::optional<QUuid> id = std::nullopt)
{
    auto endpoint = EndpointConfig::Create(EndpointType::Ssh, name, name + QStringLiteral(".lan:22"),
                                           EndpointAuth{AuthMethod::Identity, QUuid::createUuid()});
    if (id) {
        endpoint.Id = *id;
    }
    return endpoint;
}

QStringList Names(const QList<EndpointConfig>& endpoints)
{
    QStringList names;
    for (const auto& e : endpoints) {
        names << e.DisplayName;
    }
    return names;
}

const QUuid IdA = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
const QUuid IdB = QUuid::fromString(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"));

class StoresTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemorySecureStorage> m_storage = std::make_shared<InMemorySecureStorage>();
};

} // namespace

// ---- Endpoint store --------------------------------------------------------

TEST_F(StoresTest, EndpointStoreReadsNothingStoredAsEmptyAndWritesCompactArrays)
{
    SecureStorageEndpointStore store(m_storage);
    EXPECT_TRUE(WaitFor(store.GetAllAsync()).isEmpty());
    EXPECT_EQ(m_storage->TotalSetCount(), 0);

    for (const char* stored : {"", "null"}) {
        m_storage->Put(StorageKeys::Endpoints, QString::fromLatin1(stored));
        EXPECT_TRUE(WaitFor(store.GetAllAsync()).isEmpty()) << stored;
    }

    const auto endpoint = Endpoint(QStringLiteral("alpha"), IdA);
    WaitFor(store.AddAsync(endpoint));
    const QString stored = *m_storage->Peek(StorageKeys::Endpoints);
    EXPECT_TRUE(stored.startsWith(QStringLiteral(R"([{"Id":"0f8fad5b-d9cb-469f-a165-70867728950e","Type":2,)")))
        << stored.toStdString();
    EXPECT_EQ(WaitFor(store.GetAllAsync()), QList<EndpointConfig>{endpoint});

    // Each read is a new list: changing it changes nothing stored.
    auto first = WaitFor(store.GetAllAsync());
    first.clear();
    EXPECT_EQ(WaitFor(store.GetAllAsync()).size(), 1);
}

TEST_F(StoresTest, EndpointStoreKeepsOrderAndHandlesDuplicateIds)
{
    SecureStorageEndpointStore store(m_storage);
    WaitFor(store.AddAsync(Endpoint(QStringLiteral("a"), IdA)));
    WaitFor(store.AddAsync(Endpoint(QStringLiteral("b"), IdB)));
    WaitFor(store.AddAsync(Endpoint(QStringLiteral("c"))));
    WaitFor(store.AddAsync(Endpoint(QStringLiteral("a-again"), IdA)));
    EXPECT_EQ(Names(WaitFor(store.GetAllAsync())), (QStringList{"a", "b", "c", "a-again"}));

    // Update keeps the place and replaces only the first of equal ids.
    WaitFor(store.UpdateAsync(Endpoint(QStringLiteral("b2"), IdB)));
    WaitFor(store.UpdateAsync(Endpoint(QStringLiteral("a2"), IdA)));
    EXPECT_EQ(Names(WaitFor(store.GetAllAsync())), (QStringList{"a2", "b2", "c", "a-again"}));

    WaitFor(store.DeleteAsync(IdA));
    EXPECT_EQ(Names(WaitFor(store.GetAllAsync())), (QStringList{"b2", "c"}));

    // Deleting an id that is not stored still writes the same content.
    const QString before = *m_storage->Peek(StorageKeys::Endpoints);
    const int writes = m_storage->SetCount(StorageKeys::Endpoints);
    WaitFor(store.DeleteAsync(QUuid::createUuid()));
    EXPECT_EQ(m_storage->SetCount(StorageKeys::Endpoints), writes + 1);
    EXPECT_EQ(*m_storage->Peek(StorageKeys::Endpoints), before);

    for (const auto& e : WaitFor(store.GetAllAsync())) {
        WaitFor(store.DeleteAsync(e.Id));
    }
    EXPECT_EQ(*m_storage->Peek(StorageKeys::Endpoints), QStringLiteral("[]"));
}

// A page that changes an endpoint's refresh settings changes nothing else:
// what another writer stored meanwhile (a migrated credential) stays.
TEST_F(StoresTest, RefreshSettingsChangeOnlyTheirTwoMembers)
{
    SecureStorageEndpointStore store(m_storage);
    auto pageCopy = Endpoint(QStringLiteral("a"), IdA);
    WaitFor(store.AddAsync(pageCopy));
    auto migrated = pageCopy;
    migrated.Auth.CredentialId = IdB;
    migrated.Auth.Password.reset();
    WaitFor(store.UpdateAsync(migrated));

    WaitFor(store.UpdateRefreshSettingsAsync(IdA, false, 25));
    auto expected = migrated;
    expected.AutoRefreshEnabled = false;
    expected.RefreshIntervalSeconds = 25;
    EXPECT_EQ(WaitFor(store.GetAllAsync()), QList<EndpointConfig>{expected});
}

TEST_F(StoresTest, UpdateOfAnUnknownIdFailsWithItsIdAndWritesNothing)
{
    SecureStorageEndpointStore endpoints(m_storage);
    SecureStorageCredentialStore credentials(m_storage);
    WaitFor(endpoints.AddAsync(Endpoint(QStringLiteral("a"), IdA)));
    WaitFor(credentials.AddIdentityAsync(IdentityCredential{IdB, "n", "u", "p"}));
    const auto before = m_storage->Snapshot();
    const int writes = m_storage->TotalSetCount();

    const QUuid missing = QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}"));
    const QString idText = QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff");
    const QString idBText = IdB.toString(QUuid::WithoutBraces);
    const struct {
        const char* name;
        std::function<QCoro::Task<>()> update;
        QString id;
        qsizetype fixedLength;
    } cases[] = {
        {"endpoint", [&] { return endpoints.UpdateAsync(Endpoint(QStringLiteral("x"), missing)); }, idText, 25},
        {"refresh settings", [&] { return endpoints.UpdateRefreshSettingsAsync(missing, false, 15); }, idText, 25},
        {"identity",
         [&] {
             return credentials.UpdateIdentityAsync(IdentityCredential{missing, "n", "u", "p"});
         },
         idText, 25},
        {"ssh key",
         [&] {
             return credentials.UpdateSshKeyAsync(SshKeyCredential{missing, "n", {}, {}});
         },
         idText, 24},
        {"api key",
         [&] {
             return credentials.UpdateApiKeyAsync(ApiKeyCredential{missing, "n", "t"});
         },
         idText, 24},
        // The id of a stored identity is not an API key.
        {"api key with an identity's id",
         [&] {
             return credentials.UpdateApiKeyAsync(ApiKeyCredential{IdB, "n", "t"});
         },
         idBText, 24},
    };
    QStringList trailingTexts;
    for (const auto& c : cases) {
        try {
            WaitFor(c.update());
            ADD_FAILURE() << c.name << ": no error";
        } catch (const InvalidOperationError& error) {
            const QString message = error.Message();
            EXPECT_TRUE(message.contains(c.id)) << c.name << ": " << message.toStdString();
            EXPECT_EQ(message.size(), c.fixedLength + 36) << c.name << ": " << message.toStdString();
            trailingTexts << message.mid(message.indexOf(c.id) + 36);
            // The page words it by key, not by this English message.
            EXPECT_TRUE(error.Statement() && error.Statement()->IsReason) << c.name;
        }
    }
    trailingTexts.removeDuplicates();
    EXPECT_EQ(trailingTexts.size(), 1) << "one trailing text shared by every update error";
    EXPECT_EQ(m_storage->Snapshot(), before);
    EXPECT_EQ(m_storage->TotalSetCount(), writes);
    // The failed operations released the lock.
    EXPECT_EQ(WaitFor(endpoints.GetAllAsync()).size(), 1);
}

TEST_F(StoresTest, AnUnreadableEndpointListBlocksEveryOperationAndIsLeftAsItIs)
{
    SecureStorageEndpointStore store(m_storage);
    const char* unreadable[] = {
        "not json",
        R"({"Id":"0f8fad5b-d9cb-469f-a165-70867728950e"})",
        // The identity key in lower case: the required Id is missing.
        R"([{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","Type":2,"DisplayName":"a","Url":"h","Auth":{"Method":0}}])",
        R"([{"Id":"0f8fad5b-d9cb-469f-a165-70867728950e","Type":2,"DisplayName":"a","Auth":{"Method":0}}])",
        R"([{"Id":"0f8fad5b-d9cb-469f-a165-70867728950e","Type":"2","DisplayName":"a","Url":"h","Auth":{"Method":0}}])",
    };
    const std::function<QCoro::Task<>()> operations[] = {
        [&]() -> QCoro::Task<> { co_await store.GetAllAsync(); },
        [&] { return store.AddAsync(Endpoint(QStringLiteral("new"))); },
        [&] { return store.UpdateAsync(Endpoint(QStringLiteral("x"), IdA)); },
        [&] { return store.DeleteAsync(IdA); },
    };
    for (const char* text : unreadable) {
        m_storage->Put(StorageKeys::Endpoints, QString::fromLatin1(text));
        for (const auto& operation : operations) {
            EXPECT_THROW(WaitFor(operation()), FormatError) << text;
        }
        EXPECT_EQ(*m_storage->Peek(StorageKeys::Endpoints), QString::fromLatin1(text));
    }
    EXPECT_EQ(m_storage->TotalSetCount(), 0);

    // Once the value is readable again, the store works again.
    m_storage->Put(StorageKeys::Endpoints, QStringLiteral("[]"));
    WaitFor(store.AddAsync(Endpoint(QStringLiteral("back"))));
    EXPECT_EQ(WaitFor(store.GetAllAsync()).size(), 1);
}

// Replacing a whole list is how a backup import repairs a value that no longer
// reads: it replaces whatever is stored and hands back the stored text, which
// goes back exactly as it was.
TEST_F(StoresTest, ReplacingAllTakesAnUnreadableValueAndPutsItsTextBack)
{
    SecureStorageEndpointStore endpoints(m_storage);
    SecureStorageCredentialStore credentials(m_storage);
    SecureStorageWakeOnLanTargetStore targets(m_storage);
    const QString damaged = QStringLiteral("[{\"Id\":\"not a guid\"");
    m_storage->Put(StorageKeys::Endpoints, damaged);
    m_storage->Put(StorageKeys::Credentials, damaged);

    const auto endpointsText = WaitFor(endpoints.ReplaceAllAsync({Endpoint(QStringLiteral("restored"), IdA)}));
    const auto credentialsText =
        WaitFor(credentials.ReplaceAllAsync({{IdentityCredential{IdB, "i", "u", "p"}}, {}, {}}));
    const auto targetsText = WaitFor(targets.ReplaceAllAsync({}));
    EXPECT_EQ(endpointsText, damaged);
    EXPECT_EQ(credentialsText, damaged);
    EXPECT_EQ(targetsText, std::nullopt);
    EXPECT_EQ(Names(WaitFor(endpoints.GetAllAsync())), QStringList{QStringLiteral("restored")});
    EXPECT_EQ(WaitFor(credentials.GetIdentitiesAsync()).size(), 1);

    WaitFor(endpoints.RestoreStoredTextAsync(endpointsText));
    WaitFor(credentials.RestoreStoredTextAsync(credentialsText));
    WaitFor(targets.RestoreStoredTextAsync(targetsText));
    EXPECT_EQ(m_storage->Peek(StorageKeys::Endpoints), damaged);
    EXPECT_EQ(m_storage->Peek(StorageKeys::Credentials), damaged);
    EXPECT_TRUE(WaitFor(targets.GetAllAsync()).isEmpty());
}

TEST_F(StoresTest, ASecureStoreFailureFailsTheOperationAndReleasesTheLock)
{
    SecureStorageEndpointStore store(m_storage);
    m_storage->SetFailurePolicy([](auto operation, const QString&) -> std::optional<QString> {
        return operation == InMemorySecureStorage::Operation::Set ? std::optional(QStringLiteral("locked"))
                                                                  : std::nullopt;
    });
    EXPECT_THROW(WaitFor(store.AddAsync(Endpoint(QStringLiteral("a")))), SecureStorageError);
    m_storage->SetFailurePolicy({});
    WaitFor(store.AddAsync(Endpoint(QStringLiteral("b"))));
    EXPECT_EQ(Names(WaitFor(store.GetAllAsync())), QStringList{"b"});
}

TEST_F(StoresTest, ConcurrentChangesToOneStoreLoseNoUpdate)
{
    SecureStorageEndpointStore endpoints(m_storage);
    SecureStorageCredentialStore credentials(m_storage);
    SecureStorageWakeOnLanTargetStore targets(m_storage);
    const auto doomed = Endpoint(QStringLiteral("doomed"), IdA);
    WaitFor(endpoints.AddAsync(doomed));

    // Everything starts at once; every operation goes through the event loop
    // between its load and its save, so without the lock they would interleave.
    std::vector<QCoro::Task<>> tasks;
    constexpr int Count = 40;
    for (int i = 0; i < Count; ++i) {
        tasks.push_back(endpoints.AddAsync(Endpoint(QStringLiteral("e%1").arg(i))));
        tasks.push_back(credentials.AddIdentityAsync(IdentityCredential{QUuid::createUuid(), "i", "u", "p"}));
        tasks.push_back(credentials.AddApiKeyAsync(ApiKeyCredential{QUuid::createUuid(), "k", "t"}));
        tasks.push_back(targets.AddAsync(
            Network::WakeOnLanTarget{QUuid::createUuid(), "w", "00:11:22:33:44:55", "255.255.255.255", 9}));
        if (i == Count / 2) {
            tasks.push_back(endpoints.DeleteAsync(IdA));
        }
    }
    WaitFor(WhenAll(std::move(tasks)));

    const auto stored = WaitFor(endpoints.GetAllAsync());
    ASSERT_EQ(stored.size(), Count);
    for (int i = 0; i < Count; ++i) {
        EXPECT_EQ(stored[i].DisplayName, QStringLiteral("e%1").arg(i)) << "in the order the calls started";
    }
    EXPECT_EQ(WaitFor(credentials.GetIdentitiesAsync()).size(), Count);
    EXPECT_EQ(WaitFor(credentials.GetApiKeysAsync()).size(), Count);
    EXPECT_EQ(WaitFor(targets.GetAllAsync()).size(), Count);
}

// Readers queued together share a load that began after each of them called;
// none ever gets a value from before a change that ended before its call.
TEST_F(StoresTest, ReadersWaitingTogetherShareOneLoadButNeverAnOlderOne)
{
    SecureStorageCredentialStore credentials(m_storage);
    WaitFor(credentials.AddApiKeyAsync(ApiKeyCredential{IdA, "first", "t1"}));
    const int before = m_storage->GetCount(StorageKeys::Credentials);

    std::vector<QCoro::Task<QList<ApiKeyCredential>>> reads;
    for (int i = 0; i < 50; ++i) {
        reads.push_back(credentials.GetApiKeysAsync());
    }
    // A change queued among the readers: those behind it see it.
    auto change = credentials.AddApiKeyAsync(ApiKeyCredential{IdB, "second", "t2"});
    std::vector<QCoro::Task<QList<ApiKeyCredential>>> later;
    for (int i = 0; i < 50; ++i) {
        later.push_back(credentials.GetApiKeysAsync());
    }
    const auto first = WaitFor(WhenAll(std::move(reads)));
    WaitFor(std::move(change));
    const auto second = WaitFor(WhenAll(std::move(later)));
    for (const auto& keys : first) {
        ASSERT_EQ(keys.size(), 1);
    }
    for (const auto& keys : second) {
        ASSERT_EQ(keys.size(), 2);
    }
    // The first reader loads alone; one load serves the rest of each group;
    // the change loads once itself.
    EXPECT_LE(m_storage->GetCount(StorageKeys::Credentials) - before, 5);

    // Nothing is kept once the readers are served: a later read loads anew and
    // sees what was written behind the store's back.
    m_storage->Put(StorageKeys::Credentials, QStringLiteral("{}"));
    EXPECT_TRUE(WaitFor(credentials.GetApiKeysAsync()).isEmpty());
}

// Reads one after the other each read the store; an unchanged value reads the
// same every time, a value changed behind the store's back reads as changed,
// and the old text written back reads as it did.
TEST_F(StoresTest, ReadsOneAfterTheOtherEachSeeTheStoredValue)
{
    SecureStorageCredentialStore credentials(m_storage);
    WaitFor(credentials.AddApiKeyAsync(ApiKeyCredential{IdA, "first", "t1"}));
    const std::optional<QString> stored = WaitFor(m_storage->GetAsync(StorageKeys::Credentials));
    ASSERT_TRUE(stored);
    const int before = m_storage->GetCount(StorageKeys::Credentials);
    for (int i = 0; i < 3; ++i) {
        const auto keys = WaitFor(credentials.GetApiKeysAsync());
        ASSERT_EQ(keys.size(), 1) << i;
        EXPECT_EQ(keys[0].Token, QStringLiteral("t1"));
    }
    EXPECT_EQ(m_storage->GetCount(StorageKeys::Credentials) - before, 3);

    m_storage->Put(StorageKeys::Credentials, QStringLiteral("{}"));
    EXPECT_TRUE(WaitFor(credentials.GetApiKeysAsync()).isEmpty());
    m_storage->Put(StorageKeys::Credentials, *stored);
    EXPECT_EQ(WaitFor(credentials.GetApiKeysAsync()).size(), 1);

    // A change starts from the stored value, and the next read sees it.
    WaitFor(credentials.AddApiKeyAsync(ApiKeyCredential{IdB, "second", "t2"}));
    EXPECT_EQ(WaitFor(credentials.GetApiKeysAsync()).size(), 2);
    EXPECT_EQ(WaitFor(credentials.GetApiKeysAsync()).size(), 2);
}

// ---- Credential store ------------------------------------------------------

TEST_F(StoresTest, CredentialStoreKeepsThreeListsInOneValue)
{
    SecureStorageCredentialStore store(m_storage);
    EXPECT_TRUE(WaitFor(store.GetIdentitiesAsync()).isEmpty());
    EXPECT_TRUE(WaitFor(store.GetSshKeysAsync()).isEmpty());
    EXPECT_TRUE(WaitFor(store.GetApiKeysAsync()).isEmpty());
    EXPECT_EQ(m_storage->TotalSetCount(), 0);

    const SshKeyCredential key{IdA, "key", QByteArray(32, '\x01'), QByteArray(32, '\x02')};
    WaitFor(store.AddSshKeyAsync(key));
    EXPECT_EQ(*m_storage->Peek(StorageKeys::Credentials),
              QStringLiteral(R"({"Identities":[],"SshKeys":[{"Id":"0f8fad5b-d9cb-469f-a165-70867728950e","Name":"key",)"
                             R"("PrivateKeySeed":"AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=",)"
                             R"("PublicKeyBytes":"AgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgI="}],"ApiKeys":[]})"));
    EXPECT_EQ(WaitFor(store.GetSshKeysAsync()), QList<SshKeyCredential>{key});

    // A payload written with one list only reads with the other two empty,
    // and the next change writes all three.
    m_storage->Put(
        StorageKeys::Credentials,
        QStringLiteral(
            R"({"Identities":[{"Id":"7c9e6679-7425-40de-944b-e07fc1f90ae7","Name":"n","Username":"u","Password":"p"}]})"));
    EXPECT_TRUE(WaitFor(store.GetApiKeysAsync()).isEmpty());
    WaitFor(store.AddApiKeyAsync(ApiKeyCredential{IdA, "k", "t"}));
    const QString stored = *m_storage->Peek(StorageKeys::Credentials);
    EXPECT_TRUE(stored.contains(QStringLiteral(R"("SshKeys":[])"))) << stored.toStdString();
    EXPECT_EQ(WaitFor(store.GetIdentitiesAsync()).size(), 1);

    // Equal ids within a kind: update replaces the first, delete removes all.
    WaitFor(store.AddIdentityAsync(IdentityCredential{IdB, "second", "u2", "p2"}));
    WaitFor(store.UpdateIdentityAsync(IdentityCredential{IdB, "renamed", "u", "p"}));
    auto identities = WaitFor(store.GetIdentitiesAsync());
    ASSERT_EQ(identities.size(), 2);
    EXPECT_EQ(identities[0].Name, QStringLiteral("renamed"));
    EXPECT_EQ(identities[1].Name, QStringLiteral("second"));
    WaitFor(store.DeleteIdentityAsync(IdB));
    EXPECT_TRUE(WaitFor(store.GetIdentitiesAsync()).isEmpty());
    EXPECT_EQ(WaitFor(store.GetApiKeysAsync()).size(), 1) << "other kinds untouched";
}

TEST_F(StoresTest, AnUnreadableCredentialPayloadBlocksAllTwelveOperations)
{
    SecureStorageCredentialStore store(m_storage);
    // The damage is in an SSH key; reading identities fails as well.
    const QString damaged = QStringLiteral(
        R"({"SshKeys":[{"Id":"0f8fad5b-d9cb-469f-a165-70867728950e","Name":"k","PrivateKeySeed":"AQ=="}]})");
    m_storage->Put(StorageKeys::Credentials, damaged);
    const IdentityCredential identity{IdA, "n", "u", "p"};
    const SshKeyCredential key{IdA, "n", {}, {}};
    const ApiKeyCredential apiKey{IdA, "n", "t"};
    const std::function<QCoro::Task<>()> operations[] = {
        [&]() -> QCoro::Task<> { co_await store.GetIdentitiesAsync(); },
        [&] { return store.AddIdentityAsync(identity); },
        [&] { return store.UpdateIdentityAsync(identity); },
        [&] { return store.DeleteIdentityAsync(IdA); },
        [&]() -> QCoro::Task<> { co_await store.GetSshKeysAsync(); },
        [&] { return store.AddSshKeyAsync(key); },
        [&] { return store.UpdateSshKeyAsync(key); },
        [&] { return store.DeleteSshKeyAsync(IdA); },
        [&]() -> QCoro::Task<> { co_await store.GetApiKeysAsync(); },
        [&] { return store.AddApiKeyAsync(apiKey); },
        [&] { return store.UpdateApiKeyAsync(apiKey); },
        [&] { return store.DeleteApiKeyAsync(IdA); },
    };
    for (const auto& operation : operations) {
        EXPECT_THROW(WaitFor(operation()), FormatError);
    }
    EXPECT_EQ(*m_storage->Peek(StorageKeys::Credentials), damaged);
    EXPECT_EQ(m_storage->TotalSetCount(), 0);
}

// ---- SSH-target and Wake-on-LAN lists --------------------------------------

// The Docker hosts of Proxmox guests and of ESXi virtual machines are one
// record in two lists: each under its own key and in the JSON form it has
// always had, so a list written before reads as it was.
TEST_F(StoresTest, DockerConfigsUpsertInPlaceByEndpointAndGuestInEachHostKindsList)
{
    using Docker::GuestDockerConfig;
    SecureStorageGuestDockerConfigStore proxmox(m_storage);
    SecureStorageEsxiGuestDockerConfigStore esxi(m_storage);
    struct Kind {
        Docker::IGuestDockerConfigStore& Store;
        QString Key;
        QString HostMember;
    };
    for (const Kind& kind : {Kind{proxmox, StorageKeys::GuestDockerConfigs, QStringLiteral("ProxmoxEndpointId")},
                             Kind{esxi, StorageKeys::EsxiGuestDockerConfigs, QStringLiteral("EsxiEndpointId")}}) {
        SCOPED_TRACE(kind.Key.toStdString());
        auto& store = kind.Store;
        const int writesBefore = m_storage->TotalSetCount();
        EXPECT_TRUE(WaitFor(store.GetAllAsync()).isEmpty()) << "the other kind's list is its own";
        EXPECT_EQ(WaitFor(store.GetAsync(IdA, 101)), std::nullopt);
        EXPECT_EQ(m_storage->TotalSetCount(), writesBefore);

        const GuestDockerConfig first{QUuid::createUuid(),  IdA, 101,         "10.0.0.1",
                                      AuthMethod::Identity, IdB, std::nullopt};
        const GuestDockerConfig sameGuestOtherEndpoint{QUuid::createUuid(),  IdB, 101,         "10.0.0.2",
                                                       AuthMethod::Identity, IdB, std::nullopt};
        const GuestDockerConfig other{QUuid::createUuid(),   IdA, 102, "10.0.0.3", AuthMethod::SshKey, IdB,
                                      QStringLiteral("root")};
        WaitFor(store.SaveAsync(first));
        WaitFor(store.SaveAsync(sameGuestOtherEndpoint));
        WaitFor(store.SaveAsync(other));

        // Same endpoint and guest, new Id and address: replaced in its place.
        const GuestDockerConfig replacement{QUuid::createUuid(),  IdA, 101,         "10.0.0.9",
                                            AuthMethod::Identity, IdB, std::nullopt};
        WaitFor(store.SaveAsync(replacement));
        EXPECT_EQ(WaitFor(store.GetAllAsync()), (QList<GuestDockerConfig>{replacement, sameGuestOtherEndpoint, other}));
        EXPECT_EQ(WaitFor(store.GetAsync(IdB, 101)), sameGuestOtherEndpoint);
        EXPECT_TRUE(m_storage->Peek(kind.Key)->contains(
            QStringLiteral(R"("%1":"7c9e6679-7425-40de-944b-e07fc1f90ae7","VmId":101)").arg(kind.HostMember)));

        WaitFor(store.DeleteAsync(IdA, 101));
        EXPECT_EQ(WaitFor(store.GetAllAsync()), (QList<GuestDockerConfig>{sameGuestOtherEndpoint, other}));

        // A record stored before, without Username, reads with none.
        m_storage->Put(
            kind.Key,
            QStringLiteral(
                R"([{"Id":"0f8fad5b-d9cb-469f-a165-70867728950e","%1":"7c9e6679-7425-40de-944b-e07fc1f90ae7",)"
                R"("VmId":5,"IpAddress":"h","Method":2,"CredentialId":"0f8fad5b-d9cb-469f-a165-70867728950e"}])")
                .arg(kind.HostMember));
        const auto read = WaitFor(store.GetAsync(IdB, 5));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->Username, std::nullopt);
        EXPECT_EQ(read->IpAddress, QStringLiteral("h"));
    }
}

TEST_F(StoresTest, TwoSavesOfOneKeyStartedTogetherLeaveTheLastOne)
{
    SecureStorageEsxiGuestDockerConfigStore store(m_storage);
    using Docker::GuestDockerConfig;
    const GuestDockerConfig a{QUuid::createUuid(), IdA, 7, "first", AuthMethod::Identity, IdB, std::nullopt};
    const GuestDockerConfig b{QUuid::createUuid(), IdA, 7, "second", AuthMethod::Identity, IdB, std::nullopt};
    std::vector<QCoro::Task<>> saves;
    saves.push_back(store.SaveAsync(a));
    saves.push_back(store.SaveAsync(b));
    WaitFor(WhenAll(std::move(saves)));
    EXPECT_EQ(WaitFor(store.GetAllAsync()), QList<GuestDockerConfig>{b});
}

TEST_F(StoresTest, HyperVNamesMatchExactlyAndHostConfigsByEndpoint)
{
    SecureStorageHyperVGuestSshConfigStore hyperV(m_storage);
    using HyperV::HyperVGuestSshConfig;
    const HyperVGuestSshConfig lower{QUuid::createUuid(),  IdA, "web01",     "10.0.0.5",
                                     AuthMethod::Identity, IdB, std::nullopt};
    const HyperVGuestSshConfig upper{QUuid::createUuid(),  IdA, "WEB01",     "10.0.0.6",
                                     AuthMethod::Identity, IdB, std::nullopt};
    WaitFor(hyperV.SaveAsync(lower));
    WaitFor(hyperV.SaveAsync(upper));
    EXPECT_EQ(WaitFor(hyperV.GetAllAsync()).size(), 2);
    EXPECT_EQ(WaitFor(hyperV.GetAsync(IdA, "web01")), lower);
    EXPECT_EQ(WaitFor(hyperV.GetAsync(IdA, "WEB01")), upper);
    WaitFor(hyperV.DeleteAsync(IdA, "WEB01"));
    EXPECT_EQ(WaitFor(hyperV.GetAllAsync()), QList<HyperVGuestSshConfig>{lower});

    SecureStorageHostSshConfigStore hosts(m_storage);
    using Host::HostSshConfig;
    WaitFor(hosts.SaveAsync(HostSshConfig{IdA, 22, AuthMethod::Identity, IdB, std::nullopt}));
    WaitFor(hosts.SaveAsync(HostSshConfig{IdA, 2222, AuthMethod::Identity, IdB, std::nullopt}));
    EXPECT_EQ(WaitFor(hosts.GetAllAsync()).size(), 1);
    EXPECT_EQ(WaitFor(hosts.GetAsync(IdA))->Port, 2222);
    WaitFor(hosts.DeleteAsync(IdA));
    EXPECT_EQ(*m_storage->Peek(StorageKeys::HostSshConfigs), QStringLiteral("[]"));
}

TEST_F(StoresTest, WakeOnLanTargetsKeepDuplicatesAndRequireEveryMember)
{
    SecureStorageWakeOnLanTargetStore store(m_storage);
    using Network::WakeOnLanTarget;
    const WakeOnLanTarget one{IdA, "nas", "00:11:22:33:44:55", "192.168.1.255", 9};
    const WakeOnLanTarget two{IdA, "nas again", "00:11:22:33:44:55", "192.168.1.255", 7};
    WaitFor(store.AddAsync(one));
    WaitFor(store.AddAsync(two));
    EXPECT_EQ(WaitFor(store.GetAllAsync()), (QList<WakeOnLanTarget>{one, two}));
    WaitFor(store.DeleteAsync(IdA));
    EXPECT_TRUE(WaitFor(store.GetAllAsync()).isEmpty());

    m_storage->Put(
        StorageKeys::WakeOnLanTargets,
        QStringLiteral(
            R"([{"Id":"0f8fad5b-d9cb-469f-a165-70867728950e","Name":"n","MacAddress":"m","BroadcastAddress":"b"}])"));
    EXPECT_THROW(WaitFor(store.GetAllAsync()), FormatError);
}

// ---- Fingerprint, device-key and account stores ----------------------------

TEST_F(StoresTest, PinsAreKeptPerIdAndKind)
{
    SecureStorageHostKeyStore hostKeys(m_storage);
    SecureStorageCertificateTrustStore certificates(m_storage);
    EXPECT_EQ(WaitFor(hostKeys.GetFingerprintAsync(IdA)), std::nullopt);

    WaitFor(hostKeys.SaveFingerprintAsync(IdA, QStringLiteral("host-key-pin")));
    WaitFor(certificates.SaveFingerprintAsync(IdA, QStringLiteral("SHA256:cert-pin=")));
    WaitFor(hostKeys.SaveFingerprintAsync(IdA, QStringLiteral("second")));
    WaitFor(certificates.SaveFingerprintAsync(IdB, QString()));
    EXPECT_EQ(WaitFor(hostKeys.GetFingerprintAsync(IdA)), QStringLiteral("second"));
    EXPECT_EQ(WaitFor(certificates.GetFingerprintAsync(IdA)), QStringLiteral("SHA256:cert-pin="));
    EXPECT_EQ(WaitFor(certificates.GetFingerprintAsync(IdB)), QString()) << "an empty pin is a pin";
    EXPECT_EQ(WaitFor(hostKeys.GetFingerprintAsync(IdB)), std::nullopt);
    for (const auto& key : m_storage->Snapshot().keys()) {
        EXPECT_EQ(key.size(), 52) << key.toStdString();
        EXPECT_TRUE(key.endsWith(QStringLiteral("-70867728950e")) || key.endsWith(QStringLiteral("-e07fc1f90ae7")));
    }
}

TEST_F(StoresTest, DeviceKeyAndAccountAreOneJsonValueEach)
{
    SecureStorageSshKeyStore keys(m_storage);
    SecureStorageNoIpCredentialStore accounts(m_storage);
    EXPECT_EQ(WaitFor(keys.GetAsync()), std::nullopt);
    EXPECT_EQ(WaitFor(accounts.GetAsync()), std::nullopt);

    const Credentials::StoredSshKeyPair pair{QByteArray(32, '\x11'), QByteArray(32, '\x22')};
    WaitFor(keys.SaveAsync(pair));
    EXPECT_EQ(WaitFor(keys.GetAsync()), pair);

    const struct {
        const char* stored;
        std::optional<DynDns::NoIpCredentials> expected;
        bool fails;
    } cases[] = {
        {"", std::nullopt, false},
        {"null", std::nullopt, false},
        {R"({"Username":"u","Password":"p","Hostname":"h.ddns.net"})",
         DynDns::NoIpCredentials{"u", "p", "h.ddns.net", false}, false},
        {R"({"Username":"u","Password":"p","Hostname":"h","Enabled":true})",
         DynDns::NoIpCredentials{"u", "p", "h", true}, false},
        {R"({"Username":"u","Password":"p","Enabled":true})", std::nullopt, true},
        {"{", std::nullopt, true},
    };
    for (const auto& c : cases) {
        m_storage->Put(StorageKeys::NoIpAccount, QString::fromLatin1(c.stored));
        if (c.fails) {
            EXPECT_THROW(WaitFor(accounts.GetAsync()), FormatError) << c.stored;
            EXPECT_EQ(*m_storage->Peek(StorageKeys::NoIpAccount), QString::fromLatin1(c.stored));
        } else {
            EXPECT_EQ(WaitFor(accounts.GetAsync()), c.expected) << c.stored;
        }
    }
    WaitFor(accounts.SaveAsync(DynDns::NoIpCredentials{"u", "p\"w", "h", true}));
    EXPECT_EQ(*m_storage->Peek(StorageKeys::NoIpAccount),
              QStringLiteral(R"({"Username":"u","Password":"p\"w","Hostname":"h","Enabled":true})"));
}

TEST(StorageKeysTest, EveryKeyIsDistinctAndNoneStartsWithAPinPrefix)
{
    const QStringList keys = {StorageKeys::Endpoints,          StorageKeys::Credentials,
                              StorageKeys::HostSshConfigs,     StorageKeys::HyperVGuestSshConfigs,
                              StorageKeys::GuestDockerConfigs, StorageKeys::EsxiGuestDockerConfigs,
                              StorageKeys::WakeOnLanTargets,   StorageKeys::LegacySshKey,
                              StorageKeys::NoIpAccount};
    const QStringList prefixes = {StorageKeys::CertificatePinPrefix, StorageKeys::HostKeyPinPrefix};
    auto all = keys + prefixes;
    all.removeDuplicates();
    EXPECT_EQ(all.size(), keys.size() + prefixes.size());
    for (const auto& prefix : prefixes) {
        EXPECT_EQ(prefix.size(), 16);
        for (const auto& key : keys) {
            EXPECT_FALSE(key.startsWith(prefix)) << key.toStdString();
        }
    }
}
