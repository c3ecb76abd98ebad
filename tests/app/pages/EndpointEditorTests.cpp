#include "app/localization/AppStrings.h"
#include "app/pages/editors/EndpointEditorViewModel.h"
#include "core/async/WaitFor.h"
#include "core/ssh/PowerShell.h"
#include "core/ssh/SshKeyGenerator.h"
#include "core/tls/RdpTrustKey.h"
#include "tests/app/pages/EditorFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/NotifySpies.h"
#include "tests/support/QtPrinters.h"

#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace Tollgard;
using App::Pages::Editors::CredentialKind;
using App::Pages::Editors::EndpointEditorViewModel;
using App::Pages::Editors::Tone;
using Core::Async::WaitFor;
using Core::Credentials::ApiKeyCredential;
using Core::Credentials::IdentityCredential;
using Core::Credentials::SshKeyCredential;
using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Probe = EndpointEditorViewModel::Test;
using Tests::EditorBed;
using Tests::Str;

namespace {

IdentityCredential Identity(const char* name)
{
    return {QUuid::createUuid(), QString::fromLatin1(name), QStringLiteral("admin"), QStringLiteral("pw-") + name};
}

SshKeyCredential Key(const char* name)
{
    const auto pair = Core::Ssh::SshKeyGenerator::Generate();
    return {QUuid::createUuid(), QString::fromLatin1(name), pair.PrivateKeySeed, pair.PublicKeyBytes};
}

void SelectType(EndpointEditorViewModel& page, EndpointType type) { page.selectType(static_cast<int>(type)); }

void SelectMethod(EndpointEditorViewModel& page, AuthMethod method)
{
    page.selectAuthMethod(static_cast<int>(page.AuthMethodItems().indexOf(App::Pages::Editors::MethodLabel(method))));
}

EndpointConfig Stored(EndpointType type, const char* url, AuthMethod method, std::optional<QUuid> credential = {})
{
    EndpointConfig endpoint = EndpointConfig::Create(type, QStringLiteral("lab"), QString::fromLatin1(url), {});
    endpoint.Auth.Method = method;
    endpoint.Auth.CredentialId = credential;
    if (method == AuthMethod::SshKey) {
        endpoint.Auth.Username = QStringLiteral("root");
    }
    return endpoint;
}

} // namespace

// A new endpoint starts as Proxmox VE with an API key; a kind change keeps
// the position in the method list (not the name) and forces the kind's
// default only when nothing is selected; the sections follow.
TEST(EndpointEditorTest, KindChangesKeepTheMethodPositionAndShowTheirSections)
{
    EditorBed bed;
    auto& page = bed.Open();
    EXPECT_EQ(page.SelectedType(), EndpointType::ProxmoxVe);
    EXPECT_EQ(page.SelectedAuthMethod(), AuthMethod::ApiKey);
    EXPECT_EQ(page.Proxmox()->SelectedHostSshMethod(), AuthMethod::SshKey);
    EXPECT_TRUE(page.IsShown(EndpointEditorViewModel::Section::Cert));
    EXPECT_TRUE(page.IsShown(EndpointEditorViewModel::Section::HostSsh));
    EXPECT_TRUE(page.Proxmox()->HostSshKeySectionShown());
    EXPECT_FALSE(page.Proxmox()->HostSshIdentitySectionShown());
    EXPECT_FALSE(page.IsEditing());
    EXPECT_TRUE(page.StatusText().isEmpty());
    EXPECT_TRUE(page.property("endpointEnabled").toBool());

    struct Case {
        EndpointType from;
        AuthMethod fromMethod;
        EndpointType to;
        AuthMethod expected;
    };
    const Case cases[] = {
        {EndpointType::ProxmoxVe, AuthMethod::ApiKey, EndpointType::Ssh, AuthMethod::SshKey},
        {EndpointType::ProxmoxVe, AuthMethod::ApiKey, EndpointType::Pbs, AuthMethod::ApiKey},
        {EndpointType::ProxmoxVe, AuthMethod::ApiKey, EndpointType::WindowsRdp, AuthMethod::Identity},
        {EndpointType::ProxmoxVe, AuthMethod::Identity, EndpointType::Pbs, AuthMethod::ApiKey},
        {EndpointType::ProxmoxVe, AuthMethod::Identity, EndpointType::Ssh, AuthMethod::Identity},
        {EndpointType::Ssh, AuthMethod::Identity, EndpointType::ProxmoxVe, AuthMethod::Identity},
        {EndpointType::Ssh, AuthMethod::SshKey, EndpointType::ProxmoxVe, AuthMethod::ApiKey},
        {EndpointType::WindowsRdp, AuthMethod::Identity, EndpointType::ProxmoxVe, AuthMethod::ApiKey},
        {EndpointType::Esxi, AuthMethod::Identity, EndpointType::WindowsSsh, AuthMethod::Identity},
    };
    for (const auto& c : cases) {
        SelectType(page, c.from);
        SelectMethod(page, c.fromMethod);
        ASSERT_EQ(page.SelectedAuthMethod(), c.fromMethod);
        SelectType(page, c.to);
        const auto method = page.SelectedAuthMethod();
        const auto type = c.to;
        EXPECT_EQ(method, c.expected) << static_cast<int>(c.from) << "->" << static_cast<int>(c.to);
        const bool proxmox = type == EndpointType::ProxmoxVe || type == EndpointType::Pbs;
        const bool sshKind =
            type == EndpointType::Ssh || type == EndpointType::WindowsSsh || type == EndpointType::Esxi;
        EXPECT_EQ(page.IsShown(EndpointEditorViewModel::Section::Cert), proxmox);
        EXPECT_EQ(page.IsShown(EndpointEditorViewModel::Section::HostSsh), proxmox);
        EXPECT_EQ(page.IsShown(EndpointEditorViewModel::Section::ApiKey), method == AuthMethod::ApiKey);
        EXPECT_EQ(page.IsShown(EndpointEditorViewModel::Section::Identity), method == AuthMethod::Identity);
        EXPECT_EQ(page.IsShown(EndpointEditorViewModel::Section::SshKey), method == AuthMethod::SshKey);
        EXPECT_EQ(page.IsShown(EndpointEditorViewModel::Section::IdentitySshTest),
                  sshKind && method == AuthMethod::Identity);
        EXPECT_EQ(page.IsShown(EndpointEditorViewModel::Section::IdentityRdpTest),
                  type == EndpointType::WindowsRdp && method == AuthMethod::Identity);
        // The user field suggests an account of the kind's own system.
        EXPECT_EQ(page.property("sshUsernamePlaceholder").toString(),
                  type == EndpointType::WindowsSsh ? QStringLiteral("Administrator") : QStringLiteral("root"));
    }
}

