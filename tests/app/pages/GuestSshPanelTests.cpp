#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/guestssh/GuestSshPanelViewModel.h"
#include "tests/support/BlankPage.h"
#include "core/async/WaitFor.h"
#include "core/common/Errors.h"
#include "core/docker/DockerSshService.h"
#include "core/ssh/HostKeyVerificationService.h"
#include "core/ssh/SshKeyGenerator.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SshProbeResults.h"
#include "tests/support/RecordingRoutes.h"
#include "tests/support/WorkloadTestBed.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::GuestSshPanelServices;
using App::Pages::GuestSshPanelViewModel;
using App::Pages::GuestSshTarget;
using App::Theme::Tone;
using Core::Credentials::IdentityCredential;
using Core::Credentials::SshKeyCredential;
using Core::Docker::DockerContainerState;
using Core::Docker::DockerContainerSummary;
using Core::Docker::GuestDockerConfig;
using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointConfig;
using Core::Monitoring::ConnectivityState;
using Core::Monitoring::EndpointPollResult;
using Core::Ssh::SshHostProbeResult;
using Tests::Eventually;
using Tests::Gate;

namespace {

QString Str(const char* key, const QVariantList& arguments = {}) { return App::Localization::Text(key, arguments); }

// The page that owns the panel, as the guest pages do.
class HostPage final : public App::Framework::PageViewModel {
public:
    HostPage(GuestSshPanelServices services, std::unique_ptr<GuestSshTarget> target)
    {
        Panel = new GuestSshPanelViewModel(*this, PageLifetime(), std::move(services), std::move(target), this);
    }
    QUrl PageUrl() const override { return {}; }

    GuestSshPanelViewModel* Panel = nullptr;
};

// A guest Docker store that writes a line to a shared journal per write,
// holds callers at gates and fails writes when told.
class FakeGuestStore final : public Core::Docker::IGuestDockerConfigStore {
public:
    QList<GuestDockerConfig> Records;
    Gate Reads;
    Gate Writes;
    Gate Deletes;
    bool FailWrites = false;
    int ReadCount = 0;
    QStringList* Journal = nullptr;

    QCoro::Task<std::optional<GuestDockerConfig>> GetAsync(QUuid host, std::int32_t vmId) override
    {
        ++ReadCount;
        co_await Reads.PassAsync(Core::Async::CancellationToken::None());
        std::optional<GuestDockerConfig> found;
        for (const auto& record : Records) {
            if (record.HostEndpointId == host && record.VmId == vmId) {
                found = record;
                break;
            }
        }
        co_return found;
    }
    QCoro::Task<QList<GuestDockerConfig>> GetAllAsync() override
    {
        auto copy = Records;
        co_return copy;
    }
    QCoro::Task<> SaveAsync(GuestDockerConfig record) override
    {
        co_await Writes.PassAsync(Core::Async::CancellationToken::None());
        if (FailWrites) {
            throw Core::InvalidOperationError(Core::FailureKind::Failed, QStringLiteral("the store refused"));
        }
        if (Journal) {
            Journal->append(QStringLiteral("config"));
        }
        for (auto& existing : Records) {
            if (existing.HostEndpointId == record.HostEndpointId && existing.VmId == record.VmId) {
                existing = record;
                co_return;
            }
        }
        Records.append(record);
    }
    QCoro::Task<> DeleteAsync(QUuid host, std::int32_t vmId) override
    {
        co_await Deletes.PassAsync(Core::Async::CancellationToken::None());
        Records.removeIf([&](const GuestDockerConfig& r) { return r.HostEndpointId == host && r.VmId == vmId; });
    }
};

class FakeHyperVStore final : public Core::HyperV::IHyperVGuestSshConfigStore {
public:
    QList<Core::HyperV::HyperVGuestSshConfig> Records;

    QCoro::Task<std::optional<Core::HyperV::HyperVGuestSshConfig>> GetAsync(QUuid host, QString name) override
    {
        std::optional<Core::HyperV::HyperVGuestSshConfig> found;
        for (const auto& record : Records) {
            if (record.HyperVEndpointId == host && record.VmName == name) {
                found = record;
            }
        }
        co_return found;
    }
    QCoro::Task<QList<Core::HyperV::HyperVGuestSshConfig>> GetAllAsync() override
    {
        auto copy = Records;
        co_return copy;
    }
    QCoro::Task<> SaveAsync(Core::HyperV::HyperVGuestSshConfig record) override
    {
        Records.removeIf(
            [&](const auto& r) { return r.HyperVEndpointId == record.HyperVEndpointId && r.VmName == record.VmName; });
        Records.append(record);
        co_return;
    }
    QCoro::Task<> DeleteAsync(QUuid host, QString name) override
    {
        Records.removeIf([&](const auto& r) { return r.HyperVEndpointId == host && r.VmName == name; });
        co_return;
    }
};

class GatedHostKeys final : public Core::Ssh::IHostKeyStore {
public:
    QMap<QUuid, QString> Pins;
    Gate Reads;
    Gate Writes;
    bool FailWrites = false;
    int WriteCount = 0;
    QStringList* Journal = nullptr;

    QCoro::Task<std::optional<QString>> GetFingerprintAsync(QUuid id) override
    {
        co_await Reads.PassAsync(Core::Async::CancellationToken::None());
        std::optional<QString> pin;
        if (Pins.contains(id)) {
            pin = Pins.value(id);
        }
        co_return pin;
    }
    QCoro::Task<> SaveFingerprintAsync(QUuid id, QString fingerprint) override
    {
        co_await Writes.PassAsync(Core::Async::CancellationToken::None());
        ++WriteCount;
        if (FailWrites) {
            throw Core::InvalidOperationError(Core::FailureKind::Failed, QStringLiteral("the keychain is locked"));
        }
        if (Journal) {
            Journal->append(QStringLiteral("pin ") + fingerprint);
        }
        Pins.insert(id, fingerprint);
    }
};

class FakeCredentials final : public Core::Credentials::ICredentialStore {
public:
    QList<IdentityCredential> Identities;
    QList<SshKeyCredential> Keys;
    Gate Reads;
    int ReadCount = 0;

