#include "app/localization/AppStrings.h"
#include "app/pages/editors/CredentialEditorViewModel.h"
#include "app/pages/editors/CredentialManagerViewModel.h"
#include "core/async/WaitFor.h"
#include "core/ssh/SshKeyGenerator.h"
#include "tests/app/pages/EditorFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/NotifySpies.h"
#include "tests/support/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace Tollgard;
using App::Pages::Editors::CredentialEditorViewModel;
using App::Pages::Editors::CredentialKind;
using App::Pages::Editors::CredentialManagerViewModel;
using App::Pages::Editors::CredentialServices;
using App::Pages::Editors::SavedCredential;
using Core::Async::WaitFor;
using Core::Credentials::ApiKeyCredential;
using Core::Credentials::IdentityCredential;
using Core::Credentials::SshKeyCredential;
using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Tests::EditorBed;
using Tests::Str;

namespace {

// Opens an editor as the shown page; what it saves lands in `saved`.
CredentialEditorViewModel& Open(EditorBed& bed, CredentialKind kind, std::optional<SavedCredential> existing,
                                QList<SavedCredential>* saved = nullptr)
{
    auto page = std::make_unique<CredentialEditorViewModel>(bed.Credentials(), kind, std::move(existing),
                                                            [saved](SavedCredential credential) {
                                                                if (saved) {
                                                                    saved->append(credential);
                                                                }
                                                            });
    auto* raw = page.get();
    bed.Navigator->Push(std::move(page));
    return *raw;
}

EndpointConfig Endpoint(const char* name, AuthMethod method, std::optional<QUuid> credential)
{
    EndpointConfig endpoint = EndpointConfig::Create(EndpointType::ProxmoxVe, QString::fromLatin1(name),
                                                     QStringLiteral("https://pve:8006"), {});
    endpoint.Auth.Method = method;
    endpoint.Auth.CredentialId = credential;
    return endpoint;
}

} // namespace

// Required fields per kind; names, user names and tokens are trimmed,
// passwords kept as typed; a new record gets a new id, an edit keeps it.
TEST(CredentialEditorTest, SaveChecksTrimsAndStoresEachKind)
{
    EditorBed bed;
    struct Refusal {
        CredentialKind kind;
        const char* name;
        const char* user;
        const char* secret;
        const char* error;
    };
    const Refusal refusals[] = {
        {CredentialKind::Identity, "  ", "root", "pw", "credentials.identity.allRequired"},
        {CredentialKind::Identity, "lab", " ", "pw", "credentials.identity.allRequired"},
        {CredentialKind::Identity, "lab", "root", "", "credentials.identity.allRequired"},
        {CredentialKind::SshKey, " ", "", "", "credentials.sshKey.nameRequired"},
        {CredentialKind::ApiKey, "tok", "", "  ", "credentials.apiKey.allRequired"},
        {CredentialKind::ApiKey, "", "", "secret", "credentials.apiKey.allRequired"},
        // Inside a value, where trimming leaves it: a second header, a second command.
        {CredentialKind::Identity, "lab", "ro\not", "pw", "input.controlCharacter.userName"},
        {CredentialKind::ApiKey, "tok", "", "root@pam!t=x\r\nX-Other: 1", "input.controlCharacter.token"},
        {CredentialKind::ApiKey, "tok", "", "a\tb", "input.controlCharacter.token"},
    };
    for (const auto& r : refusals) {
        auto& page = Open(bed, r.kind, std::nullopt);
        page.SetName(QString::fromLatin1(r.name));
        page.SetUsername(QString::fromLatin1(r.user));
        page.SetSecret(QString::fromLatin1(r.secret));
        WaitFor(page.SaveAsync());
        EXPECT_EQ(page.StatusText(), Str(r.error)) << r.name << "/" << r.user << "/" << r.secret;
        bed.Navigator->Pop();
    }
    EXPECT_TRUE(WaitFor(bed.Phone.Credentials->GetIdentitiesAsync()).isEmpty());
    EXPECT_TRUE(WaitFor(bed.Phone.Credentials->GetApiKeysAsync()).isEmpty());
    EXPECT_TRUE(WaitFor(bed.Phone.Credentials->GetSshKeysAsync()).isEmpty());

    QList<SavedCredential> saved;
    auto& identity = Open(bed, CredentialKind::Identity, std::nullopt, &saved);
    identity.SetName(QStringLiteral(" Lab admin "));
    identity.SetUsername(QStringLiteral(" root@pam "));
    identity.SetSecret(QStringLiteral("  "));
    EXPECT_FALSE(identity.IsSecretShown());
    identity.toggleReveal();
    EXPECT_EQ(identity.RevealText(), App::Pages::Editors::RevealTexts::Shown());
    WaitFor(identity.SaveAsync());
    const auto identities = WaitFor(bed.Phone.Credentials->GetIdentitiesAsync());
    ASSERT_EQ(identities.size(), 1);
    EXPECT_EQ(identities[0].Name, "Lab admin");
    EXPECT_EQ(identities[0].Username, "root@pam");
    EXPECT_EQ(identities[0].Password, "  ") << "a password of spaces is a password";
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(std::get<IdentityCredential>(saved[0]), identities[0]);
    EXPECT_EQ(bed.Navigator->Depth(0), 1) << "the editor closed itself";

    auto& token = Open(bed, CredentialKind::ApiKey, std::nullopt, &saved);
    token.SetName(QStringLiteral(" monitor "));
    token.SetSecret(QStringLiteral(" root@pam!m=abc def "));
    WaitFor(token.SaveAsync());
    const auto apiKeys = WaitFor(bed.Phone.Credentials->GetApiKeysAsync());
    ASSERT_EQ(apiKeys.size(), 1);
    EXPECT_EQ(apiKeys[0].Token, "root@pam!m=abc def");

    auto& edited = Open(bed, CredentialKind::ApiKey, SavedCredential{apiKeys[0]}, &saved);
    EXPECT_EQ(edited.property("secret").toString(), apiKeys[0].Token);
    edited.SetName(QStringLiteral("renamed"));
    WaitFor(edited.SaveAsync());
    const auto renamed = WaitFor(bed.Phone.Credentials->GetApiKeysAsync());
    ASSERT_EQ(renamed.size(), 1);
    EXPECT_EQ(renamed[0].Id, apiKeys[0].Id);
    EXPECT_EQ(renamed[0].Name, "renamed");
}