// Editing keeps the stored method, and one the kind does not offer shows no
// method at all; the pins stored for the endpoint are loaded by kind.
TEST(EndpointEditorTest, EditingShowsTheStoredMethodAndLoadsItsPins)
{
    EditorBed bed;
    const auto identity = Identity("ops");
    WaitFor(bed.Phone.Credentials->AddIdentityAsync(identity));

    auto sshIdentity = Stored(EndpointType::Ssh, "10.0.0.5", AuthMethod::Identity, identity.Id);
    WaitFor(bed.Phone.HostKeys->SaveFingerprintAsync(sshIdentity.Id, QStringLiteral("HOST-KEY")));
    auto& ssh = bed.Open(sshIdentity);
    EXPECT_EQ(ssh.SelectedAuthMethod(), AuthMethod::Identity);
    EXPECT_TRUE(ssh.IsEditing());
    EXPECT_EQ(ssh.Title(), Str("editor.endpoint.editTitle"));
    ASSERT_TRUE(ssh.Ssh()->Trusted());
    EXPECT_EQ(ssh.Ssh()->Trusted()->Fingerprint, "HOST-KEY");
    EXPECT_EQ(ssh.StatusToneOf(Probe::IdentitySsh), Tone::Neutral);
    EXPECT_EQ(ssh.SelectedIdentityId(), identity.Id);

    auto pveIdentity = Stored(EndpointType::ProxmoxVe, "https://pve:8006", AuthMethod::Identity, identity.Id);
    WaitFor(bed.Phone.HostKeys->SaveFingerprintAsync(pveIdentity.Id, QStringLiteral("HOST-KEY")));
    WaitFor(bed.Phone.Stores.CertificateTrust->SaveFingerprintAsync(pveIdentity.Id, QStringLiteral("SHA256:C")));
    auto& pve = bed.Open(pveIdentity);
    EXPECT_FALSE(pve.Ssh()->Trusted());
    ASSERT_TRUE(pve.Proxmox()->TrustedCertificate());
    EXPECT_EQ(pve.Proxmox()->TrustedCertificate()->Fingerprint, "SHA256:C");

    auto rdp = Stored(EndpointType::WindowsRdp, "win:3390", AuthMethod::Identity, identity.Id);
    WaitFor(bed.Phone.Stores.CertificateTrust->SaveFingerprintAsync(Core::Tls::RdpTrustKey(rdp.Id),
                                                                    QStringLiteral("SHA256:R")));
    auto& rdpPage = bed.Open(rdp);
    ASSERT_TRUE(rdpPage.Rdp()->Trusted());
    EXPECT_EQ(rdpPage.Rdp()->Trusted()->Port, 3390);

    for (auto method : {AuthMethod::None, AuthMethod::ApiKey}) {
        auto& odd = bed.Open(Stored(EndpointType::Ssh, "10.0.0.6", method));
        EXPECT_EQ(odd.SelectedAuthMethod(), AuthMethod::None);
        EXPECT_FALSE(odd.IsShown(EndpointEditorViewModel::Section::ApiKey) ||
                     odd.IsShown(EndpointEditorViewModel::Section::Identity) ||
                     odd.IsShown(EndpointEditorViewModel::Section::SshKey));
        // Refused at save, however complete the rest is.
        odd.SetName(QStringLiteral("odd"));
        WaitFor(odd.SaveAsync());
        EXPECT_EQ(odd.StatusText(), Str("editor.save.methodNotOffered"));
    }
}

// A demonstration endpoint signs in with nothing and is never tested: its
// editor shows that method and saves its name and address as they are.
TEST(EndpointEditorTest, DemonstrationEndpointsSaveWithoutCredentialOrTest)
{
    for (const auto type : {EndpointType::Ssh, EndpointType::ProxmoxVe, EndpointType::WindowsRdp}) {
        SCOPED_TRACE(static_cast<int>(type));
        EditorBed bed;
        auto demo = Stored(type, "demo.lan", AuthMethod::None);
        demo.IsDemo = true;
        WaitFor(bed.Phone.Endpoints->AddAsync(demo));
        auto& page = bed.Open(demo);
        EXPECT_EQ(page.AuthMethodItems(), QStringList{Str("editor.method.none")});
        EXPECT_EQ(page.SelectedAuthMethod(), AuthMethod::None);
        page.SetName(QStringLiteral("renamed"));
        WaitFor(page.SaveAsync());
        // Saved, the page closed itself.
        EXPECT_EQ(bed.Navigator->Depth(0), 1);
        const auto stored = WaitFor(bed.Phone.Endpoints->GetAllAsync());
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].DisplayName, QStringLiteral("renamed"));
        EXPECT_TRUE(stored[0].IsDemo);
        EXPECT_EQ(stored[0].Auth.Method, AuthMethod::None);
    }
}

TEST(EndpointEditorTest, ProxmoxAddressCheck)
{
    EditorBed bed;
    auto& page = bed.Open();
    struct Case {
        EndpointType type;
        const char* url;
        bool ok;
        const char* message; // status key on failure
        bool warns;
    };
    const Case cases[] = {
        {EndpointType::ProxmoxVe, "https://h:8006", true, nullptr, false},
        {EndpointType::ProxmoxVe, "  https://h:8006  ", true, nullptr, false},
        {EndpointType::ProxmoxVe, "https://h", false, "editor.endpoint.missingPort", false},
        {EndpointType::ProxmoxVe, "https://h:443", false, "editor.endpoint.missingPort", false},
        {EndpointType::ProxmoxVe, "http://h:8006", false, "editor.endpoint.invalidAddress", false},
        {EndpointType::ProxmoxVe, "h:8006", false, "editor.endpoint.invalidAddress", false},
        {EndpointType::ProxmoxVe, "not a url", false, "editor.endpoint.invalidAddress", false},
        {EndpointType::ProxmoxVe, "https://h:8443", true, nullptr, true},
        {EndpointType::Pbs, "https://h:8007", true, nullptr, false},
        {EndpointType::Pbs, "https://h:8006", true, nullptr, true},
    };
    for (const auto& c : cases) {
        page.SetUrl(QString::fromLatin1(c.url));
        std::optional<QString> warning;
        const auto problem = page.Proxmox()->UrlProblem(c.type, warning);
        EXPECT_EQ(!problem, c.ok) << c.url;
        EXPECT_EQ(warning.has_value(), c.warns) << c.url;
        if (c.message) {
            ASSERT_TRUE(problem) << c.url;
            EXPECT_EQ(App::Framework::Failures::Describe(*problem).Tone, Tone::Danger);
            const QString expected =
                c.type == EndpointType::ProxmoxVe ? QStringLiteral("8006") : QStringLiteral("8007");
            const QString text = QString::fromLatin1(c.message) == "editor.endpoint.missingPort"
                                     ? App::Localization::AppStrings::Get(QString::fromLatin1(c.message),
                                                                          {QStringLiteral("h"), expected})
                                     : App::Localization::AppStrings::Get(QString::fromLatin1(c.message), {expected});
            EXPECT_EQ(App::Framework::Failures::Sentence(*problem), text) << c.url;
        }
        if (c.warns) {
            EXPECT_TRUE(warning->contains(c.type == EndpointType::Pbs ? "8006" : "8443")) << warning->toStdString();
            EXPECT_TRUE(warning->contains(c.type == EndpointType::Pbs ? "Proxmox Backup Server" : "Proxmox VE"));
        }
    }
}