    QCoro::Task<QList<IdentityCredential>> GetIdentitiesAsync() override
    {
        ++ReadCount;
        co_await Reads.PassAsync(Core::Async::CancellationToken::None());
        auto copy = Identities;
        co_return copy;
    }
    QCoro::Task<QList<SshKeyCredential>> GetSshKeysAsync() override
    {
        ++ReadCount;
        co_await Reads.PassAsync(Core::Async::CancellationToken::None());
        auto copy = Keys;
        co_return copy;
    }
    QCoro::Task<> AddIdentityAsync(IdentityCredential) override { co_return; }
    QCoro::Task<> UpdateIdentityAsync(IdentityCredential) override { co_return; }
    QCoro::Task<> DeleteIdentityAsync(QUuid) override { co_return; }
    QCoro::Task<> AddSshKeyAsync(SshKeyCredential) override { co_return; }
    QCoro::Task<> UpdateSshKeyAsync(SshKeyCredential) override { co_return; }
    QCoro::Task<> DeleteSshKeyAsync(QUuid) override { co_return; }
    QCoro::Task<QList<Core::Credentials::ApiKeyCredential>> GetApiKeysAsync() override { co_return {}; }
    QCoro::Task<> AddApiKeyAsync(Core::Credentials::ApiKeyCredential) override { co_return; }
    QCoro::Task<> UpdateApiKeyAsync(Core::Credentials::ApiKeyCredential) override { co_return; }
    QCoro::Task<> DeleteApiKeyAsync(QUuid) override { co_return; }
    QCoro::Task<std::optional<QString>> ReplaceAllAsync(Core::Credentials::CredentialStorePayload) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<> RestoreStoredTextAsync(std::optional<QString>) override { co_return; }
};

// Host-key probes that answer what the test sets and record every call as
// "kind host:port user [expected]".
class FakeProbe final : public Core::Ssh::IHostKeyVerificationService {
public:
    std::optional<QString> Seen = QStringLiteral("KEY-A");
    SshHostProbeResult Login = Tests::ProbeSaw(QStringLiteral("KEY-A"));
    QStringList Calls;
    Gate Keys;
    Gate Logins;

    QCoro::Task<SshHostProbeResult> ProbeFingerprintOnlyAsync(QString host, std::int32_t port, QString user,
                                                              Core::Async::CancellationToken token) override
    {
        Calls.append(QStringLiteral("none %1:%2 %3").arg(host).arg(port).arg(user));
        co_await Keys.PassAsync(token);
        SshHostProbeResult result =
            Seen ? Tests::ProbeSaw(*Seen) : Tests::ProbeUnreached(Core::FailureKind::Failed, QStringLiteral("refused"));
        co_return result;
    }
    QCoro::Task<SshHostProbeResult> ProbeWithPasswordAsync(QString host, std::int32_t port, QString user,
                                                           QString password, std::optional<QString> expected,
                                                           Core::Async::CancellationToken token) override
    {
        Calls.append(QStringLiteral("password %1:%2 %3 %4 %5")
                         .arg(host)
                         .arg(port)
                         .arg(user, password, expected.value_or(QStringLiteral("-"))));
        co_await Logins.PassAsync(token);
        auto result = Login;
        co_return result;
    }
    QCoro::Task<SshHostProbeResult> ProbeWithSshKeyAsync(QString host, std::int32_t port, QString user,
                                                         SshKeyCredential key, std::optional<QString> expected,
                                                         Core::Async::CancellationToken token) override
    {
        Calls.append(QStringLiteral("key %1:%2 %3 %4 %5")
                         .arg(host)
                         .arg(port)
                         .arg(user, key.Name, expected.value_or(QStringLiteral("-"))));
        co_await Logins.PassAsync(token);
        auto result = Login;
        co_return result;
    }
    QCoro::Task<SshHostProbeResult> ProbeCommandAsync(QString, std::int32_t, QString, Core::Ssh::SshProbeCredential,
                                                      QString, QString, Core::Async::CancellationToken) override
    {
        ADD_FAILURE() << "the guest panel runs no command";
        co_return SshHostProbeResult{};
    }
};

using Listing = EndpointPollResult<QList<DockerContainerSummary>>;

class FakeDocker final : public Core::Docker::IDockerSshService {
public:
    Listing Answer = Listing::Success({}, {}, QDateTime::currentDateTimeUtc());
    QList<EndpointConfig> Asked;
    Gate Lists;

