#include "app/framework/DialogService.h"
#include "app/localization/AppStrings.h"
#include "tests/support/BlankPage.h"
#include "app/pages/tools/QuickRdpViewModel.h"
#include "app/pages/tools/QuickSshViewModel.h"
#include "core/async/WaitFor.h"
#include "core/ssh/HostKeyVerificationService.h"
#include "tests/app/files/FilesFakes.h"
#include "tests/app/tools/ToolFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/PeerRequirement.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingRoutes.h"
#include "tests/support/SshdFixture.h"

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::QuickRdpViewModel;
using App::Pages::QuickSshViewModel;
using App::Theme::Tone;
using Core::Async::WaitFor;
using Core::Credentials::IdentityCredential;
using Core::Credentials::SshKeyCredential;
using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointType;

namespace {

QString Str(const char* key, const QVariantList& arguments = {})
{
    return App::Localization::AppStrings::Get(QString::fromLatin1(key), arguments);
}

// Real stores over an in-memory secure store, a dialog service the test
// answers, recorded routes, and a shown navigator to push the page on.
struct QuickBed {
    Tests::Device Phone;
    App::Framework::DialogService Dialogs;
    Tests::RecordingRoutes Routes;
    Tests::FakeHostKeys HostKeys;
    Tests::ToolNavigator Nav{std::make_unique<Tests::BlankPage>()};

    // The reloads that store changes start end before the page goes.
    ~QuickBed() { Tests::Settle(); }

    IdentityCredential AddIdentity(const QString& name, const QString& user = QStringLiteral("admin"))
    {
        const IdentityCredential identity{QUuid::createUuid(), name, user, QStringLiteral("pw")};
        WaitFor(Phone.Credentials->AddIdentityAsync(identity));
        return identity;
    }
    SshKeyCredential AddKey(const QString& name)
    {
        const SshKeyCredential key{QUuid::createUuid(), name, QByteArray(32, 'k'), QByteArray(32, 'p')};
        WaitFor(Phone.Credentials->AddSshKeyAsync(key));
        return key;
    }
    std::unique_ptr<QuickRdpViewModel> Rdp()
    {
        return std::make_unique<QuickRdpViewModel>(*Phone.Credentials, *Phone.Stores.Changes, Routes);
    }
    std::unique_ptr<QuickSshViewModel> Ssh(Core::Ssh::IHostKeyVerificationService* hostKeys = nullptr)
    {
        return std::make_unique<QuickSshViewModel>(hostKeys ? *hostKeys : HostKeys, *Phone.Credentials,
                                                   *Phone.Stores.Changes, Dialogs, Routes);
    }
    // Runs a connect to its end, answering the trust question as told.
    void ConnectAnswering(QuickSshViewModel& page, bool accept, QStringList* asked = nullptr)
    {
        bool done = false;
        auto watched = [](QCoro::Task<> inner, bool& flag) -> QCoro::Task<> {
            co_await std::move(inner);
            flag = true;
        };
        auto running = watched(page.ConnectAsync(), done);
        EXPECT_TRUE(Tests::Eventually([&] {
            if (Dialogs.IsOpen()) {
                if (asked) {
                    asked->append(Dialogs.Message());
                }
                Dialogs.answer(accept);
            }
            return done;
        }));
        WaitFor(std::move(running));
    }
};

// Reloads the credentials and lets the reloads that store changes started
// end too, the last of which is what the page shows.
template<typename Page>
void Reload(Page& page)
{
    if constexpr (std::is_same_v<Page, QuickRdpViewModel>) {
        WaitFor(page.LoadIdentitiesAsync());
    } else {
        WaitFor(page.LoadCredentialsAsync());
    }
    EXPECT_TRUE(Tests::Eventually([&] { return page.PendingWork() == 0; }));
}

} // namespace