// Each save check, in order: the form is completed one step at a time and the
// next refusal is the next check's text.
TEST(EndpointEditorTest, SaveChecksRunInOrderAndStopAtTheFirst)
{
    EditorBed bed;
    const auto identity = Identity("ops");
    const auto key = Key("deploy");
    WaitFor(bed.Phone.Credentials->AddIdentityAsync(identity));

    // SSH key method: checks 1-5.
    {
        auto& page = bed.Open();
        SelectType(page, EndpointType::Ssh);
        const std::function<void()> steps[] = {
            [&] {},
            [&] {
                page.SetName(QStringLiteral(" web "));
                page.SetUrl(QStringLiteral(" 10.0.0.7 "));
            },
            [&] { page.SetSshUsername(QStringLiteral(" root ")); },
            [&] {
                bed.LastOnSaved = {};
                page.pickSshKey(0);
                bed.LastOnSaved(key);
            },
            [&] {
                bed.HostKeyProbe.CredentialResult.Outcome = Tests::LoginRefusal();
                auto test = page.TestSshKeyAsync();
                bed.Answer(true);
                WaitFor(std::move(test));
            },
        };
        const char* expected[] = {"editor.save.nameAndAddressRequired", "editor.save.userRequired",
                                  "editor.save.sshKeyRequired", "editor.save.notTested", "editor.save.lastTestFailed"};
        for (size_t i = 0; i < std::size(steps); ++i) {
            steps[i]();
            WaitFor(page.SaveAsync());
            EXPECT_EQ(page.StatusText(), Str(expected[i])) << i;
            EXPECT_EQ(page.StatusTone(), Tone::Danger);
        }
        // A refused login is the mapper's failure, in its tone.
        EXPECT_EQ(page.StatusToneOf(Probe::SshKey), Tone::Danger);
        // A later authenticated test clears the failure and the save goes through.
        bed.HostKeyProbe.CredentialResult.Outcome = {};
        WaitFor(page.TestSshKeyAsync());
        EXPECT_FALSE(page.Ssh()->ProbeFailed());
        const QUuid id = page.EndpointId();
        QSignalSpy added(&page, &EndpointEditorViewModel::EndpointAdded);
        WaitFor(page.SaveAsync());
        EXPECT_EQ(added.count(), 1);
        const auto stored = WaitFor(bed.Phone.Endpoints->GetAllAsync());
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].Id, id);
        EXPECT_EQ(stored[0].DisplayName, "web");
        EXPECT_EQ(stored[0].Url, "10.0.0.7");
        EXPECT_EQ(stored[0].Auth.Username, "root");
        EXPECT_EQ(stored[0].Auth.CredentialId, key.Id);
        EXPECT_EQ(WaitFor(bed.Phone.HostKeys->GetFingerprintAsync(id)), QStringLiteral("KEY-A"));
        EXPECT_EQ(bed.Navigator->Depth(0), 1) << "the page closed itself";
        EXPECT_TRUE(bed.Tickets.Invalidated.contains(id));
    }
    // Identity method on an SSH kind: checks 6-8.
    {
        WaitFor(bed.Phone.Credentials->DeleteIdentityAsync(identity.Id));
        auto& page = bed.Open();
        SelectType(page, EndpointType::Esxi);
        SelectMethod(page, AuthMethod::Identity);
        page.SetName(QStringLiteral("esx"));
        page.SetUrl(QStringLiteral("esx.lab"));
        WaitFor(page.SaveAsync());
        EXPECT_EQ(page.StatusText(), Str("editor.save.identityRequired"));
        page.pickIdentity(0);
        bed.LastOnSaved(identity);
        WaitFor(page.SaveAsync());
        EXPECT_EQ(page.StatusText(), Str("editor.save.notTested"));
        bed.HostKeyProbe.CredentialResult.Outcome = Tests::LoginRefusal();
        auto test = page.TestIdentitySshAsync();
        bed.Answer(true);
        WaitFor(std::move(test));
        EXPECT_EQ(bed.HostKeyProbe.Calls.last().Secret, identity.Password);
        EXPECT_EQ(bed.HostKeyProbe.Calls.last().Username, identity.Username);
        WaitFor(page.SaveAsync());
        EXPECT_EQ(page.StatusText(), Str("editor.save.lastTestFailed"));
        bed.HostKeyProbe.CredentialResult.Outcome = {};
        WaitFor(bed.Phone.Credentials->AddIdentityAsync(identity));
    }
    // Proxmox: 9, then host SSH 12-13; RDP: 10-11; 14 with no API key.
    {
        auto& page = bed.Open();
        page.SetName(QStringLiteral("pve"));
        page.SetUrl(QStringLiteral("https://pve:8006"));
        WaitFor(page.SaveAsync());
        EXPECT_EQ(page.StatusText(), Str("editor.save.certificateNotConfirmed"));
        auto test = page.TestCertificateAsync();
        bed.Answer(true);
        WaitFor(std::move(test));
        EXPECT_EQ(page.StatusToneOf(Probe::Cert), Tone::Warning) << "no API key: no API call";
        EXPECT_TRUE(bed.ApiCheck.Calls.isEmpty());
        page.Proxmox()->selectHostSshMethod(1);
        page.Proxmox()->HostSshIdentityChoice()->pick(1);
        WaitFor(page.SaveAsync());
        EXPECT_EQ(page.StatusText(), Str("editor.save.notTested"));
        bed.HostKeyProbe.CredentialResult.Outcome = Tests::LoginRefusal();
        bed.HostKeyProbe.FingerprintResult.FingerprintSha256 = QStringLiteral("KEY-A");
        auto hostTest = page.TestHostSshAsync();
        bed.Answer(true);
        WaitFor(std::move(hostTest));
        WaitFor(page.SaveAsync());
        EXPECT_EQ(page.StatusText(), Str("editor.save.hostSshTestFailed"));
        bed.HostKeyProbe.CredentialResult.Outcome = {};
        WaitFor(page.TestHostSshAsync());
        WaitFor(page.SaveAsync());
        EXPECT_EQ(page.StatusText(), Str("editor.save.authIncomplete"));

        SelectType(page, EndpointType::WindowsRdp);
        page.pickIdentity(-1);
        WaitFor(page.SaveAsync());
        EXPECT_EQ(page.StatusText(), Str("editor.save.certificateNotConfirmed"));
    }
}