    QCoro::Task<Listing> GetContainersAsync(EndpointConfig endpoint, Core::Async::CancellationToken token) override
    {
        Asked.append(endpoint);
        co_await Lists.PassAsync(token);
        auto answer = Answer;
        co_return answer;
    }
    QCoro::Task<EndpointPollResult<QString>> StartContainerAsync(EndpointConfig, QString,
                                                                 Core::Async::CancellationToken) override
    {
        co_return Unused();
    }
    QCoro::Task<EndpointPollResult<QString>> StopContainerAsync(EndpointConfig, QString,
                                                                Core::Async::CancellationToken) override
    {
        co_return Unused();
    }
    QCoro::Task<EndpointPollResult<QString>> RestartContainerAsync(EndpointConfig, QString,
                                                                   Core::Async::CancellationToken) override
    {
        co_return Unused();
    }
    QCoro::Task<EndpointPollResult<QString>> GetContainerLogsAsync(EndpointConfig, QString,
                                                                   Core::Async::CancellationToken) override
    {
        co_return Unused();
    }
    QCoro::Task<EndpointPollResult<QString>> InspectContainerAsync(EndpointConfig, QString,
                                                                   Core::Async::CancellationToken) override
    {
        co_return Unused();
    }

private:
    static EndpointPollResult<QString> Unused()
    {
        return EndpointPollResult<QString>::Failed(
            {}, QDateTime::currentDateTimeUtc(),
            Core::Failure(Core::FailureKind::Unreachable, QStringLiteral("unused")));
    }
};

DockerContainerSummary Container(const QString& name)
{
    DockerContainerSummary summary;
    summary.Id = name + QStringLiteral("-id");
    summary.Name = name;
    summary.State = DockerContainerState::Running;
    return summary;
}

SshKeyCredential Key(const QString& name)
{
    const auto pair = Core::Ssh::SshKeyGenerator::Generate();
    return {QUuid::createUuid(), name, pair.PrivateKeySeed, pair.PublicKeyBytes};
}

QStringList Names(const App::Pages::RowListModel& model)
{
    QStringList names;
    for (const auto& row : model.Rows()) {
        names.append(row.value(QStringLiteral("name")).toString());
    }
    return names;
}

constexpr std::int32_t VmId = 101;

// Confirms every first-use trust question the dialogs show while `confirm`
// says so, as a user who knows the guest would; a change, and any other
// question, stays for the test to answer.
void ConfirmFirstUse(App::Framework::DialogService& dialogs, const bool& confirm)
{
    QObject::connect(&dialogs, &App::Framework::DialogService::changed, &dialogs, [&dialogs, &confirm] {
        if (!confirm || !dialogs.IsOpen() || dialogs.Title() != Str("trust.firstUseTitle")) {
            return;
        }
        QMetaObject::invokeMethod(
            &dialogs,
            [&dialogs] {
                if (dialogs.IsOpen() && dialogs.Title() == Str("trust.firstUseTitle")) {
                    dialogs.answer(true);
                }
            },
            Qt::QueuedConnection);
    });
}

// Lets every queued resumption run (a cancelled gate resumes its caller
// through two queued calls).
void Settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 50) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// A Proxmox guest's panel over fakes, on a page pushed on a shown window.
class GuestSshPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Host.Id = QUuid::createUuid();
        Host.DisplayName = QStringLiteral("pve");
        Credentials.Keys = {Key(QStringLiteral("laptop")), Key(QStringLiteral("ci"))};
        Credentials.Identities = {
            {QUuid::createUuid(), QStringLiteral("root login"), QStringLiteral("root"), QStringLiteral("s3cret")}};
        Store.Journal = &Journal;
        HostKeys.Journal = &Journal;
        ConfirmFirstUse(Dialogs, ConfirmFirstKeys);
        NewNavigator();
    }

    // A shown window's navigator, in place of the one before.
    void NewNavigator()
    {
        std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
        roots.push_back(std::make_unique<Tests::BlankPage>());
        Navigator = std::make_unique<App::Framework::Navigator>(std::move(roots));
        Navigator->SetWindowShown(true);
    }

    GuestSshPanelServices Services(bool docker = true)
    {
        return {Credentials,
                HostKeys,
                Probe,
                Dialogs,
                Routes,
                docker ? &Docker : nullptr,
                [this](App::Pages::GuestCredentialKind kind, std::function<void(App::Pages::GuestCredential)> saved) {
                    OpenedEditors.append(kind);
                    OnSaved = std::move(saved);
                }};
    }

    // Pushes the page (which loads the panel) and waits for the load when asked.
    GuestSshPanelViewModel& Open(bool waitForLoad = true)
    {
        auto page = std::make_unique<HostPage>(Services(), App::Pages::DockerGuestTarget(Store, Host, VmId));
        Page = page.get();
        Navigator->Push(std::move(page));
        if (waitForLoad) {
            EXPECT_TRUE(Eventually([this] { return Page->Panel->IsLoaded(); }));
        }
        return *Page->Panel;
    }

    // A stored SSH-key connection with its pin.
    GuestDockerConfig Stored(const QString& pin = QStringLiteral("KEY-A"))
    {
        GuestDockerConfig config{QUuid::createUuid(),
                                 Host.Id,
                                 VmId,
                                 QStringLiteral("10.0.0.5"),
                                 AuthMethod::SshKey,
                                 Credentials.Keys[1].Id,
                                 QStringLiteral("admin")};
        Store.Records.append(config);
        if (!pin.isEmpty()) {
            HostKeys.Pins.insert(config.Id, pin);
        }
        return config;
    }

    // Fills the form for the second key at an address and runs a test.
    void TestWith(GuestSshPanelViewModel& panel, const QString& address = QStringLiteral("10.0.0.5:2222"))
    {
        panel.SetHost(address);
        panel.SetUsername(QStringLiteral(" admin "));
        panel.pickSshKey(1);
        Core::Async::WaitFor(panel.TestAsync());
    }

    QString AnswerDialog(bool accept)
    {
        EXPECT_TRUE(Eventually([this] { return Dialogs.IsOpen(); }));
        const QString message = Dialogs.Message();
        Dialogs.answer(accept);
        return message;
    }

    bool ConfirmFirstKeys = true;
    EndpointConfig Host;
    FakeCredentials Credentials;
    FakeGuestStore Store;
    GatedHostKeys HostKeys;
    FakeProbe Probe;
    FakeDocker Docker;
    App::Framework::DialogService Dialogs;
    Tests::RecordingRoutes Routes;
    QStringList Journal;
    QList<App::Pages::GuestCredentialKind> OpenedEditors;
    std::function<void(App::Pages::GuestCredential)> OnSaved;
    std::unique_ptr<App::Framework::Navigator> Navigator;
    HostPage* Page = nullptr;
};

TEST_F(GuestSshPanelTest, NoStoredConnectionShowsTheFormWithTheFirstCredentialsChosen)
{
    auto& panel = Open();

    EXPECT_TRUE(panel.SetupShown());
    EXPECT_FALSE(panel.RemoveVisible());
    EXPECT_EQ(panel.MethodIndex(), 0);
    EXPECT_EQ(panel.SshKeyItems(), (QStringList{"laptop", "ci", Str("editor.picker.addNew")}));
    EXPECT_EQ(panel.SshKeyIndex(), 0);
    EXPECT_EQ(panel.PublicKey(),
              Core::Ssh::SshKeyGenerator::ToPublicIdentity(Credentials.Keys[0].PublicKeyBytes).PublicKeyOpenSsh);
    EXPECT_EQ(panel.IdentityIndex(), 0);
    EXPECT_FALSE(panel.ConnectionEndpoint());
    EXPECT_TRUE(Docker.Asked.isEmpty());
}

TEST_F(GuestSshPanelTest, StoredConnectionLoadsTheFormAndListsTheContainersInOrder)
{
    const auto config = Stored();
    Docker.Answer =
        Listing::Success({}, {Container("web"), Container("db"), Container("cache")}, QDateTime::currentDateTimeUtc());
    auto& panel = Open();

    EXPECT_FALSE(panel.SetupShown());
    EXPECT_TRUE(panel.RemoveVisible());
    EXPECT_EQ(panel.Host(), "10.0.0.5");
    EXPECT_EQ(panel.Username(), "admin");
    EXPECT_EQ(panel.SshKeyIndex(), 1);
    ASSERT_TRUE(Eventually([&] { return panel.Containers()->Count() == 3; }));
    EXPECT_EQ(Names(*panel.Containers()), (QStringList{"web", "db", "cache"}));
    EXPECT_TRUE(panel.ContainersStatusText().isEmpty());
    // The guest is reached under the connection's own id, so its pin holds.
    ASSERT_EQ(Docker.Asked.size(), 1);
    EXPECT_EQ(Docker.Asked[0].Id, config.Id);
    EXPECT_EQ(Docker.Asked[0].Url, "10.0.0.5");
    EXPECT_EQ(Docker.Asked[0].Auth.Username, "admin");

    panel.openContainer(1);
    EXPECT_EQ(Routes.Taken, (QStringList{"docker/db-id:Guest 101"}));
    EXPECT_EQ(Routes.Endpoints[0].Id, config.Id);
}