// What the RDP page refuses before anything opens, in the order it checks.
TEST(QuickRdpTest, RefusesIncompleteInput)
{
    QuickBed bed;
    const auto identity = bed.AddIdentity(QStringLiteral("Admin"));
    auto* page = bed.Nav.Push(bed.Rdp());
    Reload(*page);
    const struct {
        const char* host;
        int identity;
        const char* text;
    } cases[] = {
        {"", -1, "quick.hostRequired"},
        {"   ", 0, "quick.hostRequired"},
        {"win-01", -1, "quick.identityRequired"},
        {"win-01:0", 0, "quick.badPort"},
        {"win-01:65536", 0, "quick.badPort"},
        {"win-01:", 0, "quick.badPort"},
        {"win-01:abc", 0, "quick.badPort"},
        {"[::1]:0", 0, "quick.badPort"},
        {"win-01\r\nx", 0, "quick.badHost"},
        {"win 01", 0, "quick.badHost"},
        {"[::1", 0, "quick.badHost"},
        {"[win-01]", 0, "quick.badHost"},
        {"fd00::zz", 0, "quick.badHost"},
        {"[::1]x", 0, "quick.badHost"},
    };
    for (const auto& c : cases) {
        page->setHost(QString::fromUtf8(c.host));
        page->setIdentityIndex(c.identity);
        page->connectDesktop();
        EXPECT_EQ(page->StatusText(), Str(c.text)) << c.host;
        EXPECT_EQ(page->StatusTone(), Tone::Danger);
    }
    EXPECT_TRUE(bed.Routes.Taken.isEmpty());
    Q_UNUSED(identity);
}

// A valid connect hands the console a one-off endpoint with the chosen
// identity and size; each connect is a new endpoint, and nothing is stored.
TEST(QuickRdpTest, OpensTheConsoleForAOneOffEndpoint)
{
    QuickBed bed;
    bed.AddIdentity(QStringLiteral("Same"));
    const auto second = bed.AddIdentity(QStringLiteral("Same"), QStringLiteral("second"));
    auto* page = bed.Nav.Push(bed.Rdp());
    Reload(*page);
    EXPECT_EQ(page->IdentityNames(), QStringList({QStringLiteral("Same"), QStringLiteral("Same")}));
    EXPECT_EQ(page->IdentityIndex(), -1);
    EXPECT_FALSE(page->NoIdentitiesVisible());

    page->setHost(QStringLiteral("  win-01:3390 "));
    page->setIdentityIndex(1);
    page->connectDesktop();
    page->setSizeIndex(2);
    page->connectDesktop();

    ASSERT_EQ(bed.Routes.Endpoints.size(), 2);
    const auto& endpoint = bed.Routes.Endpoints.at(0);
    EXPECT_EQ(endpoint.Type, EndpointType::WindowsRdp);
    EXPECT_EQ(endpoint.DisplayName, QStringLiteral("win-01:3390"));
    EXPECT_EQ(endpoint.Url, QStringLiteral("win-01:3390"));
    EXPECT_EQ(endpoint.Auth.Method, AuthMethod::Identity);
    EXPECT_EQ(endpoint.Auth.CredentialId, second.Id);
    EXPECT_FALSE(endpoint.Auth.Username || endpoint.Auth.Password || endpoint.Auth.Token);
    EXPECT_NE(endpoint.Id, bed.Routes.Endpoints.at(1).Id);
    EXPECT_EQ(bed.Routes.RdpRequests.at(0).DesktopSize, std::nullopt);
    EXPECT_EQ(bed.Routes.RdpRequests.at(1).DesktopSize, QSize(3840, 2160));
    EXPECT_TRUE(bed.Routes.RdpRequests.at(0).OneOff);
    EXPECT_FALSE(bed.Routes.RdpRequests.at(0).PortOverride || bed.Routes.RdpRequests.at(0).PreconnectionBlob);
    EXPECT_TRUE(page->StatusText().isEmpty());
    EXPECT_TRUE(WaitFor(bed.Phone.Endpoints->GetAllAsync()).isEmpty());
}