// The pickers fall back to the first credential for the main pickers only,
// restore an edited endpoint's choice, and grow from the add-new flow.
TEST(EndpointEditorTest, PickersRestoreFallBackAndGrowFromTheAddForm)
{
    EditorBed bed;
    const auto first = Identity("first");
    const auto second = Identity("second");
    const auto key = Key("k1");
    WaitFor(bed.Phone.Credentials->AddIdentityAsync(first));
    WaitFor(bed.Phone.Credentials->AddIdentityAsync(second));
    WaitFor(bed.Phone.Credentials->AddSshKeyAsync(key));

    auto& page = bed.Open();
    const QString addNew = Str("editor.picker.addNew");
    EXPECT_EQ(page.IdentityItems(), (QStringList{"first", "second", addNew}));
    EXPECT_EQ(page.SelectedIdentityId(), first.Id);
    EXPECT_EQ(page.SelectedSshKeyId(), key.Id);
    EXPECT_EQ(page.Ssh()->PublicKeyLine(),
              Core::Ssh::SshKeyGenerator::ToPublicIdentity(key.PublicKeyBytes).PublicKeyOpenSsh);
    EXPECT_EQ(page.ApiKeyItems(), (QStringList{addNew}));
    EXPECT_FALSE(page.SelectedApiKeyId());
    EXPECT_FALSE(page.Proxmox()->SelectedHostSshIdentityId());
    EXPECT_EQ(page.Proxmox()->HostSshIdentityChoice()->Index(), 0) << "no credential";

    // Add new from the API-key picker, then from the host identity picker.
    page.pickApiKey(0);
    ASSERT_EQ(bed.OpenedEditors, (QList<CredentialKind>{CredentialKind::ApiKey}));
    const ApiKeyCredential token{QUuid::createUuid(), QStringLiteral("monitor"), QStringLiteral("t")};
    bed.LastOnSaved(token);
    EXPECT_EQ(page.SelectedApiKeyId(), token.Id);
    EXPECT_EQ(page.ApiKeyItems(), (QStringList{"monitor", addNew}));
    page.Proxmox()->HostSshIdentityChoice()->pick(3);
    const auto third = Identity("third");
    bed.LastOnSaved(third);
    EXPECT_EQ(page.Proxmox()->SelectedHostSshIdentityId(), third.Id);
    EXPECT_EQ(page.SelectedIdentityId(), first.Id) << "the main picker keeps its choice";
    EXPECT_EQ(page.IdentityItems(), (QStringList{"first", "second", "third", addNew}));

    // An edited endpoint whose credential is gone falls back to the first.
    auto gone = Stored(EndpointType::Ssh, "h", AuthMethod::Identity, QUuid::createUuid());
    auto& edited = bed.Open(gone);
    EXPECT_EQ(edited.SelectedIdentityId(), first.Id);
    auto kept = Stored(EndpointType::Ssh, "h", AuthMethod::Identity, second.Id);
    EXPECT_EQ(bed.Open(kept).SelectedIdentityId(), second.Id);
}

// First use: the prompt shows the fingerprint and the credential probe is
// held to it. A credential probe that met another key asks about the change
// (the confirmed key first): declined, the field is cleared and the save
// waits; accepted, the login runs again held to the new key. Declining the
// first use keeps the field empty.
TEST(EndpointEditorTest, SshTestHoldsTheCredentialProbeToTheConfirmedKey)
{
    EditorBed bed;
    const auto key = Key("deploy");
    WaitFor(bed.Phone.Credentials->AddSshKeyAsync(key));
    auto& page = bed.Open();
    SelectType(page, EndpointType::Ssh);
    page.SetName(QStringLiteral("web"));
    page.SetUrl(QStringLiteral("web.lab:2222"));
    page.SetSshUsername(QStringLiteral("deploy"));

    bed.HostKeyProbe.Held.Closed = true;
    auto declined = page.TestSshKeyAsync();
    EXPECT_TRUE(Tests::Eventually([&] { return page.IsTesting(Probe::SshKey); }));
    page.testSshKey(); // a second click while it runs starts nothing
    bed.HostKeyProbe.Held.Open();
    EXPECT_TRUE(bed.Answer(false).contains("KEY-A"));
    WaitFor(std::move(declined));
    EXPECT_FALSE(page.IsTesting(Probe::SshKey));
    EXPECT_FALSE(page.Ssh()->Trusted());
    EXPECT_EQ(page.TestStatus(Probe::SshKey), Str("failure.declined"));
    ASSERT_EQ(bed.HostKeyProbe.Calls.size(), 1) << "no credential probe after a refusal";
    EXPECT_EQ(bed.HostKeyProbe.Calls[0].Port, 2222);

    bed.HostKeyProbe.CredentialResult =
        Tests::ProbeFailed(QStringLiteral("KEY-B"), Core::FailureStage::Identity, Core::FailureKind::IdentityChanged,
                           QStringLiteral("another key"));
    auto swapped = page.TestSshKeyAsync();
    bed.Answer(true);
    const QString change = bed.Answer(false);
    WaitFor(std::move(swapped));
    EXPECT_LT(change.indexOf("KEY-A"), change.indexOf("KEY-B")) << change.toStdString();
    ASSERT_EQ(bed.HostKeyProbe.Calls.size(), 3);
    EXPECT_EQ(bed.HostKeyProbe.Calls[2].Kind, "key");
    EXPECT_EQ(bed.HostKeyProbe.Calls[2].Expected, QStringLiteral("KEY-A"));
    EXPECT_FALSE(page.Ssh()->Trusted());
    EXPECT_TRUE(page.Ssh()->ProbeFailed());
    EXPECT_EQ(page.TestStatus(Probe::SshKey), Str("failure.declined"));
    EXPECT_EQ(page.StatusToneOf(Probe::SshKey), Tone::Warning);
    WaitFor(page.SaveAsync());
    EXPECT_EQ(page.StatusText(), Str("editor.save.notTested"));

    // The change accepted: the login is held to the new key and passes.
    bed.HostKeyProbe.CredentialResult = Tests::ProbeSaw(QStringLiteral("KEY-B"));
    auto accepted = page.TestSshKeyAsync();
    bed.Answer(true);
    bed.Answer(true);
    WaitFor(std::move(accepted));
    EXPECT_EQ(bed.HostKeyProbe.Calls.last().Expected, QStringLiteral("KEY-B"));
    ASSERT_TRUE(page.Ssh()->Trusted());
    EXPECT_EQ(page.Ssh()->Trusted()->Fingerprint, QStringLiteral("KEY-B"));
    EXPECT_FALSE(page.Ssh()->ProbeFailed());
    EXPECT_EQ(page.StatusToneOf(Probe::SshKey), Tone::Success);

    // Unreachable on the credential probe: failure, the field cleared.
    bed.HostKeyProbe.CredentialResult = Tests::ProbeUnreached(Core::FailureKind::Failed, QStringLiteral("gone"));
    auto unreachable = page.TestSshKeyAsync();
    bed.Answer(true);
    WaitFor(std::move(unreachable));
    EXPECT_FALSE(page.Ssh()->Trusted());
    EXPECT_EQ(page.StatusToneOf(Probe::SshKey), Tone::Danger);
    EXPECT_TRUE(bed.Phone.Endpoints && WaitFor(bed.Phone.Endpoints->GetAllAsync()).isEmpty());
    EXPECT_TRUE(bed.HostKeyProbe.Commands.isEmpty()) << "a Linux endpoint runs nothing after the login";
}

