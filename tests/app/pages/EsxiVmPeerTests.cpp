// The ESXi virtual machine page against the loopback sshd with vim-cmd faked
// on the test account's PATH, and its console's trust step against
// openssl s_server.
#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/esxi/EsxiVmViewModel.h"
#include "core/esxi/EsxiConsoleTicketService.h"
#include "core/docker/DockerSshService.h"
#include "core/esxi/EsxiSshService.h"
#include "core/ssh/HostKeyVerificationService.h"
#include "core/storage/SecureStorageListStores.h"
#include "core/tls/CertificateFingerprint.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/BlankPage.h"
#include "tests/support/HungTool.h"
#include "tests/support/OpenSslServer.h"
#include "tests/support/PeerRequirement.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingRoutes.h"
#include "tests/support/TestPki.h"
#include "tests/support/WorkloadTestBed.h"

#include <QElapsedTimer>
#include <QStandardPaths>

#include <functional>

using namespace Tollgard;
using App::Pages::EsxiVmViewModel;
using App::Theme::Tone;
using Tests::Eventually;
using Tests::ScriptedTool;

namespace {

const QByteArray Listing = "Vmid   Name    File                        Guest OS        Version   Annotation\n"
                           "7      web01   [datastore1] web01/web01.vmx ubuntu64Guest  vmx-19\n";

QByteArray Summary(const char* powerState)
{
    return QByteArray("Listsummary:\n(vim.vm.Summary) {\n   runtime = (vim.vm.RuntimeInfo) {\n      powerState = \"") +
           powerState +
           "\",\n   },\n   config = (vim.vm.Summary.ConfigSummary) {\n      name = \"web01\",\n"
           "      memorySizeMB = 4096,\n      numCpu = 2,\n   },\n}\n";
}

class EsxiVmPeerTest : public Tests::WorkloadServiceTest {
protected:
    void SetUp() override
    {
        InstallTool(QStringLiteral("vim-cmd"));
        if (!s_sshd) {
            return;
        }
        VimCmd().SetAnswer("vmsvc/getallvms", {Listing});
        VimCmd().SetAnswer("vmsvc/get.summary", {Summary("poweredOff")});
        VimCmd().SetDefaultAnswer({{}, "not faked\n", 1});
    }
    void TearDown() override
    {
        Navigator.reset();
        Tests::Wait(std::chrono::milliseconds(20));
    }

    ScriptedTool& VimCmd() { return *Tool; }

    // `beforeShown` sets the page up before its first poll.
    EsxiVmViewModel& Open(Core::Esxi::IEsxiConsoleTicketService& tickets,
                          const std::function<void(EsxiVmViewModel&)>& beforeShown = {})
    {
        std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
        roots.push_back(std::make_unique<Tests::BlankPage>());
        Navigator = std::make_unique<App::Framework::Navigator>(std::move(roots));
        auto* page = static_cast<EsxiVmViewModel*>(
            Navigator->Push(std::make_unique<EsxiVmViewModel>(Endpoint, 7, QStringLiteral("web01"),
                                                              EsxiVmViewModel::Services{Esxi,
                                                                                        tickets,
                                                                                        Bed.Stores.Trust,
                                                                                        Dialogs,
                                                                                        Routes,
                                                                                        GuestConfigs,
                                                                                        Bed.Stores.Credentials,
                                                                                        Bed.Stores.HostKeys,
                                                                                        Probe,
                                                                                        Docker,
                                                                                        {}})));
        if (beforeShown) {
            beforeShown(*page);
        }
        Navigator->SetWindowShown(true);
        return *page;
    }

    // Polls end when the page has nothing left under way.
    static bool Settled(EsxiVmViewModel& page)
    {
        // A login over the loaded loopback may take a while.
        for (int i = 0; i < 6; ++i) {
            if (Eventually([&] { return page.PendingWork() == 0; })) {
                return true;
            }
        }
        return false;
    }

    qsizetype SummaryReads() const
    {
        const auto calls = Tool->Calls();
        return std::count_if(calls.begin(), calls.end(), [](const QStringList& call) {
            return call.value(0) == QStringLiteral("vmsvc/get.summary");
        });
    }