TEST_F(GuestSshPanelTest, ContainerListFailuresEmptyTheListAndSayWhy)
{
    Stored();
    Docker.Answer = Listing::Success({}, {Container("web")}, QDateTime::currentDateTimeUtc());
    auto& panel = Open();
    ASSERT_TRUE(Eventually([&] { return panel.Containers()->Count() == 1; }));

    struct Case {
        Listing Answer;
        QString Text;
        Tone ExpectedTone;
    };
    const auto now = QDateTime::currentDateTimeUtc();
    const Case cases[] = {
        {Listing::Success({}, {}, now), Str("guestSsh.noContainers"), Tone::Neutral},
        {Listing::Failed({}, now,
                         Core::Failure(Core::FailureKind::IdentityChanged, QStringLiteral("host key differs"))),
         Str("failure.sentence", {Str("guestSsh.containersAction"),
                                  Str("failure.withDetail", {Str("failure.identityChanged"), "host key differs"})}),
         Tone::Warning},
        {Listing::Failed({}, now, Core::Failure(Core::FailureKind::Unreachable, QStringLiteral("no route"))),
         Str("failure.sentence",
             {Str("guestSsh.containersAction"), Str("failure.withDetail", {Str("failure.unreachable"), "no route"})}),
         Tone::Danger},
    };
    for (const auto& c : cases) {
        Docker.Answer = c.Answer;
        Core::Async::WaitFor(panel.PollContainersAsync());
        EXPECT_EQ(panel.Containers()->Count(), 0);
        EXPECT_EQ(panel.ContainersStatusText(), c.Text);
        EXPECT_EQ(panel.ContainersStatusTone(), c.ExpectedTone);
    }
}

TEST_F(GuestSshPanelTest, DemonstrationGuestReadsNoStoreAndListsTheCannedGuest)
{
    Host.IsDemo = true;
    auto& panel = Open();

    EXPECT_FALSE(panel.SetupShown());
    EXPECT_EQ(Credentials.ReadCount, 0);
    EXPECT_EQ(Store.ReadCount, 0);
    EXPECT_TRUE(panel.SshKeyItems().isEmpty());
    ASSERT_EQ(Docker.Asked.size(), 1);
    EXPECT_TRUE(Docker.Asked[0].IsDemo);
    EXPECT_EQ(Docker.Asked[0].DisplayName, "Guest 101");
    Core::Async::WaitFor(panel.SaveAsync());
    EXPECT_TRUE(Store.Records.isEmpty());
}

TEST_F(GuestSshPanelTest, TestChecksTheFormBeforeAnyProbe)
{
    auto& panel = Open();
    struct Case {
        QString Host;
        QString User;
        int Method;
        bool NoCredentials;
        QString Expected;
    };
    // A mistyped address is told in the panel's own line, which no poll of
    // the page overwrites, rather than thrown to the page's status line.
    const Case cases[] = {
        {"  ", "admin", 0, false, Str("guestSsh.addressRequired")},
        {"10.0.0.5:70000", "admin", 0, false, "The port in \"10.0.0.5:70000\" is not between 1 and 65535."},
        {"[fd00::5", "admin", 0, false, "The address \"[fd00::5\" has no closing bracket."},
        {"10.0.0.5", " ", 0, true, Str("guestSsh.userRequired")},
        {"10.0.0.5", "admin", 0, true, Str("guestSsh.sshKeyNotFound")},
        {"10.0.0.5", "", 1, true, Str("guestSsh.identityNotFound")},
    };
    for (const auto& c : cases) {
        Credentials.Keys.clear();
        Credentials.Identities.clear();
        if (c.NoCredentials) {
            // Loading again with nothing stored leaves nothing chosen.
            Store.Records.clear();
        }
        auto fresh = std::make_unique<HostPage>(Services(), App::Pages::DockerGuestTarget(Store, Host, VmId));
        auto* raw = fresh.get();
        Navigator->Push(std::move(fresh));
        ASSERT_TRUE(Eventually([raw] { return raw->Panel->IsLoaded(); }));
        raw->Panel->SetHost(c.Host);
        raw->Panel->SetUsername(c.User);
        raw->Panel->SetMethodIndex(c.Method);
        Core::Async::WaitFor(raw->Panel->TestAsync());
        EXPECT_EQ(raw->Panel->TestStatusText(), c.Expected) << c.Host.toStdString();
        EXPECT_EQ(raw->Panel->TestStatusTone(), Tone::Danger);
        EXPECT_TRUE(raw->StatusText().isEmpty()) << c.Host.toStdString();
        if (!c.NoCredentials) {
            // Save reads the address the same way.
            Core::Async::WaitFor(raw->Panel->SaveAsync());
            EXPECT_EQ(raw->Panel->TestStatusText(), c.Expected) << c.Host.toStdString();
        }
        EXPECT_FALSE(raw->Panel->Testing());
        Navigator->Remove(raw);
    }
    EXPECT_TRUE(Probe.Calls.isEmpty());
    (void)panel;
}

// First contact asks, as a change does: declined, the guest gets no
// credential; confirmed, the login is held to the confirmed key, and a new
// test of the same guest asks nothing more (an identity logs in with its own
// user name; the entry plays no part).
TEST_F(GuestSshPanelTest, FirstContactAsksBeforeAnyCredentialAndHoldsTheLoginToTheConfirmedKey)
{
    ConfirmFirstKeys = false;
    auto& panel = Open();
    panel.SetHost(QStringLiteral("10.0.0.5:2222"));
    panel.SetUsername(QStringLiteral(" admin "));
    panel.pickSshKey(1);
    struct Step {
        const char* What;
        int Method;
        std::optional<QString> Seen;
        bool Refused;
        bool Accept;
        QStringList Asked;
        QStringList Calls;
        QString Status;
        Tone StatusTone;
    };
    const QString none = QStringLiteral("none 10.0.0.5:2222 admin");
    const Step steps[] = {
        {"first use declined",
         0,
         "KEY-A",
         false,
         false,
         {Str("trust.firstUseMessage", {"KEY-A"})},
         {none},
         Str("failure.declined"),
         Tone::Warning},
        {"first use confirmed",
         0,
         "KEY-A",
         false,
         true,
         {Str("trust.firstUseMessage", {"KEY-A"})},
         {none, "key 10.0.0.5:2222 admin ci KEY-A"},
         Str("guestSsh.loggedIn", {"KEY-A"}),
         Tone::Success},
        {"same key",
         1,
         "KEY-A",
         true,
         true,
         {},
         {"none 10.0.0.5:2222 root", "password 10.0.0.5:2222 root s3cret KEY-A"},
         Str("failure.sentence", {Str("guestSsh.connectAction"), Str("failure.loginRefused.host", {"10.0.0.5"})}),
         Tone::Danger},
        {"no key seen",
         1,
         std::nullopt,
         false,
         true,
         {},
         {"none 10.0.0.5:2222 root"},
         Str("failure.sentence", {Str("guestSsh.connectAction"),
                                  Str("failure.withDetail", {Str("failure.failed.host", {"10.0.0.5"}), "refused"})}),
         Tone::Danger},
    };
    for (const auto& step : steps) {
        panel.SetMethodIndex(step.Method);
        Probe.Seen = step.Seen;
        Probe.Login.Outcome = step.Refused ? Tests::LoginRefusal() : Core::Result<>{};
        Probe.Calls.clear();
        QStringList asked;
        auto test = panel.TestAsync();
        EXPECT_TRUE(Eventually([&] { return Dialogs.IsOpen() || !panel.Testing(); })) << step.What;
        if (Dialogs.IsOpen()) {
            asked.append(Dialogs.Message());
            Dialogs.answer(step.Accept);
        }
        Core::Async::WaitFor(std::move(test));
        EXPECT_EQ(asked, step.Asked) << step.What;
        EXPECT_EQ(Probe.Calls, step.Calls) << step.What;
        EXPECT_EQ(panel.TestStatusText(), step.Status) << step.What;
        EXPECT_EQ(panel.TestStatusTone(), step.StatusTone) << step.What;
        EXPECT_FALSE(panel.Testing()) << step.What;
    }
}