// A Windows endpoint is read through PowerShell: its Test logs in and runs
// PowerShell once, and a host without it (a Linux host) does not pass.
TEST(EndpointEditorTest, WindowsTestChecksForPowerShell)
{
    EditorBed bed;
    const auto admin = Identity("admin");
    WaitFor(bed.Phone.Credentials->AddIdentityAsync(admin));
    auto& page = bed.Open();
    SelectType(page, EndpointType::WindowsSsh);
    SelectMethod(page, AuthMethod::Identity);
    page.SetName(QStringLiteral("win"));
    page.SetUrl(QStringLiteral("linux.lab"));
    page.pickIdentity(0);

    bed.HostKeyProbe.CommandResult =
        Tests::ProbeFailed(QStringLiteral("KEY-A"), Core::FailureStage::Command, Core::FailureKind::HostError,
                           QStringLiteral("sh: 1: powershell: not found"));
    auto test = page.TestIdentitySshAsync();
    bed.Answer(true);
    WaitFor(std::move(test));
    ASSERT_EQ(bed.HostKeyProbe.Commands.size(), 1);
    EXPECT_TRUE(Core::Ssh::PowerShell::DecodeEncodedCommand(bed.HostKeyProbe.Commands[0]).has_value());
    EXPECT_EQ(bed.HostKeyProbe.Calls.last().Kind, "password");
    EXPECT_EQ(bed.HostKeyProbe.Calls.last().Expected, QStringLiteral("KEY-A"));
    EXPECT_EQ(page.TestStatus(Probe::IdentitySsh),
              QStringLiteral("Logged in, but linux.lab has no PowerShell, which a Windows endpoint is read through. "
                             "For a Linux host choose the kind Linux (SSH)."));
    EXPECT_EQ(page.StatusToneOf(Probe::IdentitySsh), Tone::Danger);
    EXPECT_TRUE(page.Ssh()->ProbeFailed());

    // The host's own error before the command ran (at the login) is not a
    // missing PowerShell: it reads as what it is.
    bed.HostKeyProbe.CommandResult =
        Tests::ProbeFailed(QStringLiteral("KEY-A"), Core::FailureStage::Login, Core::FailureKind::HostError,
                           QStringLiteral("Your password has expired."));
    WaitFor(page.TestIdentitySshAsync());
    EXPECT_EQ(page.TestStatus(Probe::IdentitySsh),
              App::Localization::Text(
                  "failure.sentence",
                  {Str("editor.test.sshAction"),
                   App::Localization::Text("failure.withDetail",
                                           {App::Localization::Text("failure.hostError.host", {"linux.lab"}),
                                            "Your password has expired."})}));

    bed.HostKeyProbe.CommandResult.reset();
    auto passing = page.TestIdentitySshAsync();
    WaitFor(std::move(passing));
    EXPECT_EQ(page.StatusToneOf(Probe::IdentitySsh), Tone::Success);
    EXPECT_FALSE(page.Ssh()->ProbeFailed());
}

// The API check runs under the page's own id, held to the certificate just
// confirmed; save pins it under that same id. A changed address after the
// test refuses the save instead of pinning one server's certificate for another.
TEST(EndpointEditorTest, CertificateTestAndSaveShareTheIdAndTheConfirmedCertificate)
{
    EditorBed bed;
    const ApiKeyCredential token{QUuid::createUuid(), QStringLiteral("monitor"), QStringLiteral("root@pam!m=s")};
    WaitFor(bed.Phone.Credentials->AddApiKeyAsync(token));
    auto& page = bed.Open();
    page.SetName(QStringLiteral("pve"));
    page.SetUrl(QStringLiteral("https://pve.lab:8443"));
    auto test = page.TestCertificateAsync();
    EXPECT_TRUE(bed.Answer(true).contains("SHA256:CERT-A"));
    WaitFor(std::move(test));
    ASSERT_EQ(bed.ApiCheck.Calls.size(), 1);
    EXPECT_EQ(bed.ApiCheck.Calls[0].first.Id, page.EndpointId());
    EXPECT_EQ(bed.ApiCheck.Calls[0].second, "SHA256:CERT-A");
    EXPECT_EQ(bed.ApiCheck.Calls[0].first.Auth.CredentialId, token.Id);
    EXPECT_TRUE(bed.Tickets.Invalidated.contains(page.EndpointId()));
    EXPECT_EQ(page.StatusToneOf(Probe::Cert), Tone::Success);
    EXPECT_TRUE(page.TestStatus(Probe::Cert).contains("8443")) << "the port note";

    // Same certificate again: no prompt. API failure still leaves it confirmed.
    bed.ApiCheck.State = Core::Monitoring::ConnectivityState::TrustMismatch;
    WaitFor(page.TestCertificateAsync());
    EXPECT_EQ(page.StatusToneOf(Probe::Cert), Tone::Warning);
    EXPECT_TRUE(page.Proxmox()->TrustedCertificate());

    // The address rules of the test hold at save: no address without TLS.
    page.SetUrl(QStringLiteral("http://pve.lab:8443"));
    WaitFor(page.SaveAsync());
    EXPECT_EQ(page.StatusText(), App::Localization::AppStrings::Get(QStringLiteral("editor.endpoint.invalidAddress"),
                                                                    {QStringLiteral("8006")}));
    for (const char* moved : {"https://other.lab:8443", "https://pve.lab:8006"}) {
        page.SetUrl(QString::fromLatin1(moved));
        WaitFor(page.SaveAsync());
        EXPECT_EQ(page.StatusText(), Str("editor.save.testAgain")) << moved;
    }
    SelectType(page, EndpointType::Pbs);
    page.SetUrl(QStringLiteral("https://pve.lab:8443"));
    WaitFor(page.SaveAsync());
    EXPECT_EQ(page.StatusText(), Str("editor.save.testAgain")) << "kind changed";
    SelectType(page, EndpointType::ProxmoxVe);

    // Pins go first: a failing pin write leaves no endpoint behind.
    bed.Phone.Storage->SetFailurePolicy([](auto operation, const QString&) -> std::optional<QString> {
        if (operation == Tests::InMemorySecureStorage::Operation::Set) {
            return QStringLiteral("keychain locked");
        }
        return std::nullopt;
    });
    QSignalSpy busy(&page, &EndpointEditorViewModel::busyChanged);
    WaitFor(page.SaveAsync());
    EXPECT_TRUE(page.StatusText().contains("keychain locked"));
    EXPECT_EQ(busy.count(), 2) << "the buttons come back after a failed save";
    bed.Phone.Storage->SetFailurePolicy({});
    EXPECT_TRUE(WaitFor(bed.Phone.Endpoints->GetAllAsync()).isEmpty());

    const QUuid id = page.EndpointId();
    WaitFor(page.SaveAsync());
    EXPECT_EQ(WaitFor(bed.Phone.Stores.CertificateTrust->GetFingerprintAsync(id)), QStringLiteral("SHA256:CERT-A"));
    const auto stored = WaitFor(bed.Phone.Endpoints->GetAllAsync());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].Id, id);
    EXPECT_FALSE(WaitFor(bed.Phone.Stores.HostSshConfigs->GetAsync(id))) << "no host SSH credential chosen";
}