// Every SSH key is made by the editor: a new page shows a fresh key at once,
// and the saved key is exactly the one shown; a rename keeps the material.
TEST(CredentialEditorTest, SshKeyEditorSavesTheKeyItShows)
{
    EditorBed bed;
    auto& first = Open(bed, CredentialKind::SshKey, std::nullopt);
    const QString shown = first.PublicKeyLine();
    EXPECT_TRUE(shown.startsWith("ssh-ed25519 "));
    EXPECT_FALSE(first.PublicKeyFingerprint().isEmpty());
    bed.Navigator->Pop();
    auto& second = Open(bed, CredentialKind::SshKey, std::nullopt);
    EXPECT_NE(second.PublicKeyLine(), shown);
    EXPECT_TRUE(WaitFor(bed.Phone.Credentials->GetSshKeysAsync()).isEmpty()) << "leaving stores nothing";

    second.SetName(QStringLiteral(" deploy "));
    const QString line = second.PublicKeyLine();
    WaitFor(second.SaveAsync());
    auto keys = WaitFor(bed.Phone.Credentials->GetSshKeysAsync());
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0].Name, "deploy");
    EXPECT_EQ(Core::Ssh::SshKeyGenerator::ToPublicIdentity(keys[0].PublicKeyBytes).PublicKeyOpenSsh, line);
    EXPECT_EQ(Core::Ssh::SshKeyGenerator::DerivePublicKey(keys[0].PrivateKeySeed), keys[0].PublicKeyBytes);

    auto& rename = Open(bed, CredentialKind::SshKey, SavedCredential{keys[0]});
    EXPECT_EQ(rename.PublicKeyLine(), line);
    rename.SetName(QStringLiteral("ops"));
    WaitFor(rename.SaveAsync());
    const auto renamed = WaitFor(bed.Phone.Credentials->GetSshKeysAsync());
    ASSERT_EQ(renamed.size(), 1);
    EXPECT_EQ(renamed[0].PrivateKeySeed, keys[0].PrivateKeySeed);
    EXPECT_EQ(renamed[0].Name, "ops");
}

