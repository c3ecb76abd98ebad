#include "app/controls/DisplayFormat.h"
#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "tests/support/BlankPage.h"
#include "app/pages/proxmox/ProxmoxDiskRows.h"
#include "app/pages/proxmox/ProxmoxDiskViewModel.h"
#include "core/async/WaitFor.h"
#include "core/proxmox/ProxmoxTicketAuthService.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "core/tls/CertificateFingerprint.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/ClosePageMidway.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/FakeProxmoxServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingRoutes.h"
#include "tests/support/TestPki.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::ProxmoxDiskViewModel;
using App::Pages::ProxmoxDiskRows::PartitionRowViewModel;
using App::Pages::ProxmoxDiskRows::SmartAttributeRowViewModel;
using App::Theme::Tone;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Core::Monitoring::ConnectivityState;
using Core::Monitoring::EndpointPollResult;
using Core::Monitoring::PollTask;
using Core::Proxmox::ProxmoxDiskPartition;
using Core::Proxmox::ProxmoxDiskSmartInfo;
using Core::Proxmox::ProxmoxDiskSummary;
using Core::Proxmox::ProxmoxSmartAttribute;
using Tests::Eventually;
using Tests::Gate;

namespace {

QString Str(const char* key, const QVariantList& arguments = {}) { return App::Localization::Text(key, arguments); }

const QString Dash = QStringLiteral("\u2014");

using Disks = EndpointPollResult<QList<ProxmoxDiskSummary>>;
using Smart = EndpointPollResult<ProxmoxDiskSmartInfo>;

// The disk reads of one server kind: answers what the test sets, holds
// callers at gates and counts the calls.
class FakeReads final : public Core::Proxmox::IProxmoxNodeReads {
public:
    Disks DiskAnswer = Disks::Success({}, {}, QDateTime::currentDateTimeUtc());
    Smart SmartAnswer = Smart::Success({}, {}, QDateTime::currentDateTimeUtc());
    Gate DiskGate;
    Gate SmartGate;
    QStringList Calls;