// The RDP pin is written under the key the RDP console reads.
TEST(EndpointEditorTest, RdpTestPinsUnderTheConsoleTrustKey)
{
    EditorBed bed;
    const auto identity = Identity("win");
    WaitFor(bed.Phone.Credentials->AddIdentityAsync(identity));
    auto& page = bed.Open();
    SelectType(page, EndpointType::WindowsRdp);
    page.SetName(QStringLiteral("desk"));
    page.SetUrl(QStringLiteral("desk.lab:3390"));
    auto test = page.TestRdpAsync();
    bed.Answer(true);
    WaitFor(std::move(test));
    EXPECT_EQ(bed.RdpProbe.Targets(), (QList<QPair<QString, std::int32_t>>{{"desk.lab", 3390}}));
    const QUuid id = page.EndpointId();
    WaitFor(page.SaveAsync());
    EXPECT_EQ(page.StatusText(), QString());
    EXPECT_EQ(WaitFor(bed.Phone.Stores.CertificateTrust->GetFingerprintAsync(Core::Tls::RdpTrustKey(id))),
              QStringLiteral("SHA256:RDP-A"));
}

// Saving a Proxmox endpoint with host SSH stores it under the endpoint's id;
// deleting the endpoint removes it too, and a double click saves once.
TEST(EndpointEditorTest, HostSshIsSavedWithTheEndpointAndDeletedWithIt)
{
    EditorBed bed;
    const auto key = Key("node");
    const ApiKeyCredential token{QUuid::createUuid(), QStringLiteral("monitor"), QStringLiteral("tok")};
    WaitFor(bed.Phone.Credentials->AddSshKeyAsync(key));
    WaitFor(bed.Phone.Credentials->AddApiKeyAsync(token));
    auto& page = bed.Open();
    page.SetName(QStringLiteral("pve"));
    page.SetUrl(QStringLiteral("https://pve.lab:8006"));
    auto cert = page.TestCertificateAsync();
    bed.Answer(true);
    WaitFor(std::move(cert));
    page.Proxmox()->HostSshKeyChoice()->pick(1);
    page.Proxmox()->SetHostSshUsername(QStringLiteral("root"));
    page.Proxmox()->SetHostSshPort(QStringLiteral("2222"));
    auto host = page.TestHostSshAsync();
    bed.Answer(true);
    WaitFor(std::move(host));
    EXPECT_EQ(bed.HostKeyProbe.Calls.last().Port, 2222);

    page.Proxmox()->SetHostSshPort(QStringLiteral("70000"));
    WaitFor(page.SaveAsync());
    EXPECT_EQ(page.StatusText(), Str("editor.save.portOutOfRange"));
    page.Proxmox()->SetHostSshPort(QStringLiteral("2222"));

    const QUuid id = page.EndpointId();
    auto firstSave = page.SaveAsync();
    auto secondSave = page.SaveAsync();
    WaitFor(std::move(firstSave));
    WaitFor(std::move(secondSave));
    ASSERT_EQ(WaitFor(bed.Phone.Endpoints->GetAllAsync()).size(), 1);
    const auto config = WaitFor(bed.Phone.Stores.HostSshConfigs->GetAsync(id));
    ASSERT_TRUE(config);
    EXPECT_EQ(config->Port, 2222);
    EXPECT_EQ(config->CredentialId, key.Id);
    EXPECT_EQ(config->Username, QStringLiteral("root"));
    EXPECT_EQ(WaitFor(bed.Phone.HostKeys->GetFingerprintAsync(id)), QStringLiteral("KEY-A"));

    auto& edit = bed.Open(WaitFor(bed.Phone.Endpoints->GetAllAsync()).first());
    EXPECT_EQ(edit.Proxmox()->SelectedHostSshKeyId(), key.Id);
    EXPECT_TRUE(edit.Proxmox()->TrustedHostSsh());
    QSignalSpy added(&edit, &EndpointEditorViewModel::EndpointAdded);
    auto cancelled = edit.DeleteAsync();
    bed.Answer(false);
    WaitFor(std::move(cancelled));
    EXPECT_EQ(added.count(), 0);
    auto removal = edit.DeleteAsync();
    EXPECT_TRUE(edit.IsBusy());
    WaitFor(edit.SaveAsync()); // refused while the delete runs
    bed.Answer(true);
    WaitFor(std::move(removal));
    EXPECT_EQ(added.count(), 1);
    EXPECT_TRUE(WaitFor(bed.Phone.Endpoints->GetAllAsync()).isEmpty());
    EXPECT_FALSE(WaitFor(bed.Phone.Stores.HostSshConfigs->GetAsync(id)));
}

namespace {

// The certificate pins of the device, whose reads wait until the test lets them.
class HeldPinStore final : public Core::Tls::ICertificateTrustStore {
public:
    explicit HeldPinStore(Core::Tls::ICertificateTrustStore& inner) : m_inner(inner) {}
    Tests::Gate Reads;
    QCoro::Task<std::optional<QString>> GetFingerprintAsync(QUuid id) override
    {
        auto pin = co_await m_inner.GetFingerprintAsync(id);
        co_await Reads.PassAsync(Core::Async::CancellationToken::None());
        co_return pin;
    }
    QCoro::Task<> SaveFingerprintAsync(QUuid id, QString fingerprint) override
    {
        co_await m_inner.SaveFingerprintAsync(id, std::move(fingerprint));
    }

private:
    Core::Tls::ICertificateTrustStore& m_inner;
};

} // namespace