TEST_F(GuestSshPanelTest, ChangedHostKeyGetsNoCredentialUnlessConfirmed)
{
    Stored(QStringLiteral("KEY-OLD"));
    auto& panel = Open();
    panel.editSettings();

    auto declined = panel.TestAsync();
    const QString question = AnswerDialog(false);
    Core::Async::WaitFor(std::move(declined));
    EXPECT_TRUE(question.contains("KEY-OLD") && question.contains("KEY-A")) << question.toStdString();
    EXPECT_EQ(Probe.Calls, (QStringList{"none 10.0.0.5:22 admin"}));
    EXPECT_EQ(panel.TestStatusText(), Str("failure.declined"));
    Core::Async::WaitFor(panel.SaveAsync());
    EXPECT_EQ(panel.TestStatusText(), Str("guestSsh.notTested"));
    EXPECT_EQ(HostKeys.WriteCount, 0);

    Probe.Calls.clear();
    auto confirmed = panel.TestAsync();
    AnswerDialog(true);
    Core::Async::WaitFor(std::move(confirmed));
    EXPECT_EQ(Probe.Calls, (QStringList{"none 10.0.0.5:22 admin", "key 10.0.0.5:22 admin ci KEY-A"}));
    Core::Async::WaitFor(panel.SaveAsync());
    EXPECT_EQ(HostKeys.Pins.value(Store.Records[0].Id), "KEY-A");

    // A server that shows yet another key by the login is left before the
    // credential goes, and the change is asked about; declined, nothing more.
    panel.editSettings();
    Probe.Calls.clear();
    Probe.Login =
        Tests::ProbeFailed(QStringLiteral("KEY-B"), Core::FailureStage::Identity, Core::FailureKind::IdentityChanged);
    auto changed = panel.TestAsync();
    const QString change = AnswerDialog(false);
    Core::Async::WaitFor(std::move(changed));
    EXPECT_LT(change.indexOf("KEY-A"), change.indexOf("KEY-B")) << change.toStdString();
    EXPECT_EQ(Probe.Calls, (QStringList{"none 10.0.0.5:22 admin", "key 10.0.0.5:22 admin ci KEY-A"}));
    EXPECT_EQ(panel.TestStatusText(), Str("failure.declined"));
}

TEST_F(GuestSshPanelTest, SavePinsTheTestedKeyBeforeTheConnection)
{
    auto& panel = Open();
    TestWith(panel);
    Core::Async::WaitFor(panel.SaveAsync());

    ASSERT_EQ(Store.Records.size(), 1);
    const auto& record = Store.Records[0];
    EXPECT_EQ(record.HostEndpointId, Host.Id);
    EXPECT_EQ(record.VmId, VmId);
    EXPECT_EQ(record.IpAddress, "10.0.0.5:2222");
    EXPECT_EQ(record.Method, AuthMethod::SshKey);
    EXPECT_EQ(record.CredentialId, Credentials.Keys[1].Id);
    EXPECT_EQ(record.Username, "admin");
    EXPECT_EQ(Journal, (QStringList{"pin KEY-A", "config"}));
    EXPECT_EQ(HostKeys.Pins.value(record.Id), "KEY-A");
    EXPECT_FALSE(panel.SetupShown());
    EXPECT_TRUE(panel.RemoveVisible());
    ASSERT_EQ(Docker.Asked.size(), 1);
    EXPECT_EQ(Docker.Asked[0].Id, record.Id);

    // Saved again from the loaded state: same id, same pin, no new test.
    Journal.clear();
    Core::Async::WaitFor(panel.SaveAsync());
    EXPECT_EQ(Journal, (QStringList{"pin KEY-A", "config"}));
    EXPECT_EQ(Store.Records.size(), 1);
    EXPECT_EQ(Store.Records[0].Id, record.Id);
}

TEST_F(GuestSshPanelTest, SaveAnswersNotTestedWhenTheFormDiffersFromTheTest)
{
    struct Case {
        const char* What;
        std::function<void(GuestSshPanelViewModel&)> Change;
    };
    const Case cases[] = {
        {"host", [](auto& p) { p.SetHost(QStringLiteral("10.0.0.6:2222")); }},
        {"port", [](auto& p) { p.SetHost(QStringLiteral("10.0.0.5")); }},
        {"method", [](auto& p) { p.SetMethodIndex(1); }},
        {"credential", [](auto& p) { p.pickSshKey(0); }},
        {"user", [](auto& p) { p.SetUsername(QStringLiteral("root")); }},
    };
    for (const auto& c : cases) {
        auto fresh = std::make_unique<HostPage>(Services(), App::Pages::DockerGuestTarget(Store, Host, VmId));
        auto* raw = fresh.get();
        Navigator->Push(std::move(fresh));
        ASSERT_TRUE(Eventually([raw] { return raw->Panel->IsLoaded(); }));
        TestWith(*raw->Panel);
        c.Change(*raw->Panel);
        Core::Async::WaitFor(raw->Panel->SaveAsync());
        EXPECT_EQ(raw->Panel->TestStatusText(), Str("guestSsh.notTested")) << c.What;
        Navigator->Remove(raw);
    }
    EXPECT_TRUE(Store.Records.isEmpty());
    EXPECT_EQ(HostKeys.WriteCount, 0);

    // A loaded connection counts as tested for exactly what it stores.
    Stored();
    auto& panel = Open();
    panel.SetUsername(QStringLiteral("root"));
    Core::Async::WaitFor(panel.SaveAsync());
    EXPECT_EQ(panel.TestStatusText(), Str("guestSsh.notTested"));
    EXPECT_EQ(Store.Records[0].Username, "admin");
}

