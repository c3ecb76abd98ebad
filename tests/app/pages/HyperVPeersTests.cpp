// The Hyper-V machine page against the loopback sshd, whose `powershell`
// plays a Windows host running Hyper-V and, through the stored guest target,
// that machine's Windows guest with IIS and SQL Server.
#include "app/localization/AppStrings.h"
#include "app/pages/hyperv/HyperVVmViewModel.h"
#include "core/async/WaitFor.h"
#include "core/host/ProcessListSshService.h"
#include "core/hyperv/HyperVSshService.h"
#include "core/iis/IisSshService.h"
#include "core/mssql/MssqlSshService.h"
#include "core/storage/SecureStorageListStores.h"
#include "tests/app/pages/PageBed.h"
#include "tests/support/PeerRequirement.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingRoutes.h"
#include "tests/support/ScriptedTool.h"
#include "tests/support/SshTestBed.h"
#include "tests/support/SshdFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Tollgard;
using App::Localization::Text;
using App::Pages::HyperVVmViewModel;
using App::Theme::Tone;
using Core::HyperV::HyperVGuestSshConfig;
using Tests::Eventually;

namespace {

// Answers each script by what it asks for (the machine list, the guest's
// processes, sites, databases, a kill) and writes one line per script to
// its log: the kind, and for a kill the id.
const char* const FakePowerShell = R"SH(#!/bin/sh
dir='@DIR@'
script=$(printf '%s' "$4" | base64 -d | iconv -f UTF-16LE -t UTF-8)
case "$script" in
*taskkill*) echo "kill $(printf '%s' "$script" | grep -o 'PID -*[0-9]*')" >> "$dir/log"; echo 'SUCCESS: The process has been terminated.' ;;
*Get-VM*) echo vms >> "$dir/log"; cat "$dir/vms.json" ;;
*Get-Process*) echo processes >> "$dir/log"; cat "$dir/processes.json" ;;
*WebAdministration*) echo sites >> "$dir/log"; cat "$dir/sites.json" ;;
*sys.databases*) echo databases >> "$dir/log"; cat "$dir/databases.json" ;;
*) echo unknown >> "$dir/log"; echo 'not scripted' >&2; exit 1 ;;
esac
)SH";

const QByteArray RunningWeb01 = R"([{"Id":"2d3f1c0e-5b7a-4c1d-9e8f-0a1b2c3d4e5f","Name":"Web01","State":"Running",)"
                                R"("CpuUsagePercent":3,"MemoryAssignedBytes":4294967296,"UptimeSeconds":1047600}])";

class HyperVPeersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!Tests::SshdFixture::UnavailableReason()) {
            Tests::SshdFixture::Options options;
            options.FakeToolsFirstInPath = true;
            s_sshd = Tests::SshdFixture::Start(options);
        }
    }
    static void TearDownTestSuite() { s_sshd.reset(); }

    void SetUp() override
    {
        TOLLGARD_REQUIRE_SSHD();
        ASSERT_TRUE(s_sshd);
        m_dir = s_sshd->Directory() + QStringLiteral("/hyperv-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDir().mkpath(m_dir);
        // The tool runs as the test account, which must write its log.
        ::chmod(QFile::encodeName(m_dir).constData(), 0777);
        s_sshd->WriteTool(QStringLiteral("powershell"), QString::fromLatin1(FakePowerShell).replace("@DIR@", m_dir));
        Write("vms.json", RunningWeb01);
        Write("processes.json", Tests::ScriptedTool::Fixture(QStringLiteral("host/windows-processes.json")));
        Write("sites.json", Tests::ScriptedTool::Fixture(QStringLiteral("iis/sites.json")));
        Write("databases.json", Tests::ScriptedTool::Fixture(QStringLiteral("mssql/databases.json")));
        m_host = m_bed.PasswordEndpoint(*s_sshd);
        m_host.Type = Core::Endpoints::EndpointType::WindowsSsh;
    }

    void Write(const char* name, const QByteArray& bytes)
    {
        QFile file(m_dir + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QStringList Log() const
    {
        QFile file(m_dir + QStringLiteral("/log"));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The guest of Web01 reached at the same sshd with the test account.
    HyperVGuestSshConfig StoreGuest()
    {
        HyperVGuestSshConfig config;
        config.Id = QUuid::createUuid();
        config.HyperVEndpointId = m_host.Id;
        config.VmName = QStringLiteral("Web01");
        config.IpAddress = s_sshd->Address();
        config.Method = Core::Endpoints::AuthMethod::Identity;
        config.CredentialId = *m_host.Auth.CredentialId;
        Core::Async::WaitFor(m_configs.SaveAsync(config));
        return config;
    }

    struct Bed : Tests::PageBed<HyperVVmViewModel> {
        using PageBed::PageBed;
    };

    std::unique_ptr<Bed> Open()
    {
        return std::make_unique<Bed>([this](App::Framework::DialogService& dialogs) {
            App::Pages::HyperVGuestServices guest{
                m_processes, m_iis, m_mssql, m_configs, m_bed.Stores.Credentials, m_bed.Stores.HostKeys, m_probe, {}};
            return std::make_unique<HyperVVmViewModel>(
                m_host, QUuid(QStringLiteral("2d3f1c0e-5b7a-4c1d-9e8f-0a1b2c3d4e5f")), QStringLiteral("Web01"),
                m_hyperV, guest, dialogs, m_routes, std::chrono::milliseconds(40));
        });
    }

    static inline std::unique_ptr<Tests::SshdFixture> s_sshd;
    QString m_dir;
    Tests::SshTestBed m_bed;
    Core::Endpoints::EndpointConfig m_host;
    Core::HyperV::HyperVSshService m_hyperV{m_bed.Connector};
    Core::Host::WindowsProcessListSshService m_processes{m_bed.Connector};
    Core::Iis::IisSshService m_iis{m_bed.Connector};
    Core::Mssql::MssqlSshService m_mssql{m_bed.Connector};
    Core::Storage::SecureStorageHyperVGuestSshConfigStore m_configs{m_bed.Stores.Storage};
    Core::Ssh::HostKeyVerificationService m_probe;
    Tests::RecordingRoutes m_routes;
};

// Waits out the slow loopback logins of a sanitizer build.
bool Patiently(const std::function<bool()>& condition)
{
    for (int i = 0; i < 6; ++i) {
        if (Eventually(condition)) {
            return true;
        }
    }
    return false;
}

} // namespace

// The host lists a "Web01" under another id: that is another machine, so
// the page says its own is not listed (in the neutral tone: the host
// answered).
TEST_F(HyperVPeersTest, AnotherMachineOfTheNameIsNotListed)
{
    Write("vms.json", QByteArray(RunningWeb01).replace("2d3f1c0e", "7e4a9b20"));
    StoreGuest();
    auto bed = Open();
    auto& page = *bed->Shown;
    ASSERT_TRUE(Patiently([&] { return !page.StatusText().isEmpty(); }));
    EXPECT_FALSE(page.ObjectShown());
    EXPECT_EQ(page.StatusText(), Text("hyperv.notListed"));
    EXPECT_EQ(page.StatusTone(), Tone::Neutral);
    ASSERT_TRUE(Patiently([&] { return page.PendingWork() == 0; }));
    EXPECT_EQ(Log().count(QStringLiteral("vms")), 1);
}

// A running machine offers exactly shut down, stop and reboot. Its guest,
// through the stored target, lists its processes busiest first, its IIS
// sites and its databases. A kill of "-1" is refused before anything is
// sent; a kill of a listed id reaches the guest and the lists are asked
// again.
TEST_F(HyperVPeersTest, RunningMachineAndItsGuest)
{
    StoreGuest();
    auto bed = Open();
    auto& page = *bed->Shown;
    auto& processes = *page.GuestProcesses();
    ASSERT_TRUE(Patiently([&] { return processes.Visible() && page.PendingWork() == 0; }))
        << page.StatusText().toStdString();
    EXPECT_TRUE(page.ObjectShown());
    EXPECT_FALSE(page.Actions()->StartEnabled());
    EXPECT_TRUE(page.Actions()->StopEnabled());
    EXPECT_TRUE(page.ConsoleEnabled());
    EXPECT_EQ(page.StateText(), QStringLiteral("Running"));

    ASSERT_EQ(processes.SortedProcesses().size(), 2);
    EXPECT_EQ(processes.SortedProcesses().at(0).Name, QStringLiteral("sqlservr"));
    ASSERT_TRUE(page.GuestSitesVisible());
    EXPECT_EQ(page.GuestSites()->Count(), 2);
    EXPECT_EQ(page.GuestSites()->Rows().at(0).value(QStringLiteral("name")), QStringLiteral("Default Web Site"));
    ASSERT_TRUE(page.GuestDatabasesVisible());
    EXPECT_EQ(page.GuestDatabases()->Count(), 3);
    EXPECT_EQ(page.GuestDatabases()->Rows().at(2).value(QStringLiteral("stateTone")), static_cast<int>(Tone::Neutral));
    EXPECT_TRUE(page.GuestMessage().isEmpty());
    // Loading the target and finding the machine each poll the guest; the
    // newer drops the older, whose commands may or may not have gone out.
    const auto log = Log();
    const auto polls = log.count(QStringLiteral("processes"));
    for (const char* kind : {"processes", "sites", "databases"}) {
        EXPECT_GE(log.count(QString::fromLatin1(kind)), 1) << kind;
    }

    processes.openKill(0);
    processes.setKillPid(QStringLiteral("-1"));
    processes.confirmKill();
    ASSERT_TRUE(Eventually([&] { return bed->Dialogs.IsOpen(); }));
    EXPECT_EQ(bed->Dialogs.Message(), Text("detail.kill.invalidPid"));
    bed->Answer(true);
    EXPECT_TRUE(processes.KillPanelVisible());
    processes.setKillPid(QStringLiteral("2244"));
    processes.confirmKill();
    ASSERT_TRUE(Patiently([&] { return bed->Dialogs.IsOpen(); }));
    EXPECT_EQ(bed->Dialogs.Message(),
              Text("detail.actionSucceeded", {Text("detail.kill.action", {QStringLiteral("2244")})}));
    bed->Answer(true);
    ASSERT_TRUE(Patiently([&] { return Log().count(QStringLiteral("processes")) > polls && page.PendingWork() == 0; }));
    EXPECT_EQ(Log().filter(QStringLiteral("kill")), QStringList{"kill PID 2244"});
}

// The guest's host key is no longer the one pinned for its target: the
// guest data says so as a warning, and no command reaches the guest (the
// host's own list still does). Testing the target again asks about the new
// key, showing it; declined, nothing is sent and the pin stays.
TEST_F(HyperVPeersTest, ChangedGuestHostKeySendsNothing)
{
    const auto guest = StoreGuest();
    m_bed.Stores.SetHostKeyPin(guest.Id, QStringLiteral("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    auto bed = Open();
    auto& page = *bed->Shown;
    ASSERT_TRUE(Patiently([&] { return !page.GuestMessage().isEmpty() && page.PendingWork() == 0; }));
    EXPECT_EQ(page.GuestMessageTone(), static_cast<int>(Tone::Warning));
    EXPECT_FALSE(page.GuestProcesses()->Visible());
    EXPECT_FALSE(page.GuestSitesVisible());
    EXPECT_FALSE(page.GuestDatabasesVisible());
    EXPECT_TRUE(page.ObjectShown());
    EXPECT_EQ(Log(), QStringList{"vms"});

    auto& panel = *page.GuestSsh();
    panel.editSettings();
    panel.test();
    ASSERT_TRUE(Patiently([&] { return bed->Dialogs.IsOpen(); }));
    EXPECT_TRUE(bed->Dialogs.Message().contains(s_sshd->HostKeyFingerprint())) << bed->Dialogs.Message().toStdString();
    bed->Answer(false);
    ASSERT_TRUE(Patiently([&] { return !panel.Testing() && page.PendingWork() == 0; }));
    EXPECT_EQ(panel.TestStatusTone(), Tone::Warning);
    EXPECT_EQ(Log(), QStringList{"vms"});
    EXPECT_EQ(m_bed.Stores.HostKeyPin(guest.Id),
              std::optional<QString>(QStringLiteral("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")));
}