// IPv6 addresses with and without brackets: the endpoint's address reads back
// as the host and port typed, never as a longer address on the default port.
TEST(QuickConnectTest, Ipv6AddressesKeepTheirPort)
{
    QuickBed bed;
    bed.AddIdentity(QStringLiteral("Admin"));
    auto* rdp = bed.Nav.Push(bed.Rdp());
    Reload(*rdp);
    rdp->setIdentityIndex(0);
    const std::pair<const char*, const char*> rdpCases[] = {
        {"[::1]", "[::1]:3389"},         {"::1", "[::1]:3389"},     {"[::1]:3390", "[::1]:3390"},
        {" fd00::5 ", "[fd00::5]:3389"}, {"win-01", "win-01:3389"}, {"10.0.0.5:3390", "10.0.0.5:3390"},
    };
    for (const auto& [typed, url] : rdpCases) {
        bed.Routes.Endpoints.clear();
        rdp->setHost(QString::fromUtf8(typed));
        rdp->connectDesktop();
        ASSERT_EQ(bed.Routes.Endpoints.size(), 1) << typed;
        EXPECT_EQ(bed.Routes.Endpoints.at(0).Url, QString::fromUtf8(url)) << typed;
    }

    auto* ssh = bed.Nav.Push(bed.Ssh());
    Reload(*ssh);
    ssh->setAuthMethod(QuickSshViewModel::IdentityMethod);
    ssh->setIdentityIndex(0);
    bed.HostKeys.Result = Tests::ProbeSaw(QStringLiteral("KEY-A"));
    const struct {
        const char* Host;
        const char* Port;
        const char* Url;
    } sshCases[] = {
        {"::1", "2222", "[::1]:2222"},
        {"[::1]", "", "[::1]:22"},
        {"fd00::5", "", "[fd00::5]:22"},
        {"nas.lab", "2222", "nas.lab:2222"},
    };
    for (const auto& c : sshCases) {
        bed.Routes.Endpoints.clear();
        ssh->setHost(QString::fromUtf8(c.Host));
        ssh->setPort(QString::fromUtf8(c.Port));
        bed.ConnectAnswering(*ssh, true);
        ASSERT_EQ(bed.Routes.Endpoints.size(), 1) << c.Host;
        EXPECT_EQ(bed.Routes.Endpoints.at(0).Url, QString::fromUtf8(c.Url)) << c.Host;
    }
    // A port belongs in the port field; a host line with anything after it
    // reaches no host.
    for (const char* host : {"nas.lab:2222", "nas.lab\nx", "[::1]:2222"}) {
        ssh->setHost(QString::fromUtf8(host));
        ssh->setPort(QString());
        WaitFor(ssh->ConnectAsync());
        EXPECT_EQ(ssh->StatusText(), Str("quick.badHost")) << host;
    }
}

// The choice follows the identity, not its position: deleting an identity
// before it keeps it chosen, deleting the chosen one chooses none (never the
// next one, whose password would go to the typed host), and an identity
// added through the quick form is chosen when it appears.
TEST(QuickRdpTest, KeepsTheChosenIdentityByIdAcrossReloads)
{
    QuickBed bed;
    const auto first = bed.AddIdentity(QStringLiteral("First"));
    const auto second = bed.AddIdentity(QStringLiteral("Second"));
    const auto third = bed.AddIdentity(QStringLiteral("Third"));
    auto* page = bed.Nav.Push(bed.Rdp());
    EXPECT_FALSE(page->NoIdentitiesVisible());
    Reload(*page);
    page->setIdentityIndex(1);

    WaitFor(bed.Phone.Credentials->DeleteIdentityAsync(first.Id));
    Reload(*page);
    EXPECT_EQ(page->IdentityIndex(), 0);
    EXPECT_EQ(page->IdentityNames().value(0), second.Name);

    WaitFor(bed.Phone.Credentials->DeleteIdentityAsync(second.Id));
    Reload(*page);
    EXPECT_EQ(page->IdentityIndex(), -1);
    page->setHost(QStringLiteral("win-01"));
    page->connectDesktop();
    EXPECT_EQ(page->StatusText(), Str("quick.identityRequired"));

    page->addIdentity();
    EXPECT_EQ(bed.Routes.Taken.value(0), QStringLiteral("quickIdentity"));
    Reload(*page);
    EXPECT_EQ(page->IdentityIndex(), -1);
    const auto added = bed.AddIdentity(QStringLiteral("Added"));
    Reload(*page);
    EXPECT_EQ(page->IdentityNames(), QStringList({third.Name, added.Name}));
    EXPECT_EQ(page->IdentityIndex(), 1);

    WaitFor(bed.Phone.Credentials->DeleteIdentityAsync(third.Id));
    WaitFor(bed.Phone.Credentials->DeleteIdentityAsync(added.Id));
    Reload(*page);
    EXPECT_TRUE(page->NoIdentitiesVisible());
}

// Closed while the identities load.
TEST(QuickRdpTest, ClosedWhileLoading)
{
    QuickBed bed;
    bed.AddIdentity(QStringLiteral("Admin"));
    auto* page = bed.Nav.Push(bed.Rdp());
    EXPECT_TRUE(Tests::ClosePageMidway(*bed.Nav.Navigator, page, {}));
}