    PollTask<QList<ProxmoxDiskSummary>> GetDisksAsync(EndpointConfig, Core::Async::CancellationToken token) override
    {
        Calls.append(QStringLiteral("disks"));
        co_await DiskGate.PassAsync(token);
        auto answer = DiskAnswer;
        co_return answer;
    }
    PollTask<ProxmoxDiskSmartInfo> GetDiskSmartAsync(EndpointConfig, QString devicePath,
                                                     Core::Async::CancellationToken token) override
    {
        Calls.append(QStringLiteral("smart ") + devicePath);
        co_await SmartGate.PassAsync(token);
        auto answer = SmartAnswer;
        co_return answer;
    }
    PollTask<Core::Proxmox::ProxmoxNodeStatus> GetNodeStatusAsync(EndpointConfig,
                                                                  Core::Async::CancellationToken) override
    {
        co_return Unused<Core::Proxmox::ProxmoxNodeStatus>();
    }
    PollTask<QList<Core::Proxmox::BackupTaskSummary>> GetRecentBackupTasksAsync(EndpointConfig, int32_t,
                                                                                Core::Async::CancellationToken) override
    {
        co_return Unused<QList<Core::Proxmox::BackupTaskSummary>>();
    }
    PollTask<QList<Core::Proxmox::BackupTaskSummary>> GetRecentTasksAsync(EndpointConfig, int32_t,
                                                                          Core::Async::CancellationToken) override
    {
        co_return Unused<QList<Core::Proxmox::BackupTaskSummary>>();
    }
    PollTask<QString> GetTaskLogAsync(EndpointConfig, QString, Core::Async::CancellationToken) override
    {
        co_return Unused<QString>();
    }
    PollTask<QString> GetVersionAsync(EndpointConfig, Core::Async::CancellationToken) override
    {
        co_return Unused<QString>();
    }

private:
    template<typename T>
    static EndpointPollResult<T> Unused()
    {
        return EndpointPollResult<T>::Failed({}, QDateTime::currentDateTimeUtc(),
                                             Core::Failure(Core::FailureKind::Unreachable, QStringLiteral("unused")));
    }
};

ProxmoxDiskSummary Disk(const QString& path = QStringLiteral("/dev/sda"))
{
    ProxmoxDiskSummary disk;
    disk.DevicePath = path;
    disk.Model = QStringLiteral("WDC WD40EFRX");
    disk.Serial = QStringLiteral("WD-123");
    disk.SizeBytes = 4000787030016;
    disk.Health = QStringLiteral("PASSED");
    disk.Type = QStringLiteral("hdd");
    disk.Rpm = 5400;
    disk.HasGpt = true;
    disk.UsedBy = QStringLiteral("ZFS");
    disk.Partitions = {{QStringLiteral("/dev/sda1"), QStringLiteral("sda1"), 1048576, QStringLiteral("vfat"),
                        QStringLiteral("EFI"), true},
                       {QStringLiteral("/dev/sda9"), QStringLiteral("sda9"), 8388608, std::nullopt,
                        QStringLiteral("ZFS reserved"), false}};
    return disk;
}

class ProxmoxDiskPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Endpoint = EndpointConfig::Create(EndpointType::ProxmoxVe, QStringLiteral("pve"),
                                          QStringLiteral("https://pve.lan:8006"), {});
        std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
        roots.push_back(std::make_unique<Tests::BlankPage>());
        Navigator = std::make_unique<App::Framework::Navigator>(std::move(roots));
        Navigator->SetWindowShown(true);
    }

    // Shows the page and waits for its first poll.
    ProxmoxDiskViewModel& Open(bool wait = true)
    {
        auto page = std::make_unique<ProxmoxDiskViewModel>(Endpoint, QStringLiteral("/dev/sda"), Pve, Pbs);
        Page = page.get();
        Navigator->Push(std::move(page));
        if (wait) {
            EXPECT_TRUE(Eventually([this] { return Page->PendingWork() == 0; }));
        }
        return *Page;
    }

    void Answer(const ProxmoxDiskSummary& disk)
    {
        Pve.DiskAnswer = Disks::Success({}, {disk}, QDateTime::currentDateTimeUtc());
    }

    EndpointConfig Endpoint;
    FakeReads Pve;
    FakeReads Pbs;
    Tests::RecordingRoutes Routes;
    std::unique_ptr<App::Framework::Navigator> Navigator;
    ProxmoxDiskViewModel* Page = nullptr;
};

TEST_F(ProxmoxDiskPageTest, ShowsTheDiskFoundByItsExactPath)
{
    auto other = Disk(QStringLiteral("/dev/SDA"));
    other.Model = QStringLiteral("not this one");
    Pve.DiskAnswer = Disks::Success({}, {other, Disk()}, QDateTime::currentDateTimeUtc());
    auto& page = Open();

    EXPECT_EQ(page.Title(), "/dev/sda");
    EXPECT_TRUE(page.DiskShown());
    EXPECT_TRUE(page.MessageText().isEmpty());
    EXPECT_EQ(page.HealthText(), "PASSED");
    EXPECT_EQ(page.HealthTone(), static_cast<int>(Tone::Success));
    EXPECT_EQ(page.SizeText(), App::Controls::DisplayFormat::BytesAdaptive(4000787030016));
    EXPECT_EQ(page.ModelText(), "WDC WD40EFRX");
    EXPECT_EQ(page.VendorText(), Dash);
    EXPECT_EQ(page.TypeText(), "HDD");
    EXPECT_TRUE(page.RpmShown());
    EXPECT_EQ(page.RpmText(), Str("proxmoxDisk.rpmValue", {5400}));
    EXPECT_FALSE(page.WearoutShown());
    EXPECT_EQ(page.GptText(), Str("proxmoxDisk.gptYes"));
    EXPECT_EQ(page.UsedByText(), "ZFS");
    ASSERT_EQ(page.Partitions()->Count(), 2);
    EXPECT_EQ(page.Partitions()->Rows()[1].value("detailText").toString(),
              QStringLiteral("ZFS reserved \u00b7 ") + Str("proxmoxDisk.notMounted"));
    EXPECT_EQ(Pve.Calls, (QStringList{"disks"}));
    EXPECT_TRUE(Pbs.Calls.isEmpty());
}