// The reference check over the five stores, and what it means for a delete.
TEST(CredentialEditorTest, CredentialInUseIsNeverDeleted)
{
    EditorBed bed;
    const IdentityCredential identity{QUuid::createUuid(), QStringLiteral("ops"), QStringLiteral("root"),
                                      QStringLiteral("pw")};
    WaitFor(bed.Phone.Credentials->AddIdentityAsync(identity));
    auto pve = Endpoint("pve-lab", AuthMethod::ApiKey, identity.Id); // another method still counts
    WaitFor(bed.Phone.Endpoints->AddAsync(pve));
    WaitFor(bed.Phone.Endpoints->AddAsync(Endpoint("unrelated", AuthMethod::Identity, std::nullopt)));
    Core::Docker::GuestDockerConfig guest;
    guest.Id = QUuid::createUuid();
    guest.HostEndpointId = pve.Id;
    guest.VmId = 101;
    guest.Method = AuthMethod::Identity;
    guest.CredentialId = identity.Id;
    WaitFor(bed.Phone.Stores.GuestDockerConfigs->SaveAsync(guest));
    Core::Docker::GuestDockerConfig keyGuest = guest;
    keyGuest.Id = QUuid::createUuid();
    keyGuest.VmId = 102;
    keyGuest.Method = AuthMethod::SshKey; // same id under the key method: not a use
    WaitFor(bed.Phone.Stores.GuestDockerConfigs->SaveAsync(keyGuest));
    Core::HyperV::HyperVGuestSshConfig hyperV;
    hyperV.Id = QUuid::createUuid();
    hyperV.HyperVEndpointId = pve.Id;
    hyperV.VmName = QStringLiteral("build-agent");
    hyperV.Method = AuthMethod::Identity;
    hyperV.CredentialId = identity.Id;
    WaitFor(bed.Phone.Stores.HyperVGuestSshConfigs->SaveAsync(hyperV));
    Core::Docker::GuestDockerConfig esxi;
    esxi.Id = QUuid::createUuid();
    esxi.HostEndpointId = pve.Id;
    esxi.VmId = 101;
    esxi.Method = AuthMethod::Identity;
    esxi.CredentialId = identity.Id;
    WaitFor(bed.Phone.Stores.EsxiGuestDockerConfigs->SaveAsync(esxi));
    Core::Host::HostSshConfig ownHost{pve.Id, 22, AuthMethod::Identity, identity.Id, std::nullopt};
    const QUuid goneEndpoint = QUuid::fromString(QStringLiteral("{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}"));
    Core::Host::HostSshConfig orphan{goneEndpoint, 22, AuthMethod::Identity, identity.Id, std::nullopt};
    WaitFor(bed.Phone.Stores.HostSshConfigs->SaveAsync(ownHost));
    WaitFor(bed.Phone.Stores.HostSshConfigs->SaveAsync(orphan));

    const auto labels = WaitFor(App::Pages::Editors::FindCredentialReferencesAsync(bed.Credentials(), identity.Id,
                                                                                   AuthMethod::Identity, false));
    const QString guestLabel = App::Localization::AppStrings::Get(QStringLiteral("credentials.guestLabel"), {"101"});
    EXPECT_EQ(labels, (QStringList{"pve-lab", guestLabel, "build-agent", guestLabel, "pve-lab",
                                   "0a1b2c3d-4e5f-6789-abcd-ef0123456789"}));

    auto& page = Open(bed, CredentialKind::Identity, SavedCredential{identity});
    auto refused = page.DeleteAsync();
    EXPECT_TRUE(Tests::Eventually([&] { return bed.Dialogs.IsOpen(); }));
    EXPECT_FALSE(bed.Dialogs.IsQuestion());
    EXPECT_TRUE(bed.Dialogs.Message().contains("build-agent"));
    bed.Dialogs.answer(true);
    WaitFor(std::move(refused));
    EXPECT_EQ(WaitFor(bed.Phone.Credentials->GetIdentitiesAsync()).size(), 1);

    // An API key counts endpoints only; unused, it goes after a confirmation
    // that names the stored name, not the edited one.
    const ApiKeyCredential token{QUuid::createUuid(), QStringLiteral("monitor"), QStringLiteral("t")};
    WaitFor(bed.Phone.Credentials->AddApiKeyAsync(token));
    auto& apiPage = Open(bed, CredentialKind::ApiKey, SavedCredential{token});
    apiPage.SetName(QStringLiteral("typed"));
    auto cancelled = apiPage.DeleteAsync();
    EXPECT_TRUE(bed.Answer(false).contains("monitor"));
    WaitFor(std::move(cancelled));
    EXPECT_EQ(WaitFor(bed.Phone.Credentials->GetApiKeysAsync()).size(), 1);
    auto removal = apiPage.DeleteAsync();
    bed.Answer(true);
    WaitFor(std::move(removal));
    EXPECT_TRUE(WaitFor(bed.Phone.Credentials->GetApiKeysAsync()).isEmpty());
}