    int PowerOns() const
    {
        const auto calls = Tool->Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), QStringList{"vmsvc/power.on", "7"}));
    }

    Core::Esxi::EsxiSshService Esxi{Bed.Connector};
    Core::Storage::SecureStorageEsxiGuestDockerConfigStore GuestConfigs{Bed.Stores.Storage};
    Core::Docker::DockerSshService Docker{Bed.Connector};
    Core::Ssh::HostKeyVerificationService Probe;
    Core::Esxi::EsxiConsoleTicketService Tickets{Bed.Stores.Credentials, Bed.Stores.Trust};
    App::Framework::DialogService Dialogs;
    Tests::RecordingRoutes Routes;
    std::unique_ptr<App::Framework::Navigator> Navigator;
};

} // namespace

// Start sends the power-on command once and, about two seconds after the
// host's answer, polls again and finds the machine running.
TEST_F(EsxiVmPeerTest, StartPowersOnOnceAndPollsAgain)
{
    auto& page = Open(Tickets);
    ASSERT_TRUE(Settled(page));
    ASSERT_TRUE(page.ObjectShown()) << page.StatusText().toStdString();
    ASSERT_TRUE(page.Actions()->StartEnabled());
    VimCmd().SetAnswer("vmsvc/power.on", {"Powering on VM:\n"});

    QElapsedTimer clock;
    clock.start();
    page.start();
    ASSERT_TRUE(Eventually([&] { return PowerOns() == 1; }));
    VimCmd().SetAnswer("vmsvc/get.summary", {Summary("poweredOn")});
    const qsizetype listingsBefore = VimCmd().Calls().count(QStringList{"vmsvc/getallvms"});
    ASSERT_TRUE(Eventually([&] { return page.Actions()->StatusTone() == Tone::Success; }));
    ASSERT_TRUE(Settled(page));
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_EQ(PowerOns(), 1);
    EXPECT_EQ(VimCmd().Calls().count(QStringList{"vmsvc/getallvms"}), listingsBefore + 1) << VimCmd().Calls().size();
    EXPECT_EQ(page.StateText(), QStringLiteral("Running"));
    EXPECT_TRUE(page.Actions()->StopEnabled());
}

// A command the host refuses shows what it wrote on standard error.
TEST_F(EsxiVmPeerTest, AFailingCommandShowsTheHostsWords)
{
    auto& page = Open(Tickets);
    ASSERT_TRUE(Settled(page));
    VimCmd().SetAnswer("vmsvc/power.on", {{}, "vim.fault.InvalidPowerState: already powered on\n", 1});
    page.start();
    ASSERT_TRUE(Eventually([&] { return PowerOns() == 1; }));
    ASSERT_TRUE(Settled(page));
    EXPECT_EQ(page.Actions()->StatusTone(), Tone::Danger);
    EXPECT_TRUE(
        page.Actions()->StatusText().contains(QStringLiteral("vim.fault.InvalidPowerState: already powered on")))
        << page.Actions()->StatusText().toStdString();
}

// A machine whose guest's docker hangs keeps the machine's own polls going:
// each tick reads the machine while the guest's listing waits, no second
// listing starts beside it, and the listing is given up after its budget and
// says so, ending the remote docker with its session.
TEST_F(EsxiVmPeerTest, AHungDockerInTheGuestNeverHoldsTheMachinesPolls)
{
    Tests::HungTool hung(*s_sshd, QStringLiteral("docker"));
    // The guest's Docker host is the same loopback sshd, stored with its pin.
    const auto stored =
        Tests::FixtureGuestDocker(*s_sshd, Endpoint.Id, 7, Endpoint.Auth.CredentialId.value_or(QUuid()));
    Core::Async::WaitFor(GuestConfigs.SaveAsync(stored));
    Bed.Stores.SetHostKeyPin(stored.Id, s_sshd->HostKeyFingerprint());
    constexpr std::chrono::seconds budget{8};
    auto& page = Open(Tickets, [&](EsxiVmViewModel& opened) { opened.GuestSsh()->SetContainerListBudget(budget); });
    auto& panel = *page.GuestSsh();
    ASSERT_TRUE(Eventually([&] { return hung.Calls().size() == 1 && page.ObjectShown(); }))
        << page.StatusText().toStdString();
    const QString timedOut =
        App::Localization::Text("failure.sentence", {App::Localization::Text("guestSsh.containersAction"),
                                                     App::Localization::Text("failure.timedOut")});
    ASSERT_TRUE(Eventually([&] { return !page.StateText().isEmpty(); }));

    const auto reads = SummaryReads();
    for (int tick = 0; tick < 3; ++tick) {
        Core::Async::WaitFor(page.TickAsync());
    }
    EXPECT_EQ(SummaryReads(), reads + 3);
    EXPECT_TRUE(page.ObjectShown()) << page.StatusText().toStdString();
    ASSERT_NE(panel.ContainersStatusText(), timedOut) << "the ticks came after the listing's budget";
    EXPECT_EQ(hung.Calls().size(), 1);

    ASSERT_TRUE(Eventually([&] { return panel.ContainersStatusText() == timedOut; }))
        << panel.ContainersStatusText().toStdString();
    EXPECT_EQ(panel.ContainersStatusTone(), Tone::Danger);
    EXPECT_TRUE(Eventually([&] { return hung.Running().isEmpty(); })) << "the remote docker still runs";
    s_sshd->WriteTool(QStringLiteral("docker"), QStringLiteral("#!/bin/sh\nexit 0\n"));
}