TEST_F(ProxmoxDiskPageTest, HealthWearoutAndSpeedTables)
{
    auto& page = Open();
    struct HealthCase {
        std::optional<QString> Health;
        QString Text;
        Tone ExpectedTone;
    };
    const HealthCase healths[] = {
        {QStringLiteral("passed"), QStringLiteral("passed"), Tone::Success},
        {QStringLiteral("OK"), QStringLiteral("OK"), Tone::Success},
        {QStringLiteral("FAILED"), QStringLiteral("FAILED"), Tone::Danger},
        {QString(""), QString(""), Tone::Danger},
        {std::nullopt, Str("proxmoxDisk.noHealth"), Tone::Neutral},
    };
    for (const auto& c : healths) {
        auto disk = Disk();
        disk.Health = c.Health;
        Answer(disk);
        Core::Async::WaitFor(page.PollAsync());
        EXPECT_EQ(page.HealthText(), c.Text);
        EXPECT_EQ(page.HealthTone(), static_cast<int>(c.ExpectedTone)) << c.Text.toStdString();
    }

    struct WearoutCase {
        int Percent;
        Tone ExpectedTone;
    };
    for (const auto& c : {WearoutCase{50, Tone::Success}, WearoutCase{49, Tone::Warning},
                          WearoutCase{20, Tone::Warning}, WearoutCase{19, Tone::Danger}}) {
        auto disk = Disk();
        disk.WearoutPercent = c.Percent;
        Answer(disk);
        Core::Async::WaitFor(page.PollAsync());
        EXPECT_TRUE(page.WearoutShown());
        EXPECT_EQ(page.WearoutText(), Str("proxmoxDisk.wearoutValue", {c.Percent}));
        EXPECT_EQ(page.WearoutTone(), static_cast<int>(c.ExpectedTone)) << c.Percent;
    }

    // No speed, a speed of 0, no model, no GPT value, nothing using it.
    auto bare = Disk();
    bare.Rpm.reset();
    bare.Model.reset();
    bare.HasGpt.reset();
    bare.UsedBy.reset();
    bare.Partitions.clear();
    Answer(bare);
    Core::Async::WaitFor(page.PollAsync());
    EXPECT_FALSE(page.RpmShown());
    EXPECT_EQ(page.RpmText(), Dash);
    EXPECT_EQ(page.ModelText(), Str("proxmoxDisk.noModel"));
    EXPECT_EQ(page.GptText(), Str("proxmoxDisk.gptNo"));
    EXPECT_EQ(page.UsedByText(), Str("proxmoxDisk.notInUse"));
    EXPECT_EQ(page.Partitions()->Count(), 0);
    bare.Rpm = 0;
    Answer(bare);
    Core::Async::WaitFor(page.PollAsync());
    EXPECT_FALSE(page.RpmShown());
}

TEST_F(ProxmoxDiskPageTest, MissingDiskAndFailedPollsHideTheSections)
{
    auto& page = Open();
    struct Case {
        Disks Answer;
        QString Text;
        Tone ExpectedTone;
    };
    const auto now = QDateTime::currentDateTimeUtc();
    const Case cases[] = {
        {Disks::Success({}, {Disk(QStringLiteral("/dev/sdb"))}, now), Str("proxmoxDisk.notFound"), Tone::Warning},
        {Disks::Failed({}, now,
                       Core::Failure(Core::FailureKind::IdentityChanged, QStringLiteral("certificate changed"))),
         QStringLiteral("The host's identity differs from the one you confirmed. Details: certificate changed"),
         Tone::Warning},
        {Disks::Failed({}, now, Core::Failure(Core::FailureKind::Unreachable, QStringLiteral("refused"))),
         QStringLiteral("The host could not be reached. Details: refused"), Tone::Danger},
    };
    for (const auto& c : cases) {
        Answer(Disk());
        Core::Async::WaitFor(page.PollAsync());
        ASSERT_TRUE(page.DiskShown());
        Pve.DiskAnswer = c.Answer;
        Core::Async::WaitFor(page.PollAsync());
        EXPECT_FALSE(page.DiskShown());
        EXPECT_EQ(page.MessageText(), c.Text);
        EXPECT_EQ(page.MessageTone(), static_cast<int>(c.ExpectedTone));
    }
}