// A test started while the stored pin is still loading waits for it: a
// certificate that differs from the pin is asked about as a change (the pin
// named first), never as a first use; accepted, it is the one kept and saved.
TEST(EndpointEditorTest, TestWaitsForTheStoredPinAndAsksAboutTheChange)
{
    EditorBed bed;
    HeldPinStore pins(*bed.Phone.Stores.CertificateTrust);
    bed.CertificateTrustService = &pins;
    const ApiKeyCredential token{QUuid::createUuid(), QStringLiteral("monitor"), QStringLiteral("tok")};
    WaitFor(bed.Phone.Credentials->AddApiKeyAsync(token));
    auto stored = Stored(EndpointType::ProxmoxVe, "https://pve.lab:8006", AuthMethod::ApiKey, token.Id);
    WaitFor(bed.Phone.Endpoints->AddAsync(stored));
    WaitFor(bed.Phone.Stores.CertificateTrust->SaveFingerprintAsync(stored.Id, QStringLiteral("SHA256:OLD")));

    pins.Reads.Closed = true;
    auto& page = bed.Open(stored, false);
    // The credentials come first, then the pins: the test starts in between.
    ASSERT_TRUE(Tests::Eventually([&] { return page.SelectedApiKeyId().has_value(); }));
    EXPECT_TRUE(page.IsLoading());
    bed.CertificateProbe.Result = QStringLiteral("SHA256:NEW");
    auto test = page.TestCertificateAsync();
    Tests::Settle();
    EXPECT_FALSE(bed.Dialogs.IsOpen());
    pins.Reads.Open();
    EXPECT_EQ(bed.Answer(true), App::Localization::Text("trust.changedMessage", {"SHA256:OLD", "SHA256:NEW"}));
    WaitFor(std::move(test));
    EXPECT_EQ(page.StatusToneOf(Probe::Cert), Tone::Success);
    ASSERT_TRUE(Tests::Eventually([&] { return !page.IsLoading(); }));
    ASSERT_TRUE(page.Proxmox()->TrustedCertificate());
    EXPECT_EQ(page.Proxmox()->TrustedCertificate()->Fingerprint, "SHA256:NEW");

    WaitFor(page.SaveAsync());
    EXPECT_TRUE(page.StatusText().isEmpty()) << page.StatusText().toStdString();
    EXPECT_EQ(WaitFor(bed.Phone.Stores.CertificateTrust->GetFingerprintAsync(stored.Id)), "SHA256:NEW");
}

// The pickers show methods in the applied language while the stored method
// stays what it is; the host-SSH pickers offer "no credential" first, which
// takes host SSH off again.
TEST(EndpointEditorTest, PickersShowTextsAndOfferNoHostCredential)
{
    EditorBed bed;
    const auto key = Key("node");
    const ApiKeyCredential token{QUuid::createUuid(), QStringLiteral("monitor"), QStringLiteral("tok")};
    WaitFor(bed.Phone.Credentials->AddSshKeyAsync(key));
    WaitFor(bed.Phone.Credentials->AddApiKeyAsync(token));
    App::Localization::AppStrings::Apply(QStringLiteral("de"));
    auto& page = bed.Open();
    EXPECT_EQ(page.AuthMethodItems(), (QStringList{"API-Schlüssel", "Identität"}));
    EXPECT_EQ(page.Proxmox()->HostSshMethodItems(), (QStringList{"SSH-Schlüssel", "Identität"}));
    EXPECT_EQ(page.Proxmox()->HostSshKeyChoice()->Items(),
              (QStringList{"Keine Zugangsdaten", "node", Str("editor.picker.addNew")}));
    App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage);
    EXPECT_EQ(page.Proxmox()->HostSshKeyChoice()->Index(), 0);

    page.SetName(QStringLiteral("pve"));
    page.SetUrl(QStringLiteral("https://pve.lab:8006"));
    auto cert = page.TestCertificateAsync();
    bed.Answer(true);
    WaitFor(std::move(cert));
    page.Proxmox()->HostSshKeyChoice()->pick(1);
    EXPECT_EQ(page.Proxmox()->SelectedHostSshKeyId(), key.Id);
    WaitFor(page.SaveAsync());
    EXPECT_EQ(page.StatusText(), Str("editor.save.notTested")) << "host SSH is on";
    page.Proxmox()->HostSshKeyChoice()->pick(0);
    EXPECT_FALSE(page.Proxmox()->SelectedHostSshKeyId());
    EXPECT_EQ(page.Proxmox()->HostSshKeyChoice()->Index(), 0);
    const QUuid id = page.EndpointId();
    WaitFor(page.SaveAsync());
    const auto saved = WaitFor(bed.Phone.Endpoints->GetAllAsync());
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].Auth.Method, AuthMethod::ApiKey);
    EXPECT_FALSE(WaitFor(bed.Phone.Stores.HostSshConfigs->GetAsync(id)));
}

// A save error goes when a field it names changes, or when a test passes
// that it asked for; a change elsewhere leaves it. A parser's refusal of the
// address reaches the status line instead of nothing happening.
TEST(EndpointEditorTest, ErrorsGoWhenTheirFieldChangesAndParserErrorsShow)
{
    EditorBed bed;
    const auto key = Key("deploy");
    WaitFor(bed.Phone.Credentials->AddSshKeyAsync(key));
    auto& page = bed.Open();
    SelectType(page, EndpointType::Ssh);
    WaitFor(page.SaveAsync());
    EXPECT_EQ(page.StatusText(), Str("editor.save.nameAndAddressRequired"));
    page.SetName(QStringLiteral("web"));
    EXPECT_TRUE(page.StatusText().isEmpty());
    page.SetUrl(QStringLiteral("web.lab"));
    WaitFor(page.SaveAsync());
    EXPECT_EQ(page.StatusText(), Str("editor.save.userRequired"));
    page.SetName(QStringLiteral("web2"));
    EXPECT_EQ(page.StatusText(), Str("editor.save.userRequired")) << "another field";
    page.SetSshUsername(QStringLiteral("root"));
    EXPECT_TRUE(page.StatusText().isEmpty());
    WaitFor(page.SaveAsync());
    EXPECT_EQ(page.StatusText(), Str("editor.save.notTested"));
    auto test = page.TestSshKeyAsync();
    bed.Answer(true);
    WaitFor(std::move(test));
    EXPECT_TRUE(page.StatusText().isEmpty());

    for (const char* address : {"127.0.0.1:70000", "127.0.0.1:0"}) {
        page.SetUrl(QString::fromLatin1(address));
        page.testSshKey();
        ASSERT_TRUE(Tests::Eventually([&] { return !page.StatusText().isEmpty(); })) << address;
        EXPECT_EQ(page.StatusTone(), Tone::Danger);
        EXPECT_TRUE(page.StatusText().contains(QString::fromLatin1(address))) << page.StatusText().toStdString();
    }
}

// Back leaves an untouched editor at once; with changes it asks, and only a
// "Discard" closes the page.
TEST(EndpointEditorTest, BackWithChangesAsksBeforeDiscarding)
{
    EditorBed bed;
    auto* untouched = &bed.Open();
    EXPECT_TRUE(bed.Navigator->goBack());
    Tests::Settle();
    EXPECT_FALSE(bed.Dialogs.IsPending());
    EXPECT_NE(bed.Navigator->ShownPage(), untouched);

    auto& page = bed.Open();
    page.SetName(QStringLiteral("half"));
    EXPECT_FALSE(bed.Navigator->goBack());
    EXPECT_EQ(bed.Answer(false), Str("editor.discard.message"));
    Tests::Settle();
    EXPECT_EQ(bed.Navigator->ShownPage(), &page);
    EXPECT_FALSE(bed.Navigator->backKey());
    bed.Answer(true);
    ASSERT_TRUE(Tests::Eventually([&] { return bed.Navigator->Depth(0) == 1; }));
}