TEST_F(GuestSshPanelTest, SaveRefusesAFailedTestAndStoresNothingWhenThePinCannotBeWritten)
{
    auto& panel = Open();
    Probe.Login.Outcome = Tests::LoginRefusal();
    TestWith(panel);
    Core::Async::WaitFor(panel.SaveAsync());
    EXPECT_EQ(panel.TestStatusText(), Str("guestSsh.testFailed"));

    Probe.Login.Outcome = {};
    Core::Async::WaitFor(panel.TestAsync());
    HostKeys.FailWrites = true;
    Core::Async::WaitFor(panel.SaveAsync());
    EXPECT_TRUE(Store.Records.isEmpty());
    EXPECT_EQ(panel.TestStatusText(),
              Str("failure.sentence", {Str("guestSsh.saveAction"),
                                       Str("failure.withDetail", {Str("failure.failed"), "the keychain is locked"})}));
    EXPECT_EQ(panel.TestStatusTone(), Tone::Danger);
    EXPECT_TRUE(panel.SetupShown());
    EXPECT_FALSE(panel.Busy());
    EXPECT_FALSE(panel.ConnectionEndpoint());
}

TEST_F(GuestSshPanelTest, FailedConnectionWriteKeepsTheStoredConnectionsOldPin)
{
    const auto config = Stored(QStringLiteral("KEY-OLD"));
    auto& panel = Open();
    panel.editSettings();
    auto test = panel.TestAsync();
    AnswerDialog(true);
    Core::Async::WaitFor(std::move(test));
    Store.FailWrites = true;
    Core::Async::WaitFor(panel.SaveAsync());

    EXPECT_EQ(HostKeys.Pins.value(config.Id), "KEY-OLD");
    EXPECT_EQ(panel.TestStatusText(),
              Str("failure.sentence", {Str("guestSsh.saveAction"),
                                       Str("failure.withDetail", {Str("failure.failed"), "the store refused"})}));
}

TEST_F(GuestSshPanelTest, RemoveAsksThenForgetsTheConnectionButKeepsItsPin)
{
    const auto config = Stored();
    auto& panel = Open();

    auto cancelled = panel.RemoveAsync();
    AnswerDialog(false);
    Core::Async::WaitFor(std::move(cancelled));
    EXPECT_EQ(Store.Records.size(), 1);
    EXPECT_FALSE(panel.SetupShown());

    auto confirmed = panel.RemoveAsync();
    EXPECT_TRUE(Eventually([&] { return Dialogs.IsOpen(); }));
    EXPECT_TRUE(Dialogs.IsDestructive());
    Dialogs.answer(true);
    Core::Async::WaitFor(std::move(confirmed));
    EXPECT_TRUE(Store.Records.isEmpty());
    EXPECT_TRUE(panel.SetupShown());
    EXPECT_FALSE(panel.RemoveVisible());
    EXPECT_TRUE(panel.Host().isEmpty());
    EXPECT_TRUE(panel.Username().isEmpty());
    EXPECT_EQ(panel.SshKeyIndex(), 0);
    EXPECT_FALSE(panel.ConnectionEndpoint());
    EXPECT_EQ(HostKeys.Pins.value(config.Id), "KEY-A");

    // The next Save is a new connection: it needs its own test and id.
    Core::Async::WaitFor(panel.SaveAsync());
    EXPECT_EQ(panel.TestStatusText(), Str("guestSsh.addressRequired"));
    TestWith(panel);
    Core::Async::WaitFor(panel.SaveAsync());
    ASSERT_EQ(Store.Records.size(), 1);
    EXPECT_NE(Store.Records[0].Id, config.Id);
}

TEST_F(GuestSshPanelTest, SaveAndRemoveWaitForEachOther)
{
    Stored();
    auto& panel = Open();
    HostKeys.Writes.Closed = true;
    panel.save();
    ASSERT_TRUE(Eventually([&] { return HostKeys.Writes.Waiting() == 1; }));
    EXPECT_TRUE(panel.Busy());
    Core::Async::WaitFor(panel.RemoveAsync());
    Core::Async::WaitFor(panel.SaveAsync());
    EXPECT_FALSE(Dialogs.IsPending());
    HostKeys.Writes.Open();
    ASSERT_TRUE(Eventually([&] { return !panel.Busy(); }));
    EXPECT_EQ(HostKeys.WriteCount, 1);
}

TEST_F(GuestSshPanelTest, HidingThePageDropsWhatRunsAndEnablesTheButtons)
{
    auto& panel = Open();
    panel.SetHost(QStringLiteral("10.0.0.5"));
    panel.SetUsername(QStringLiteral("admin"));
    Probe.Keys.Closed = true;
    panel.test();
    ASSERT_TRUE(Eventually([&] { return Probe.Keys.Waiting() == 1; }));
    EXPECT_TRUE(panel.Testing());
    Navigator->SetWindowShown(false);
    EXPECT_FALSE(panel.Testing());
    EXPECT_TRUE(panel.TestStatusText().isEmpty());
    Settle();
    EXPECT_EQ(Probe.Calls.size(), 1);
    Navigator->SetWindowShown(true);
    Probe.Keys.Closed = false;
    Core::Async::WaitFor(panel.TestAsync());

    // Hidden with the pin written: the connection is not written after it.
    HostKeys.Writes.Closed = true;
    panel.save();
    ASSERT_TRUE(Eventually([&] { return HostKeys.Writes.Waiting() == 1; }));
    Navigator->SetWindowShown(false);
    EXPECT_FALSE(panel.Busy());
    HostKeys.Writes.Open();
    Settle();
    EXPECT_TRUE(Store.Records.isEmpty());
    EXPECT_TRUE(panel.SetupShown());

    // Shown again, the form still holds its test: Save stores it.
    Navigator->SetWindowShown(true);
    Core::Async::WaitFor(panel.SaveAsync());
    EXPECT_EQ(Store.Records.size(), 1);
}

// A save of a stored connection whose new key was confirmed, hidden or
// closed after the new pin was written: the connection stays as it was, and
// so does the key it accepts.
TEST_F(GuestSshPanelTest, SaveLeftAfterANewPinPutsTheEarlierPinBack)
{
    for (const bool close : {false, true}) {
        Store.Records.clear();
        HostKeys.Pins.clear();
        Navigator->SetWindowShown(true);
        const auto config = Stored(QStringLiteral("KEY-OLD"));
        auto& panel = Open();
        panel.editSettings();
        auto confirmed = panel.TestAsync();
        AnswerDialog(true);
        Core::Async::WaitFor(std::move(confirmed));

        HostKeys.Writes.Closed = true;
        panel.save();
        ASSERT_TRUE(Eventually([&] { return HostKeys.Writes.Waiting() == 1; }));
        if (close) {
            EXPECT_TRUE(Tests::ClosePageMidway(*Navigator, Page, [&] { HostKeys.Writes.Open(); }));
        } else {
            Navigator->SetWindowShown(false);
            HostKeys.Writes.Open();
        }
        Settle();
        EXPECT_EQ(HostKeys.Pins.value(config.Id), "KEY-OLD") << (close ? "closed" : "hidden");
        ASSERT_EQ(Store.Records.size(), 1);
        EXPECT_EQ(Store.Records[0].IpAddress, config.IpAddress);
    }
}