TEST_F(ProxmoxDiskPageTest, BackupServerDisksAreReadThroughItsService)
{
    Endpoint.Type = EndpointType::Pbs;
    Pbs.DiskAnswer = Disks::Success({}, {Disk()}, QDateTime::currentDateTimeUtc());
    auto& page = Open();
    Core::Async::WaitFor(page.ReadSmartAsync());
    EXPECT_EQ(Pbs.Calls, (QStringList{"disks", "smart /dev/sda"}));
    EXPECT_TRUE(Pve.Calls.isEmpty());
}

TEST_F(ProxmoxDiskPageTest, SmartReadShowsRowsRawTextOrNoData)
{
    Answer(Disk());
    auto& page = Open();
    EXPECT_TRUE(page.SmartStatusText().isEmpty());
    const auto now = QDateTime::currentDateTimeUtc();
    ProxmoxDiskSmartInfo rows;
    rows.Attributes = {
        {QStringLiteral("Reallocated_Sector_Ct"), QStringLiteral("200"), {}, {}, QStringLiteral("0"), false},
        {QStringLiteral("Current_Pending_Sector"), QStringLiteral("190"), {}, {}, std::nullopt, true}};
    rows.RawText = QStringLiteral("not shown");
    ProxmoxDiskSmartInfo raw;
    raw.RawText = QStringLiteral("Critical Warning: 0x00\nTemperature: 33 Celsius");

    Pve.SmartAnswer = Smart::Success({}, rows, now);
    Core::Async::WaitFor(page.ReadSmartAsync());
    ASSERT_EQ(page.SmartAttributes()->Count(), 2);
    EXPECT_EQ(page.SmartAttributes()->Rows()[0].value("name").toString(), "Reallocated Sector Ct");
    EXPECT_EQ(page.SmartAttributes()->Rows()[1].value("valueText").toString(), "190");
    EXPECT_TRUE(page.SmartAttributes()->Rows()[1].value("failed").toBool());
    EXPECT_TRUE(page.SmartRawText().isEmpty());
    EXPECT_TRUE(page.SmartStatusText().isEmpty());

    Pve.SmartAnswer = Smart::Success({}, raw, now);
    Core::Async::WaitFor(page.ReadSmartAsync());
    EXPECT_EQ(page.SmartAttributes()->Count(), 0);
    EXPECT_EQ(page.SmartRawText(), *raw.RawText);

    Pve.SmartAnswer = Smart::Success({}, {}, now);
    Core::Async::WaitFor(page.ReadSmartAsync());
    EXPECT_TRUE(page.SmartRawText().isEmpty());
    EXPECT_EQ(page.SmartStatusText(), Str("proxmoxDisk.noSmartData"));
    EXPECT_EQ(page.SmartStatusTone(), static_cast<int>(Tone::Neutral));

    Pve.SmartAnswer = Smart::Failed(
        {}, now, Core::Failure(Core::FailureKind::IdentityChanged, QStringLiteral("certificate changed")));
    Core::Async::WaitFor(page.ReadSmartAsync());
    EXPECT_EQ(
        page.SmartStatusText(),
        Str("failure.sentence", {Str("proxmoxDisk.smartAction"),
                                 Str("failure.withDetail", {Str("failure.identityChanged"), "certificate changed"})}));
    EXPECT_EQ(page.SmartStatusTone(), static_cast<int>(Tone::Warning));
    EXPECT_FALSE(page.SmartBusy());
}