// What the SSH page refuses before it reads any host key.
TEST(QuickSshTest, RefusesIncompleteInput)
{
    QuickBed bed;
    bed.AddKey(QStringLiteral("laptop"));
    bed.AddIdentity(QStringLiteral("Admin"));
    auto* page = bed.Nav.Push(bed.Ssh());
    Reload(*page);
    EXPECT_FALSE(page->NoCredentialsVisible());
    const struct {
        const char* host;
        const char* port;
        int method;
        int credential;
        const char* user;
        const char* text;
    } cases[] = {
        {"  ", "", QuickSshViewModel::SshKeyMethod, 0, "root", "quick.hostRequired"},
        {"h", "0", QuickSshViewModel::SshKeyMethod, 0, "root", "quick.badPort"},
        {"h", "65536", QuickSshViewModel::SshKeyMethod, 0, "root", "quick.badPort"},
        {"h", "ssh", QuickSshViewModel::SshKeyMethod, 0, "root", "quick.badPort"},
        {"h", "-22", QuickSshViewModel::SshKeyMethod, 0, "root", "quick.badPort"},
        {"h", "", QuickSshViewModel::SshKeyMethod, -1, "root", "quick.credentialRequired"},
        {"h", "", QuickSshViewModel::SshKeyMethod, 0, "  ", "quick.credentialRequired"},
        {"h", "", QuickSshViewModel::IdentityMethod, -1, "root", "quick.credentialRequired"},
        {"h", "", QuickSshViewModel::SshKeyMethod, 0, "ro\not", "input.controlCharacter.userName"},
        {"h", "", QuickSshViewModel::SshKeyMethod, 0, "root\r\nx", "input.controlCharacter.userName"},
    };
    for (const auto& c : cases) {
        page->setHost(QString::fromUtf8(c.host));
        page->setPort(QString::fromUtf8(c.port));
        page->setAuthMethod(c.method);
        page->setIdentityIndex(c.credential);
        page->setSshKeyIndex(c.credential);
        page->setUsername(QString::fromUtf8(c.user));
        WaitFor(page->ConnectAsync());
        EXPECT_EQ(page->StatusText(), Str(c.text)) << c.host << c.port << c.credential;
        EXPECT_EQ(page->StatusTone(), Tone::Danger);
    }
    EXPECT_EQ(bed.HostKeys.Probes, 0);
    EXPECT_FALSE(page->Connecting());
}