TEST_F(GuestSshPanelTest, LoadHiddenMidwayStartsAgainWhenShown)
{
    Stored();
    Store.Reads.Closed = true;
    auto& panel = Open(false);
    ASSERT_TRUE(Eventually([&] { return Store.Reads.Waiting() == 1; }));
    Navigator->SetWindowShown(false);
    Store.Reads.Open();
    Settle();
    EXPECT_FALSE(panel.IsLoaded());
    Navigator->SetWindowShown(true);
    ASSERT_TRUE(Eventually([&] { return panel.IsLoaded(); }));
    EXPECT_FALSE(panel.SetupShown());
}

TEST_F(GuestSshPanelTest, NewCredentialFromTheEditorIsChosen)
{
    auto& panel = Open();
    panel.pickSshKey(2);
    ASSERT_EQ(OpenedEditors, (QList{App::Pages::GuestCredentialKind::SshKey}));
    // Left unsaved: the earlier key stays in use.
    EXPECT_EQ(panel.SshKeyIndex(), 2);
    EXPECT_FALSE(panel.PublicKey().isEmpty());

    const auto key = Key(QStringLiteral("new key"));
    OnSaved(key);
    EXPECT_EQ(panel.SshKeyItems(), (QStringList{"laptop", "ci", "new key", Str("editor.picker.addNew")}));
    EXPECT_EQ(panel.SshKeyIndex(), 2);
    EXPECT_EQ(panel.PublicKey(), Core::Ssh::SshKeyGenerator::ToPublicIdentity(key.PublicKeyBytes).PublicKeyOpenSsh);

    panel.pickIdentity(1);
    const IdentityCredential identity{QUuid::createUuid(), QStringLiteral("deploy"), QStringLiteral("deploy"),
                                      QStringLiteral("pw")};
    OnSaved(identity);
    EXPECT_EQ(panel.IdentityIndex(), 1);
}

TEST_F(GuestSshPanelTest, WindowsGuestKeepsOnlyTheConnection)
{
    FakeHyperVStore store;
    auto page = std::make_unique<HostPage>(Services(false),
                                           App::Pages::HyperVGuestTarget(store, Host, QStringLiteral("Web01")));
    auto& panel = *page->Panel;
    Navigator->Push(std::move(page));
    ASSERT_TRUE(Eventually([&] { return panel.IsLoaded(); }));
    EXPECT_FALSE(panel.ListsContainers());
    QSignalSpy changed(&panel, &GuestSshPanelViewModel::connectionChanged);

    panel.SetMethodIndex(1);
    panel.SetHost(QStringLiteral("web01.lan"));
    Core::Async::WaitFor(panel.TestAsync());
    Core::Async::WaitFor(panel.SaveAsync());

    ASSERT_EQ(store.Records.size(), 1);
    EXPECT_EQ(store.Records[0].VmName, "Web01");
    EXPECT_EQ(store.Records[0].Method, AuthMethod::Identity);
    EXPECT_FALSE(store.Records[0].Username);
    EXPECT_EQ(changed.count(), 1);
    const auto endpoint = panel.ConnectionEndpoint();
    ASSERT_TRUE(endpoint);
    EXPECT_EQ(endpoint->Type, Core::Endpoints::EndpointType::WindowsSsh);
    EXPECT_EQ(endpoint->Id, store.Records[0].Id);
    EXPECT_TRUE(Docker.Asked.isEmpty());
}

// Every await of the panel, with the page closed while it waits.
TEST_F(GuestSshPanelTest, ClosedWhileWaitingAtEachAwait)
{
    struct Case {
        const char* Where;
        bool StoredConnection;
        std::function<Gate&()> Gate;
        std::function<void(GuestSshPanelViewModel&)> Start;
    };
    auto test = [](GuestSshPanelViewModel& p) {
        p.SetHost(QStringLiteral("10.0.0.5"));
        p.SetUsername(QStringLiteral("admin"));
        p.test();
    };
    auto testedSave = [this](GuestSshPanelViewModel& p) {
        TestWith(p);
        p.save();
    };
    const Case cases[] = {
        {"credentials", false, [this]() -> Gate& { return Credentials.Reads; }, {}},
        {"connection", false, [this]() -> Gate& { return Store.Reads; }, {}},
        {"pin", true, [this]() -> Gate& { return HostKeys.Reads; }, {}},
        {"containers", true, [this]() -> Gate& { return Docker.Lists; }, {}},
        {"key probe", false, [this]() -> Gate& { return Probe.Keys; }, test},
        {"login probe", false, [this]() -> Gate& { return Probe.Logins; }, test},
        {"pin write", false, [this]() -> Gate& { return HostKeys.Writes; }, testedSave},
        {"connection write", false, [this]() -> Gate& { return Store.Writes; }, testedSave},
        {"delete", true, [this]() -> Gate& { return Store.Deletes; },
         [this](GuestSshPanelViewModel& p) {
             p.remove();
             AnswerDialog(true);
         }},
    };
    for (const auto& c : cases) {
        Store.Records.clear();
        if (c.StoredConnection) {
            Stored();
        }
        Gate& gate = c.Gate();
        gate.Closed = !c.Start;
        auto& panel = Open(false);
        if (c.Start) {
            ASSERT_TRUE(Eventually([&] { return panel.IsLoaded(); })) << c.Where;
            gate.Closed = true;
            c.Start(panel);
        }
        ASSERT_TRUE(Eventually([&] { return gate.Waiting() >= 1; })) << c.Where;
        EXPECT_TRUE(Tests::ClosePageMidway(*Navigator, Page, [&] { gate.Open(); })) << c.Where;
    }
}

TEST_F(GuestSshPanelTest, ClosedWhileAQuestionIsOpen)
{
    Stored(QStringLiteral("KEY-OLD"));
    auto& panel = Open();
    panel.editSettings();
    panel.test();
    ASSERT_TRUE(Eventually([&] { return Dialogs.IsOpen(); }));
    EXPECT_TRUE(Tests::ClosePageMidway(*Navigator, Page, {}));
    EXPECT_FALSE(Dialogs.IsPending());
    EXPECT_EQ(Probe.Calls.size(), 1);

    Stored();
    auto& again = Open();
    again.remove();
    ASSERT_TRUE(Eventually([&] { return Dialogs.IsOpen(); }));
    EXPECT_TRUE(Tests::ClosePageMidway(*Navigator, Page, {}));
    EXPECT_FALSE(Dialogs.IsPending());
}