TEST(ProxmoxDiskRowsTest, RowsTakeWhatTheServerGave)
{
    struct SmartCase {
        ProxmoxSmartAttribute Attribute;
        QString Name;
        QString Value;
    };
    const SmartCase smart[] = {
        {{QStringLiteral("Power_On_Hours"), QStringLiteral("99"), {}, {}, QStringLiteral("1234"), false},
         QStringLiteral("Power On Hours"),
         QStringLiteral("1234")},
        {{QStringLiteral("a__b"), QStringLiteral("99"), {}, {}, QString(""), false}, QStringLiteral("a  b"), QString()},
        {{QStringLiteral("Temp"), QStringLiteral("40"), {}, {}, std::nullopt, false},
         QStringLiteral("Temp"),
         QStringLiteral("40")},
        {{QStringLiteral("Temp"), std::nullopt, {}, {}, std::nullopt, false}, QStringLiteral("Temp"), Dash},
    };
    for (const auto& c : smart) {
        const auto row = SmartAttributeRowViewModel::From(c.Attribute);
        EXPECT_EQ(row.Name, c.Name);
        EXPECT_EQ(row.ValueText, c.Value);
    }

    struct PartitionCase {
        ProxmoxDiskPartition Partition;
        QString Detail;
    };
    const QString mounted = Str("proxmoxDisk.mounted");
    const QString notMounted = Str("proxmoxDisk.notMounted");
    const PartitionCase partitions[] = {
        {{{}, QStringLiteral("p1"), 0, QStringLiteral("ext4"), QStringLiteral("LVM"), true},
         QStringLiteral("ext4 \u00b7 ") + mounted},
        {{{}, QStringLiteral("p2"), 0, QString(""), QStringLiteral("LVM"), false},
         QStringLiteral("LVM \u00b7 ") + notMounted},
        {{{}, QStringLiteral("p3"), 0, std::nullopt, std::nullopt, false},
         Dash + QStringLiteral(" \u00b7 ") + notMounted},
    };
    for (const auto& c : partitions) {
        const auto row = PartitionRowViewModel::From(c.Partition);
        EXPECT_EQ(row.DetailText, c.Detail);
        EXPECT_EQ(row.SizeText, App::Controls::DisplayFormat::BytesAdaptive(0));
    }
}

TEST_F(ProxmoxDiskPageTest, HiddenPageDropsAnswersAndFreesTheSmartButton)
{
    Answer(Disk());
    auto& page = Open();
    Pve.SmartGate.Closed = true;
    page.refreshSmart();
    ASSERT_TRUE(Eventually([&] { return Pve.SmartGate.Waiting() == 1; }));
    EXPECT_TRUE(page.SmartBusy());
    EXPECT_EQ(page.SmartStatusText(), Str("proxmoxDisk.smartLoading"));
    Navigator->SetWindowShown(false);
    EXPECT_FALSE(page.SmartBusy());

    // A poll answered while hidden changes nothing.
    Pve.DiskGate.Closed = true;
    Navigator->SetWindowShown(true);
    ASSERT_TRUE(Eventually([&] { return Pve.DiskGate.Waiting() == 1; }));
    Navigator->SetWindowShown(false);
    Pve.DiskAnswer = Disks::Success({}, {}, QDateTime::currentDateTimeUtc());
    Pve.DiskGate.Open();
    Pve.SmartGate.Open();
    Tests::Eventually([&] { return page.PendingWork() == 0; });
    EXPECT_TRUE(page.DiskShown());
}

TEST_F(ProxmoxDiskPageTest, ClosedWhileWaiting)
{
    Answer(Disk());
    Pve.DiskGate.Closed = true;
    Open(false);
    ASSERT_TRUE(Eventually([&] { return Pve.DiskGate.Waiting() == 1; }));
    EXPECT_TRUE(Tests::ClosePageMidway(*Navigator, Page, [&] { Pve.DiskGate.Open(); }));

    auto& page = Open();
    Pve.SmartGate.Closed = true;
    page.refreshSmart();
    ASSERT_TRUE(Eventually([&] { return Pve.SmartGate.Waiting() == 1; }));
    EXPECT_TRUE(Tests::ClosePageMidway(*Navigator, Page, [&] { Pve.SmartGate.Open(); }));
}

QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(TOLLGARD_FIXTURES_DIR "/proxmox/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QByteArray NodeName()
{
    const QByteArray list = Fixture("pve-nodes.json");
    const int at = list.indexOf("\"node\"");
    const int open = list.indexOf('"', list.indexOf(':', at) + 1);
    return list.mid(open + 1, list.indexOf('"', open + 1) - open - 1);
}

// Against the fake Proxmox VE API: the node's disk list with its partitions,
// a SMART read, and a server that presents another certificate.
TEST(ProxmoxDiskPagePeerTest, DiskSmartAndChangedCertificate)
{
    using Server = Tests::FakeProxmoxServer;
    Tests::TestPki pki;
    const auto identity = pki.SelfSigned({QStringLiteral("pve")});
    Server server(Server::Kind::Pve, identity);
    server.AddUser(QStringLiteral("root@pam"), QStringLiteral("pw"));
    const QByteArray node = "/api2/json/nodes/" + NodeName();
    server.SetRoute("GET", "/api2/json/nodes", Server::Reply{200, Fixture("pve-nodes.json")});
    server.SetRoute("GET", node + "/disks/list", Server::Reply{200, Fixture("pve-disks.json")});
    server.SetRoute("GET", node + "/disks/smart", Server::Reply{200, Fixture("pve-disk-smart-ata.json")});

    Tests::Device phone;
    auto& trust = *phone.Stores.CertificateTrust;
    auto& credentials = *phone.Credentials;
    auto tickets = std::make_shared<Core::Proxmox::ProxmoxTicketAuthService>(trust, credentials);
    Core::Proxmox::ProxmoxVeService pve(trust, credentials, {}, tickets);
    const Core::Credentials::IdentityCredential root{QUuid::createUuid(), QStringLiteral("root"),
                                                     QStringLiteral("root@pam"), QStringLiteral("pw")};
    Core::Async::WaitFor(credentials.AddIdentityAsync(root));
    auto endpoint = EndpointConfig::Create(EndpointType::ProxmoxVe, QStringLiteral("pve"), server.BaseUrl(),
                                           {Core::Endpoints::AuthMethod::Identity, root.Id});
    Core::Async::WaitFor(
        trust.SaveFingerprintAsync(endpoint.Id, Core::Tls::CertificateFingerprint::Compute(identity.Certificate)));

    std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
    roots.push_back(std::make_unique<Tests::BlankPage>());
    App::Framework::Navigator navigator(std::move(roots));
    navigator.SetWindowShown(true);
    auto* page = static_cast<ProxmoxDiskViewModel*>(
        navigator.Push(std::make_unique<ProxmoxDiskViewModel>(endpoint, QStringLiteral("/dev/nvme0n1"), pve, pve)));
    ASSERT_TRUE(Eventually([&] { return page->DiskShown() || !page->MessageText().isEmpty(); }));
    ASSERT_TRUE(page->DiskShown()) << page->MessageText().toStdString();
    EXPECT_EQ(page->HealthTone(), static_cast<int>(Tone::Success));
    EXPECT_EQ(page->WearoutText(), Str("proxmoxDisk.wearoutValue", {98}));
    EXPECT_EQ(page->Partitions()->Count(), 3);
    EXPECT_EQ(page->Partitions()->Rows()[1].value("detailText").toString(),
              QStringLiteral("EFI \u00b7 ") + Str("proxmoxDisk.mounted"));

    Core::Async::WaitFor(page->ReadSmartAsync());
    EXPECT_GT(page->SmartAttributes()->Count(), 0) << page->SmartStatusText().toStdString();
    const auto smart = server.RequestsTo(node + "/disks/smart");
    ASSERT_EQ(smart.size(), 1);
    EXPECT_TRUE(smart[0].Target.contains("disk=%2Fdev%2Fnvme0n1")) << smart[0].Target.toStdString();

    server.ReplaceIdentity(pki.SelfSigned({QStringLiteral("pve")}));
    Core::Async::WaitFor(page->PollAsync());
    EXPECT_FALSE(page->DiskShown());
    EXPECT_EQ(page->MessageTone(), static_cast<int>(Tone::Warning)) << page->MessageText().toStdString();
}

} // namespace
