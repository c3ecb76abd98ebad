// The endpoint editor's connection tests against real peers on loopback: an
// OpenSSH server started by the test, and the in-process Proxmox stand-in.
#include "app/localization/AppStrings.h"
#include "app/pages/editors/CredentialEditorViewModel.h"
#include "app/pages/editors/EndpointEditorViewModel.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "core/async/WaitFor.h"
#include "core/ssh/SshKeyGenerator.h"
#include "core/tls/CertificateFingerprint.h"
#include "tests/app/pages/EditorFakes.h"
#include "core/tls/RdpTrustKey.h"
#include "tests/support/FakeProxmoxServer.h"
#include "tests/support/FreeRdpShadowServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SshdFixture.h"
#include "tests/support/TestPki.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QThread>

#include <gtest/gtest.h>
#include "tests/support/PollFailure.h"

using namespace Tollgard;
using App::Pages::Editors::CredentialEditorViewModel;
using App::Pages::Editors::EndpointEditorViewModel;
using App::Pages::Editors::PinnedNodeCheck;
using App::Pages::Editors::Tone;
using Core::Async::WaitFor;
using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointType;
using Probe = EndpointEditorViewModel::Test;
using Tests::EditorBed;
using Tests::Str;
using Tests::FakeProxmoxServer;
using Tests::SshdFixture;

namespace {

const QString User = QString::fromLatin1(SshdFixture::User);

QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(TOLLGARD_FIXTURES_DIR "/proxmox/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The first node the recorded node list names.
QByteArray NodeName()
{
    const QByteArray list = Fixture("pve-nodes.json");
    const int at = list.indexOf("\"node\"");
    const int open = list.indexOf('"', list.indexOf(':', at) + 1);
    return list.mid(open + 1, list.indexOf('"', open + 1) - open - 1);
}

// An editor whose SSH probes are the application's own, beside a real sshd.
class EndpointEditorSshdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_SSHD();
        sshd = SshdFixture::Start();
        ASSERT_TRUE(sshd);
        bed.HostKeyService = &probes;
    }

    std::unique_ptr<SshdFixture> sshd;
    EditorBed bed;
    Core::Ssh::HostKeyVerificationService probes;
};

} // namespace

// The prompt shows what ssh-keygen prints for the server's key; a key made by
// the application authenticates once its OpenSSH line is in authorized_keys;
// a wrong password is a failed test that blocks the save.
TEST_F(EndpointEditorSshdTest, SshTestsAgainstARealServer)
{
    const Core::Credentials::IdentityCredential wrong{QUuid::createUuid(), QStringLiteral("wrong"), User,
                                                      QStringLiteral("not-the-password")};
    WaitFor(bed.Phone.Credentials->AddIdentityAsync(wrong));
    // The key is made by the SSH-key editor; its line goes into authorized_keys.
    CredentialEditorViewModel generator(bed.Credentials(), App::Pages::Editors::CredentialKind::SshKey);
    generator.SetName(QStringLiteral("app key"));
    sshd->AddAuthorizedKey(generator.PublicKeyLine());
    WaitFor(generator.SaveAsync());

    auto& page = bed.Open();
    page.selectType(static_cast<int>(EndpointType::Ssh));
    page.SetName(QStringLiteral("lab"));
    page.SetUrl(sshd->Address());
    page.SetSshUsername(User);
    ASSERT_EQ(page.SshKeyItems().first(), QStringLiteral("app key"));

    auto keyTest = page.TestSshKeyAsync();
    EXPECT_TRUE(bed.Answer(true).contains(sshd->HostKeyFingerprint()));
    WaitFor(std::move(keyTest));
    EXPECT_EQ(page.StatusToneOf(Probe::SshKey), Tone::Success) << page.TestStatus(Probe::SshKey).toStdString();
    EXPECT_FALSE(page.Ssh()->ProbeFailed());

    page.selectAuthMethod(1); // Identity
    ASSERT_EQ(page.SelectedAuthMethod(), AuthMethod::Identity);
    WaitFor(page.TestIdentitySshAsync()); // same peer, same key: no prompt
    EXPECT_FALSE(bed.Dialogs.IsOpen());
    EXPECT_EQ(page.TestStatus(Probe::IdentitySsh),
              App::Localization::Text(
                  "failure.sentence",
                  {Str("editor.test.sshAction"), App::Localization::Text("failure.loginRefused.host", {"127.0.0.1"})}));
    EXPECT_EQ(page.StatusToneOf(Probe::IdentitySsh), Tone::Danger);
    EXPECT_TRUE(page.Ssh()->ProbeFailed());
    WaitFor(page.SaveAsync());
    EXPECT_EQ(page.StatusText(), Str("editor.save.lastTestFailed"));
    EXPECT_TRUE(WaitFor(bed.Phone.Endpoints->GetAllAsync()).isEmpty());
}