// A machine the host no longer lists, and a host whose key changed: the
// sections give way to the reason.
TEST_F(EsxiVmPeerTest, AGoneMachineAndAChangedHostKey)
{
    VimCmd().SetAnswer("vmsvc/getallvms", {"Vmid   Name    File\n"});
    auto& page = Open(Tickets);
    ASSERT_TRUE(Settled(page));
    EXPECT_FALSE(page.ObjectShown());
    EXPECT_EQ(page.StatusText(), QStringLiteral("The host does not list this virtual machine."));
    EXPECT_EQ(page.StatusTone(), Tone::Neutral);

    VimCmd().SetAnswer("vmsvc/getallvms", {Listing});
    Core::Async::WaitFor(page.PollAsync());
    EXPECT_TRUE(page.ObjectShown());

    Bed.Stores.SetHostKeyPin(Endpoint.Id, QStringLiteral("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    const auto before = VimCmd().Calls().size();
    Core::Async::WaitFor(page.PollAsync());
    EXPECT_FALSE(page.ObjectShown());
    EXPECT_EQ(page.StatusTone(), Tone::Warning);
    EXPECT_FALSE(page.StatusText().isEmpty());
    // The guest's panel is the guest's, not the host's: it stays usable.
    ASSERT_NE(page.GuestSsh(), nullptr);
    EXPECT_TRUE(page.GuestSsh()->IsLoaded());
    EXPECT_TRUE(page.GuestSsh()->SetupShown());
    EXPECT_EQ(VimCmd().Calls().size(), before);
}

// The console's first use against a real TLS server on a port of its own:
// the probe meets that server, the question shows its fingerprint, the
// accepted one is pinned under the endpoint, and the next click opens the
// console without a question.
TEST_F(EsxiVmPeerTest, ConsoleTrustOnFirstUse)
{
    TOLLGARD_REQUIRE_AVAILABLE("openssl", QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()
                                              ? std::optional(QStringLiteral("no openssl command"))
                                              : std::nullopt);
    Tests::TestPki pki;
    const auto identity = pki.SelfSigned({QStringLiteral("127.0.0.1")});
    Tests::OpenSslServer server({identity, {}, true});
    ASSERT_TRUE(server.IsRunning());
    Core::Esxi::EsxiConsoleTicketService tickets(Bed.Stores.Credentials, Bed.Stores.Trust, server.Port());
    const QString fingerprint = Core::Tls::CertificateFingerprint::Compute(identity.Certificate);

    auto& page = Open(tickets);
    ASSERT_TRUE(Settled(page));
    page.openConsole();
    ASSERT_TRUE(Eventually([&] { return Dialogs.IsOpen(); }));
    EXPECT_TRUE(Dialogs.IsQuestion());
    EXPECT_TRUE(Dialogs.Message().contains(fingerprint)) << Dialogs.Message().toStdString();
    Dialogs.answer(true);
    ASSERT_TRUE(Settled(page));
    EXPECT_EQ(Bed.Stores.CertificatePinSaves(), 1);
    EXPECT_EQ(Core::Async::WaitFor(Bed.Stores.Trust.GetFingerprintAsync(Endpoint.Id)), fingerprint);
    EXPECT_EQ(Routes.Taken.size(), 1);

    page.openConsole();
    ASSERT_TRUE(Settled(page));
    EXPECT_FALSE(Dialogs.IsOpen());
    EXPECT_EQ(Routes.Taken.size(), 2);
    EXPECT_EQ(Bed.Stores.CertificatePinSaves(), 1);
}