// The shell closing while a write waits: the navigator goes, and the page
// with its panel at once. The write ends afterwards and touches neither (the
// sanitizer build reports a touch); the stored connection keeps the key it
// accepts.
TEST_F(GuestSshPanelTest, TornDownWithTheShellWhileAWriteWaits)
{
    struct Case {
        const char* Where;
        std::function<Gate&()> Gate;
        bool FailWrite;
        bool Remove;
        // The writes once the gate opened, the pin then, and whether the
        // connection is still stored.
        QStringList Writes;
        const char* Pin;
        bool Kept;
    };
    const Case cases[] = {
        {"pin write",
         [this]() -> Gate& { return HostKeys.Writes; },
         false,
         false,
         {"pin KEY-A", "pin KEY-OLD"},
         "KEY-OLD",
         true},
        {"connection write",
         [this]() -> Gate& { return Store.Writes; },
         false,
         false,
         {"pin KEY-A", "config"},
         "KEY-A",
         true},
        {"failed connection write",
         [this]() -> Gate& { return Store.Writes; },
         true,
         false,
         {"pin KEY-A", "pin KEY-OLD"},
         "KEY-OLD",
         true},
        {"delete", [this]() -> Gate& { return Store.Deletes; }, false, true, {}, "KEY-OLD", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        Store.Records.clear();
        HostKeys.Pins.clear();
        Journal.clear();
        Store.FailWrites = c.FailWrite;
        NewNavigator();
        const auto config = Stored(QStringLiteral("KEY-OLD"));
        auto& panel = Open();
        Gate& gate = c.Gate();
        if (c.Remove) {
            gate.Closed = true;
            panel.remove();
            AnswerDialog(true);
        } else {
            // A test that confirmed the guest's new key, then Save.
            panel.editSettings();
            auto test = panel.TestAsync();
            AnswerDialog(true);
            Core::Async::WaitFor(std::move(test));
            gate.Closed = true;
            panel.save();
        }
        ASSERT_TRUE(Eventually([&] { return gate.Waiting() == 1; }));
        Navigator.reset();
        gate.Open();
        ASSERT_TRUE(Eventually([&] { return Journal == c.Writes && Store.Records.isEmpty() != c.Kept; }))
            << Journal.join(QStringLiteral(", ")).toStdString();
        Settle();
        EXPECT_EQ(Journal, c.Writes);
        EXPECT_EQ(HostKeys.Pins.value(config.Id), c.Pin);
    }
}

// Against the loopback sshd with a scripted docker: the real probe, the
// real connector and the application's own host-key store.
class GuestSshPanelPeerTest : public Tests::WorkloadServiceTest {
protected:
    void SetUp() override
    {
        InstallTool(QStringLiteral("docker"));
        if (!s_sshd) {
            return;
        }
        Tool->SetAnswer("ps", {Tests::ScriptedTool::Fixture("docker/ps-all-states.jsonl")});
        Tool->SetAnswer("stats", {Tests::ScriptedTool::Fixture("docker/stats.jsonl")});
        Host.Id = QUuid::createUuid();
        std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
        roots.push_back(std::make_unique<Tests::BlankPage>());
        Navigator = std::make_unique<App::Framework::Navigator>(std::move(roots));
        Navigator->SetWindowShown(true);
        ConfirmFirstUse(Dialogs, ConfirmFirstKeys);
    }

    GuestSshPanelViewModel& Open(Core::Ssh::IHostKeyStore& hostKeys)
    {
        GuestSshPanelServices services{Bed.Stores.Credentials, hostKeys, Probe, Dialogs, Routes, &Docker, {}};
        auto page = std::make_unique<HostPage>(services, App::Pages::DockerGuestTarget(Store, Host, VmId));
        auto* panel = page->Panel;
        Navigator->Push(std::move(page));
        EXPECT_TRUE(Eventually([panel] { return panel->IsLoaded(); }));
        return *panel;
    }

    void FillForIdentity(GuestSshPanelViewModel& panel)
    {
        panel.SetHost(s_sshd->Address());
        panel.SetMethodIndex(1);
    }

    bool ConfirmFirstKeys = true;
    EndpointConfig Host;
    FakeGuestStore Store;
    Core::Ssh::HostKeyVerificationService Probe;
    Core::Docker::DockerSshService Docker{Bed.Connector};
    App::Framework::DialogService Dialogs;
    Tests::RecordingRoutes Routes;
    std::unique_ptr<App::Framework::Navigator> Navigator;
};

TEST_F(GuestSshPanelPeerTest, TestShowsTheHostsKeyAndSavePinsItForTheContainerList)
{
    TOLLGARD_REQUIRE_SSHD();
    auto& panel = Open(Bed.Stores.HostKeys);
    FillForIdentity(panel);
    Wait(panel.TestAsync());
    const QString fingerprint = s_sshd->HostKeyFingerprint();
    EXPECT_EQ(panel.TestStatusText(), Str("guestSsh.loggedIn", {fingerprint}));

    Wait(panel.SaveAsync());
    ASSERT_EQ(Store.Records.size(), 1);
    EXPECT_EQ(Bed.Stores.HostKeyPin(Store.Records[0].Id), fingerprint);
    ASSERT_TRUE(Eventually([&] { return panel.Containers()->Count() == 7; }));
    EXPECT_EQ(Names(*panel.Containers()).mid(0, 3), (QStringList{"web", "db", "cache"}));

    // The guest's key changes: the list says so, and nothing is listed.
    s_sshd->RestartWithNewHostKey();
    Wait(panel.PollContainersAsync());
    EXPECT_EQ(panel.Containers()->Count(), 0);
    EXPECT_EQ(panel.ContainersStatusTone(), Tone::Warning);
    EXPECT_FALSE(panel.ContainersStatusText().isEmpty());
}

// The application's host-key store, with writes that fail.
class FailingPinWrites final : public Core::Ssh::IHostKeyStore {
public:
    explicit FailingPinWrites(Core::Ssh::IHostKeyStore& inner) : m_inner(inner) {}
    QCoro::Task<std::optional<QString>> GetFingerprintAsync(QUuid id) override
    {
        auto pin = co_await m_inner.GetFingerprintAsync(id);
        co_return pin;
    }
    QCoro::Task<> SaveFingerprintAsync(QUuid, QString) override
    {
        throw Core::InvalidOperationError(Core::FailureKind::Failed, QStringLiteral("the keychain is locked"));
        co_return;
    }

private:
    Core::Ssh::IHostKeyStore& m_inner;
};

TEST_F(GuestSshPanelPeerTest, FailingHostKeyStoreOnSaveLeavesNoConnection)
{
    TOLLGARD_REQUIRE_SSHD();
    FailingPinWrites hostKeys(Bed.Stores.HostKeys);
    auto& panel = Open(hostKeys);
    FillForIdentity(panel);
    Wait(panel.TestAsync());
    Wait(panel.SaveAsync());
    EXPECT_TRUE(Store.Records.isEmpty());
    EXPECT_EQ(panel.TestStatusText(),
              Str("failure.sentence", {Str("guestSsh.saveAction"),
                                       Str("failure.withDetail", {Str("failure.failed"), "the keychain is locked"})}));
    EXPECT_TRUE(Tool->Calls().isEmpty());
}

} // namespace