// The server changes its host key after the user confirmed the old one and
// before the credential probe: the password never reaches it, and the change
// is asked about (the confirmed key first). Declined, the test fails as
// declined and nothing is confirmed.
TEST_F(EndpointEditorSshdTest, NoPasswordReachesAServerThatChangedItsKeyAfterTheConfirmation)
{
    const Core::Credentials::IdentityCredential identity{QUuid::createUuid(), QStringLiteral("ops"), User,
                                                         QString::fromLatin1(SshdFixture::Password)};
    WaitFor(bed.Phone.Credentials->AddIdentityAsync(identity));
    auto& page = bed.Open();
    page.selectType(static_cast<int>(EndpointType::Ssh));
    page.selectAuthMethod(1);
    page.SetName(QStringLiteral("lab"));
    page.SetUrl(sshd->Address());

    auto test = page.TestIdentitySshAsync();
    ASSERT_TRUE(Tests::Eventually([&] { return bed.Dialogs.IsOpen(); }));
    const QString confirmed = sshd->HostKeyFingerprint();
    EXPECT_TRUE(bed.Dialogs.Message().contains(confirmed));
    // While the user reads the prompt, the server is replaced.
    sshd->RestartWithNewHostKey();
    const qsizetype logBefore = sshd->Log().size();
    bed.Dialogs.answer(true);
    const QString change = bed.Answer(false);
    WaitFor(std::move(test));

    const QString replaced = sshd->HostKeyFingerprint();
    ASSERT_NE(replaced, confirmed);
    EXPECT_GE(change.indexOf(confirmed), 0) << change.toStdString();
    EXPECT_GT(change.indexOf(replaced), change.indexOf(confirmed)) << change.toStdString();
    EXPECT_EQ(page.TestStatus(Probe::IdentitySsh), Str("failure.declined"));
    EXPECT_EQ(page.StatusToneOf(Probe::IdentitySsh), Tone::Warning);
    EXPECT_FALSE(page.Ssh()->Trusted());
    QElapsedTimer waited;
    waited.start();
    while (!sshd->Log().mid(logBefore).contains(QStringLiteral("[preauth]")) && waited.elapsed() < 5000) {
        QThread::msleep(50);
    }
    const QString log = sshd->Log().mid(logBefore);
    EXPECT_TRUE(log.contains(QStringLiteral("[preauth]"))) << log.toStdString();
    EXPECT_FALSE(log.contains(User)) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("password"))) << log.toStdString();
    WaitFor(page.SaveAsync());
    EXPECT_EQ(page.StatusText(), Str("editor.save.notTested"));
}