// An edited identity drops the login ticket of every endpoint that names it,
// whatever the endpoint's method; adding one drops nothing.
TEST(CredentialEditorTest, EditingAnIdentityForgetsTheTicketsOfItsEndpoints)
{
    EditorBed bed;
    const IdentityCredential identity{QUuid::createUuid(), QStringLiteral("ops"), QStringLiteral("root@pam"),
                                      QStringLiteral("old")};
    WaitFor(bed.Phone.Credentials->AddIdentityAsync(identity));
    const auto byIdentity = Endpoint("a", AuthMethod::Identity, identity.Id);
    const auto byOtherMethod = Endpoint("b", AuthMethod::ApiKey, identity.Id);
    const auto other = Endpoint("c", AuthMethod::Identity, QUuid::createUuid());
    for (const auto& endpoint : {byIdentity, byOtherMethod, other}) {
        WaitFor(bed.Phone.Endpoints->AddAsync(endpoint));
    }
    auto& add = Open(bed, CredentialKind::Identity, std::nullopt);
    add.SetName(QStringLiteral("n"));
    add.SetUsername(QStringLiteral("u"));
    add.SetSecret(QStringLiteral("p"));
    WaitFor(add.SaveAsync());
    EXPECT_TRUE(bed.Tickets.Invalidated.isEmpty());

    QList<SavedCredential> saved;
    auto& edit = Open(bed, CredentialKind::Identity, SavedCredential{identity}, &saved);
    edit.SetSecret(QStringLiteral("new"));
    WaitFor(edit.SaveAsync());
    EXPECT_EQ(bed.Tickets.Invalidated, (QList<QUuid>{byIdentity.Id, byOtherMethod.Id}));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(std::get<IdentityCredential>(saved[0]).Password, "new");
    EXPECT_EQ(std::get<IdentityCredential>(saved[0]).Id, identity.Id);
}

// Rows show no secret; the token preview keeps the length hidden; the lists
// are read again each time the page is shown.
TEST(CredentialEditorTest, ManagerListsPreviewsWithoutSecrets)
{
    struct Case {
        QString token;
        QString tail;
    };
    const QString mask = CredentialManagerViewModel::MaskToken(QString());
    EXPECT_FALSE(mask.isEmpty());
    for (const Case& c : {Case{"", ""}, Case{"a", ""}, Case{"abcd", ""}, Case{"abcde", "bcde"},
                          Case{QString(36, 'x') + "WXYZ", "WXYZ"}}) {
        EXPECT_EQ(CredentialManagerViewModel::MaskToken(c.token), mask + c.tail) << c.token.size();
    }

    EditorBed bed;
    const IdentityCredential identity{QUuid::createUuid(), QStringLiteral("ops"), QStringLiteral("root"),
                                      QStringLiteral("hunter2")};
    const ApiKeyCredential token{QUuid::createUuid(), QStringLiteral("monitor"),
                                 QStringLiteral("root@pam!m=SECRET1234")};
    const auto pair = Core::Ssh::SshKeyGenerator::Generate();
    const SshKeyCredential key{QUuid::createUuid(), QStringLiteral("deploy"), pair.PrivateKeySeed, pair.PublicKeyBytes};
    WaitFor(bed.Phone.Credentials->AddIdentityAsync(identity));
    WaitFor(bed.Phone.Credentials->AddApiKeyAsync(token));

    auto page = std::make_unique<CredentialManagerViewModel>(bed.Credentials());
    auto* manager = page.get();
    bed.Navigator->Push(std::move(page));
    ASSERT_TRUE(Tests::Eventually([&] { return manager->ApiKeys().size() == 1; }));
    const auto identityRow = manager->Identities().at(0).toMap();
    EXPECT_EQ(identityRow.value("name"), "ops");
    EXPECT_TRUE(identityRow.value("preview").toString().startsWith("root"));
    EXPECT_FALSE(identityRow.value("preview").toString().contains("hunter2"));
    EXPECT_EQ(manager->ApiKeys().at(0).toMap().value("preview"), mask + "1234");
    EXPECT_TRUE(manager->SshKeys().isEmpty());

    // Stored elsewhere while an editor is on top; shown when the page is back.
    manager->addSshKey();
    WaitFor(bed.Phone.Credentials->AddSshKeyAsync(key));
    bed.Navigator->Pop();
    ASSERT_TRUE(Tests::Eventually([&] { return manager->SshKeys().size() == 1; }));
    EXPECT_EQ(manager->SshKeys().at(0).toMap().value("preview"),
              Core::Ssh::SshKeyGenerator::ToPublicIdentity(key.PublicKeyBytes).FingerprintSha256);
}