// The editor closed in the middle of each await (the discard question, a
// probe, a stored pin still loading) is deleted once that work ends, and
// nothing touches it afterwards; its question goes with it.
TEST(EndpointEditorTest, ClosedMidwayInEveryAwait)
{
    EditorBed bed;
    const auto key = Key("deploy");
    WaitFor(bed.Phone.Credentials->AddSshKeyAsync(key));
    {
        auto& page = bed.Open();
        page.SetName(QStringLiteral("half"));
        EXPECT_FALSE(bed.Navigator->goBack());
        ASSERT_TRUE(Tests::Eventually([&] { return bed.Dialogs.IsOpen(); }));
        EXPECT_TRUE(Tests::ClosePageMidway(*bed.Navigator, &page, {}));
        EXPECT_FALSE(bed.Dialogs.IsPending());
    }
    {
        auto& page = bed.Open();
        page.SetUrl(QStringLiteral("https://pve.lab:8006"));
        bed.CertificateProbe.Held.Closed = true;
        page.testCertificate();
        EXPECT_TRUE(Tests::ClosePageMidway(*bed.Navigator, &page, [&] { bed.CertificateProbe.Held.Open(); }));
    }
    {
        auto& page = bed.Open();
        SelectType(page, EndpointType::Ssh);
        page.SetUrl(QStringLiteral("web.lab"));
        page.SetSshUsername(QStringLiteral("root"));
        bed.HostKeyProbe.Held.Closed = true;
        page.testSshKey();
        EXPECT_TRUE(Tests::ClosePageMidway(*bed.Navigator, &page, [&] { bed.HostKeyProbe.Held.Open(); }));
    }
    {
        HeldPinStore pins(*bed.Phone.Stores.CertificateTrust);
        bed.CertificateTrustService = &pins;
        auto stored = Stored(EndpointType::ProxmoxVe, "https://pve.lab:8006", AuthMethod::Identity);
        WaitFor(bed.Phone.Stores.CertificateTrust->SaveFingerprintAsync(stored.Id, QStringLiteral("SHA256:OLD")));
        pins.Reads.Closed = true;
        auto& page = bed.Open(stored, false);
        EXPECT_TRUE(Tests::ClosePageMidway(*bed.Navigator, &page, [&] { pins.Reads.Open(); }));
        bed.CertificateTrustService = nullptr;
    }
}

// Every property notifies on its own: typing into a field emits that
// field's signal alone (nothing when the text is the same), and a kind change
// emits exactly the properties whose values it changed.
TEST(EndpointEditorTest, EachChangeNotifiesOnlyWhatChanged)
{
    EditorBed bed;
    auto& page = bed.Open();
    Tests::NotifySpies spies(page, EndpointEditorViewModel::staticMetaObject);
    spies.Watch(*page.Proxmox(), App::Pages::Editors::ProxmoxEditorSection::staticMetaObject);
    spies.Watch(*page.Ssh(), App::Pages::Editors::SshHostEditorSection::staticMetaObject);
    struct Case {
        const char* Name;
        std::function<void()> Change;
        QStringList Emitted;
    };
    const Case cases[] = {
        {"name", [&] { page.SetName(QStringLiteral("pve")); }, {"nameChanged"}},
        {"the same name", [&] { page.SetName(QStringLiteral("pve")); }, {}},
        {"address", [&] { page.SetUrl(QStringLiteral("https://pve.lab:8006")); }, {"urlChanged"}},
        {"enabled", [&] { page.SetEnabled(false); }, {"endpointEnabledChanged"}},
        {"SSH user", [&] { page.SetSshUsername(QStringLiteral("root")); }, {"sshUsernameChanged"}},
        {"host SSH port", [&] { page.Proxmox()->SetHostSshPort(QStringLiteral("2222")); }, {"hostSshPortChanged"}},
        {"host SSH user",
         [&] { page.Proxmox()->SetHostSshUsername(QStringLiteral("admin")); },
         {"hostSshUsernameChanged"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        EXPECT_EQ(spies.Take(), c.Emitted);
    }

    const auto values = [&page] {
        QMap<QString, QVariant> read;
        const std::pair<QObject*, const QMetaObject*> objects[] = {
            {&page, &EndpointEditorViewModel::staticMetaObject},
            {page.Proxmox(), &App::Pages::Editors::ProxmoxEditorSection::staticMetaObject},
            {page.Ssh(), &App::Pages::Editors::SshHostEditorSection::staticMetaObject},
        };
        for (const auto& [object, type] : objects) {
            for (int i = type->propertyOffset(); i < type->propertyCount(); ++i) {
                if (type->property(i).hasNotifySignal()) {
                    read.insert(QString::fromLatin1(type->property(i).name()), type->property(i).read(object));
                }
            }
        }
        return read;
    };
    const auto before = values();
    SelectType(page, EndpointType::Ssh);
    const auto after = values();
    QStringList expected;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (after.value(it.key()) != it.value()) {
            expected.append(it.key() + QStringLiteral("Changed"));
        }
    }
    expected.sort();
    const auto emitted = spies.Take();
    EXPECT_EQ(emitted, expected);
    EXPECT_TRUE(emitted.contains(QStringLiteral("typeIndexChanged")));
    EXPECT_TRUE(emitted.contains(QStringLiteral("urlPlaceholderChanged")));
    EXPECT_FALSE(emitted.contains(QStringLiteral("nameChanged")));
}

// A control character inside the address or the user name (where trimming
// leaves it) would reach a command line or a header: the save stops and
// names the field; nothing is stored.
TEST(EndpointEditorTest, ControlCharactersInsideTheAddressOrTheUserNameStopTheSave)
{
    EditorBed bed;
    const struct {
        const char* url;
        const char* user;
        const char* expected;
    } cases[] = {
        {"10.0.0.7\nrm -rf", "root", "input.controlCharacter.address"},
        {"10.0.0.7\x01", "root", "input.controlCharacter.address"},
        {"10.0.0.7", "ro\r\not", "input.controlCharacter.userName"},
        {"10.0.0.7", "ro\tot", "input.controlCharacter.userName"},
    };
    for (const auto& c : cases) {
        auto& page = bed.Open();
        SelectType(page, EndpointType::Ssh);
        page.SetName(QStringLiteral("web"));
        page.SetUrl(QString::fromLatin1(c.url));
        page.SetSshUsername(QString::fromLatin1(c.user));
        WaitFor(page.SaveAsync());
        EXPECT_EQ(page.StatusText(), Str(c.expected)) << c.url << "/" << c.user;
        EXPECT_EQ(page.StatusTone(), Tone::Danger);
        bed.Navigator->Pop();
    }
    EXPECT_TRUE(WaitFor(bed.Phone.Endpoints->GetAllAsync()).isEmpty());
}