// The API check is held to the certificate the user confirmed: a server that
// presents another one by then never sees the API token or the password.
TEST(EndpointEditorPeerTest, ApiCheckNeverSendsTheCredentialToAnotherCertificate)
{
    Tests::TestPki pki;
    const auto confirmedIdentity = pki.SelfSigned({QStringLiteral("pve-a")});
    const auto otherIdentity = pki.SelfSigned({QStringLiteral("pve-b")});
    const QString token = QStringLiteral("root@pam!monitor=9f2c-secret");

    struct Case {
        AuthMethod method;
        bool replaced;
    };
    for (const auto [method, replaced] : {Case{AuthMethod::ApiKey, false}, Case{AuthMethod::ApiKey, true},
                                          Case{AuthMethod::Identity, false}, Case{AuthMethod::Identity, true}}) {
        FakeProxmoxServer server(FakeProxmoxServer::Kind::Pve, confirmedIdentity);
        server.AddUser(QStringLiteral("root@pam"), QStringLiteral("s3cret"));
        server.AddApiToken(token);
        server.SetRoute("GET", "/api2/json/nodes", FakeProxmoxServer::Reply{200, Fixture("pve-nodes.json")});
        server.SetRoute("GET", "/api2/json/nodes/" + NodeName() + "/status",
                        FakeProxmoxServer::Reply{200, Fixture("pve-node-status.json")});
        EditorBed bed;
        Core::Tls::CertificateProbeService certificates;
        PinnedNodeCheck check(*bed.Phone.Credentials);
        bed.CertificateService = &certificates;
        bed.ApiCheckService = &check;
        WaitFor(bed.Phone.Credentials->AddApiKeyAsync({QUuid::createUuid(), QStringLiteral("monitor"), token}));
        WaitFor(bed.Phone.Credentials->AddIdentityAsync(
            {QUuid::createUuid(), QStringLiteral("root"), QStringLiteral("root@pam"), QStringLiteral("s3cret")}));
        auto& page = bed.Open();
        page.selectAuthMethod(method == AuthMethod::ApiKey ? 0 : 1);
        page.SetName(QStringLiteral("pve"));
        page.SetUrl(server.BaseUrl());

        auto test = page.TestCertificateAsync();
        ASSERT_TRUE(Tests::Eventually([&] { return bed.Dialogs.IsOpen(); }));
        EXPECT_TRUE(
            bed.Dialogs.Message().contains(Core::Tls::CertificateFingerprint::Compute(confirmedIdentity.Certificate)));
        if (replaced) {
            server.ReplaceIdentity(otherIdentity);
        }
        bed.Dialogs.answer(true);
        if (!replaced) {
            // The same server as confirmed: the check logs in and passes.
            WaitFor(std::move(test));
            EXPECT_EQ(page.StatusToneOf(Probe::Cert), Tone::Success) << page.TestStatus(Probe::Cert).toStdString();
            continue;
        }

        // The check met another certificate: it is probed again, with no
        // credential, and asked about (the confirmed one first); declined.
        const QString change = bed.Answer(false);
        WaitFor(std::move(test));
        const QString other = Core::Tls::CertificateFingerprint::Compute(otherIdentity.Certificate);
        EXPECT_GT(change.indexOf(other),
                  change.indexOf(Core::Tls::CertificateFingerprint::Compute(confirmedIdentity.Certificate)))
            << change.toStdString();
        EXPECT_EQ(page.TestStatus(Probe::Cert), Str("failure.declined"));
        EXPECT_EQ(page.StatusToneOf(Probe::Cert), Tone::Warning);
        for (const auto& request : server.Requests()) {
            EXPECT_FALSE(request.Header("authorization").contains("9f2c-secret"));
            EXPECT_FALSE(request.Body.contains("s3cret"));
        }
    }
}