// Back leaves an untouched credential form at once; with something typed it
// asks first, and a save error goes as soon as the fields change.
TEST(CredentialEditorTest, BackWithChangesAsksAndErrorsGoWithTheirFields)
{
    EditorBed bed;
    Open(bed, CredentialKind::ApiKey, std::nullopt);
    EXPECT_TRUE(bed.Navigator->goBack());
    EXPECT_EQ(bed.Navigator->Depth(0), 1);

    auto& page = Open(bed, CredentialKind::ApiKey, std::nullopt);
    WaitFor(page.SaveAsync());
    EXPECT_EQ(page.StatusText(), Str("credentials.apiKey.allRequired"));
    page.SetName(QStringLiteral("monitor"));
    EXPECT_TRUE(page.StatusText().isEmpty());
    EXPECT_FALSE(bed.Navigator->goBack());
    EXPECT_EQ(bed.Answer(false), Str("credentials.discardMessage"));
    Tests::Settle();
    EXPECT_EQ(bed.Navigator->ShownPage(), &page);
    EXPECT_FALSE(bed.Navigator->goBack());
    bed.Answer(true);
    ASSERT_TRUE(Tests::Eventually([&] { return bed.Navigator->Depth(0) == 1; }));

    // Closed while it asks: the question goes with the page.
    auto& asking = Open(bed, CredentialKind::Identity, std::nullopt);
    asking.SetName(QStringLiteral("ops"));
    EXPECT_FALSE(bed.Navigator->goBack());
    ASSERT_TRUE(Tests::Eventually([&] { return bed.Dialogs.IsOpen(); }));
    EXPECT_TRUE(Tests::ClosePageMidway(*bed.Navigator, &asking, {}));
    EXPECT_FALSE(bed.Dialogs.IsPending());
}

// Every property notifies on its own: a field emits its signal alone, the
// reveal switch its two, and a save that fails gives the buttons back.
TEST(CredentialEditorTest, EachChangeNotifiesOnlyWhatChanged)
{
    EditorBed bed;
    auto& page = Open(bed, CredentialKind::Identity, std::nullopt);
    Tests::NotifySpies spies(page, CredentialEditorViewModel::staticMetaObject);
    struct Case {
        const char* Name;
        std::function<void()> Change;
        QStringList Emitted;
    };
    const Case cases[] = {
        {"name", [&] { page.SetName(QStringLiteral("Lab admin")); }, {"nameChanged"}},
        {"the same name", [&] { page.SetName(QStringLiteral("Lab admin")); }, {}},
        {"user name", [&] { page.SetUsername(QStringLiteral("root")); }, {"usernameChanged"}},
        {"password", [&] { page.SetSecret(QStringLiteral("pw")); }, {"secretChanged"}},
        {"reveal", [&] { page.toggleReveal(); }, {"revealTextChanged", "secretShownChanged"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        EXPECT_EQ(spies.Take(), c.Emitted);
    }

    bed.Phone.Storage->SetFailurePolicy([](auto operation, const QString&) -> std::optional<QString> {
        if (operation == Tests::InMemorySecureStorage::Operation::Set) {
            return QStringLiteral("keychain locked");
        }
        return std::nullopt;
    });
    QSignalSpy busy(&page, &CredentialEditorViewModel::busyChanged);
    WaitFor(page.SaveAsync());
    EXPECT_TRUE(page.StatusText().contains("keychain locked"));
    EXPECT_FALSE(page.IsBusy());
    EXPECT_EQ(busy.count(), 2) << "the buttons come back after a failed save";
    EXPECT_EQ(spies.Take(), QStringList{"busyChanged"});
}