// A failed probe, a declined key and an accepted one: only the accepted key
// opens a terminal, pinned to that key for the terminal alone; the host-key
// store is never written. Each attempt asks again and makes a new endpoint.
TEST(QuickSshTest, OpensATerminalOnlyForAConfirmedKey)
{
    QuickBed bed;
    const auto key = bed.AddKey(QStringLiteral("laptop"));
    const auto identity = bed.AddIdentity(QStringLiteral("Admin"));
    auto* page = bed.Nav.Push(bed.Ssh());
    Reload(*page);
    page->setHost(QStringLiteral(" nas.lab "));
    page->setSshKeyIndex(0);
    page->setUsername(QStringLiteral(" root "));

    bed.HostKeys.Result = Tests::ProbeUnreached(Core::FailureKind::Failed, QStringLiteral("refused"));
    WaitFor(page->ConnectAsync());
    EXPECT_EQ(page->StatusText(),
              Str("failure.sentence",
                  {Str("quick.probeAction"), QStringLiteral("Something went wrong with nas.lab. Details: refused")}));
    EXPECT_FALSE(page->Connecting());

    bed.HostKeys.Result = Tests::ProbeSaw(QStringLiteral("KEY-A"));
    QStringList asked;
    bed.ConnectAnswering(*page, false, &asked);
    EXPECT_EQ(page->StatusText(), Str("failure.declined"));
    EXPECT_TRUE(bed.Routes.Taken.isEmpty());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.at(0).contains(QStringLiteral("KEY-A")));

    bed.ConnectAnswering(*page, true);
    page->setAuthMethod(QuickSshViewModel::IdentityMethod);
    page->setIdentityIndex(0);
    page->setPort(QStringLiteral("2222"));
    bed.ConnectAnswering(*page, true, &asked);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(page->StatusText().isEmpty());
    EXPECT_FALSE(page->Connecting());

    ASSERT_EQ(bed.Routes.Endpoints.size(), 2);
    const auto& byKey = bed.Routes.Endpoints.at(0);
    EXPECT_EQ(byKey.Type, EndpointType::Ssh);
    EXPECT_EQ(byKey.DisplayName, QStringLiteral("nas.lab"));
    EXPECT_EQ(byKey.Url, QStringLiteral("nas.lab:22"));
    EXPECT_EQ(byKey.Auth.Method, AuthMethod::SshKey);
    EXPECT_EQ(byKey.Auth.CredentialId, key.Id);
    EXPECT_EQ(byKey.Auth.Username, QStringLiteral("root"));
    const auto& byIdentity = bed.Routes.Endpoints.at(1);
    EXPECT_EQ(byIdentity.Url, QStringLiteral("nas.lab:2222"));
    EXPECT_EQ(byIdentity.Auth.Method, AuthMethod::Identity);
    EXPECT_EQ(byIdentity.Auth.CredentialId, identity.Id);
    EXPECT_EQ(byIdentity.Auth.Username, std::nullopt);
    EXPECT_NE(byKey.Id, byIdentity.Id);
    EXPECT_EQ(bed.Routes.HostKeyPins, QStringList({QStringLiteral("KEY-A"), QStringLiteral("KEY-A")}));
    for (const auto& endpoint : bed.Routes.Endpoints) {
        EXPECT_EQ(WaitFor(bed.Phone.HostKeys->GetFingerprintAsync(endpoint.Id)), std::nullopt);
    }
    EXPECT_TRUE(WaitFor(bed.Phone.Endpoints->GetAllAsync()).isEmpty());
}

// Closed while the host key is read, and while the trust question is open:
// nothing opens and nothing touches the page afterwards.
TEST(QuickSshTest, ClosedMidway)
{
    for (const bool atQuestion : {false, true}) {
        SCOPED_TRACE(atQuestion);
        QuickBed bed;
        bed.AddIdentity(QStringLiteral("Admin"));
        auto* page = bed.Nav.Push(bed.Ssh());
        ASSERT_TRUE(Tests::Eventually([&] { return !page->IdentityNames().isEmpty(); }));
        page->setHost(QStringLiteral("nas.lab"));
        page->setAuthMethod(QuickSshViewModel::IdentityMethod);
        page->setIdentityIndex(0);
        bed.HostKeys.Held.Closed = !atQuestion;
        page->connectTerminal();
        if (atQuestion) {
            ASSERT_TRUE(Tests::Eventually([&] { return bed.Dialogs.IsOpen(); }));
        } else {
            ASSERT_EQ(bed.HostKeys.Held.Waiting(), 1);
        }
        EXPECT_TRUE(page->Connecting());
        EXPECT_TRUE(Tests::ClosePageMidway(*bed.Nav.Navigator, page, [&] {
            if (!atQuestion) {
                bed.HostKeys.Held.ReleaseOne();
            }
        }));
        EXPECT_TRUE(bed.Routes.Taken.isEmpty());
    }
}

// Against the loopback sshd: the fingerprint asked about is ssh-keygen's, and
// the terminal is pinned to it.
TEST(QuickSshTest, ReadsTheRealHostKey)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_NE(sshd, nullptr);
    QuickBed bed;
    bed.AddIdentity(QStringLiteral("Test"), QString::fromLatin1(Tests::SshdFixture::User));
    Core::Ssh::HostKeyVerificationService probe;
    auto* page = bed.Nav.Push(bed.Ssh(&probe));
    Reload(*page);
    page->setHost(QStringLiteral("127.0.0.1"));
    page->setPort(QString::number(sshd->Port()));
    page->setAuthMethod(QuickSshViewModel::IdentityMethod);
    page->setIdentityIndex(0);
    QStringList asked;
    bed.ConnectAnswering(*page, true, &asked);
    ASSERT_EQ(bed.Routes.HostKeyPins.size(), 1) << page->StatusText().toStdString();
    EXPECT_EQ(bed.Routes.HostKeyPins.at(0), sshd->HostKeyFingerprint());
    EXPECT_TRUE(asked.value(0).contains(sshd->HostKeyFingerprint()));
}