// After an identity's password is changed in its editor, the next poll of a
// Proxmox endpoint that logs in with it logs in afresh with the new password
// instead of riding on the ticket the old one got.
TEST(EndpointEditorPeerTest, EditedIdentityMakesTheNextPollLogInAgain)
{
    Tests::TestPki pki;
    const auto identity = pki.SelfSigned({QStringLiteral("pve")});
    FakeProxmoxServer server(FakeProxmoxServer::Kind::Pve, identity);
    server.AddUser(QStringLiteral("root@pam"), QStringLiteral("old-pw"));
    server.SetRoute("GET", "/api2/json/nodes", FakeProxmoxServer::Reply{200, Fixture("pve-nodes.json")});
    server.SetRoute("GET", "/api2/json/nodes/" + NodeName() + "/status",
                    FakeProxmoxServer::Reply{200, Fixture("pve-node-status.json")});
    EditorBed bed;
    auto& trust = *bed.Phone.Stores.CertificateTrust;
    auto& credentials = *bed.Phone.Credentials;
    auto tickets = std::make_shared<Core::Proxmox::ProxmoxTicketAuthService>(trust, credentials);
    Core::Proxmox::ProxmoxVeService pve(trust, credentials, {}, tickets);

    const Core::Credentials::IdentityCredential root{QUuid::createUuid(), QStringLiteral("root"),
                                                     QStringLiteral("root@pam"), QStringLiteral("old-pw")};
    WaitFor(credentials.AddIdentityAsync(root));
    auto endpoint =
        Core::Endpoints::EndpointConfig::Create(EndpointType::ProxmoxVe, QStringLiteral("pve"), server.BaseUrl(), {});
    endpoint.Auth.Method = AuthMethod::Identity;
    endpoint.Auth.CredentialId = root.Id;
    WaitFor(bed.Phone.Endpoints->AddAsync(endpoint));
    WaitFor(trust.SaveFingerprintAsync(endpoint.Id, Core::Tls::CertificateFingerprint::Compute(identity.Certificate)));

    for (int poll = 0; poll < 2; ++poll) {
        EXPECT_EQ(WaitFor(pve.GetNodeStatusAsync(endpoint, Core::Async::CancellationToken::None())).State,
                  Core::Monitoring::ConnectivityState::Reachable);
    }
    EXPECT_EQ(server.LoginCount(), 1) << "the ticket is reused between polls";

    server.AddUser(QStringLiteral("root@pam"), QStringLiteral("new-pw"));
    CredentialEditorViewModel editor(bed.Credentials(tickets.get()), App::Pages::Editors::CredentialKind::Identity,
                                     App::Pages::Editors::SavedCredential{root});
    editor.SetSecret(QStringLiteral("new-pw"));
    WaitFor(editor.SaveAsync());
    const auto next = WaitFor(pve.GetNodeStatusAsync(endpoint, Core::Async::CancellationToken::None()));
    EXPECT_EQ(next.State, Core::Monitoring::ConnectivityState::Reachable)
        << Tollgard::Tests::PollMessage(next).toStdString();
    ASSERT_EQ(server.LoginCount(), 2);
    EXPECT_TRUE(server.RequestsTo("/api2/json/access/ticket").last().Body.contains("new-pw"));
}

// The RDP test against a real RDP server: the prompt names the certificate it
// presents, and the save pins it where the RDP console looks for it.
TEST(EndpointEditorPeerTest, RdpTestConfirmsTheServersCertificate)
{
    TOLLGARD_REQUIRE_FREERDP();
    auto rdp = Tests::FreeRdpShadowServer::Start({});
    ASSERT_TRUE(rdp);
    const auto certificates = QSslCertificate::fromPath(rdp->CertificatePath());
    ASSERT_FALSE(certificates.isEmpty());
    const QString expected = Core::Tls::CertificateFingerprint::Compute(certificates.first());
    EditorBed bed;
    Core::Rdp::RdpCertificateProbeService probe(std::make_shared<Core::Rdp::DefaultRdpConnectionFactory>(),
                                                [](const QString&) {});
    bed.RdpService = &probe;
    WaitFor(bed.Phone.Credentials->AddIdentityAsync({QUuid::createUuid(), QStringLiteral("desk"),
                                                     QString::fromLatin1(Tests::FreeRdpShadowServer::User),
                                                     QString::fromLatin1(Tests::FreeRdpShadowServer::Password)}));
    auto& page = bed.Open();
    page.selectType(static_cast<int>(EndpointType::WindowsRdp));
    page.SetName(QStringLiteral("desk"));
    page.SetUrl(QStringLiteral("127.0.0.1:%1").arg(rdp->Port()));
    auto test = page.TestRdpAsync();
    EXPECT_TRUE(bed.Answer(true).contains(expected));
    WaitFor(std::move(test));
    // The server's own log tells a server that hung up early from a probe gone wrong.
    EXPECT_EQ(page.StatusToneOf(Probe::Rdp), Tone::Success)
        << page.TestStatus(Probe::Rdp).toStdString() << "\nthe server said: " << rdp->Output().toStdString();
    const QUuid id = page.EndpointId();
    WaitFor(page.SaveAsync());
    EXPECT_EQ(page.StatusText(), QString());
    EXPECT_EQ(WaitFor(bed.Phone.Stores.CertificateTrust->GetFingerprintAsync(Core::Tls::RdpTrustKey(id))), expected);
}
