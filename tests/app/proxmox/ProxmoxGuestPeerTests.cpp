#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/proxmox/ProxmoxGuestViewModel.h"
#include "core/docker/DockerSshService.h"
#include "core/ssh/HostKeyVerificationService.h"
#include "core/ssh/SshConnector.h"
#include "core/storage/SecureStorageListStores.h"
#include "tests/app/proxmox/ProxmoxGuestFakes.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/core/proxmox/ProxmoxServerFixture.h"
#include "tests/support/BlankPage.h"
#include "tests/support/HungTool.h"
#include "tests/support/PeerRequirement.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingRoutes.h"
#include "tests/support/SshTestBed.h"
#include "tests/support/SshdFixture.h"

#include <QElapsedTimer>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::ProxmoxGuestViewModel;
using Core::Proxmox::ProxmoxGuestType;
using Tests::Eventually;
using Tests::FakeProxmoxServer;

namespace {

constexpr const char* StatusPath = "/api2/json/nodes/pve1/lxc/200/status/current";
constexpr const char* StopPath = "/api2/json/nodes/pve1/lxc/200/status/stop";
// The task status of the UPID in pve-upid.json, asked of the node in it.
constexpr const char* TaskPath =
    "/api2/json/nodes/pve1/tasks/UPID%3Apve1%3A0012D000%3A0ABD0000%3A65532D00%3Aqmstart%3A100%3Aroot%40pam%3A/status";

// GET nodes/{node}/tasks/{upid}/status as the API documents it: "running"
// until the task ends, then "stopped" with its exit status.
QByteArray TaskStatus(bool running, const QByteArray& exitStatus = "OK")
{
    QByteArray data = R"({"upid":"UPID:pve1:0012D000:0ABD0000:65532D00:qmstart:100:root@pam:","node":"pve1",)"
                      R"("pid":1232896,"pstart":180158464,"starttime":1700015360,"type":"qmstart","id":"100",)"
                      R"("user":"root@pam","status":")";
    data += running ? QByteArray("running\"") : "stopped\",\"exitstatus\":\"" + exitStatus + '"';
    return "{\"data\":" + data + "}}";
}

// The guest page of container 200 on the fake node, with the real service
// and the real settle delay; the node reports the container running until
// `Stopped` is set.
class ProxmoxGuestPeerTest : public Core::Proxmox::Testing::ProxmoxServerTest {
protected:
    void SetUp() override
    {
        StartNode();
        OpenPage(Docker);
        ASSERT_TRUE(Eventually([&] { return Page->PendingWork() == 0 && !Page->StateText().isEmpty(); }))
            << Page->StatusText().toStdString();
    }

    void StartNode()
    {
        Start(FakeProxmoxServer::Kind::Pve);
        Node = Endpoint(Core::Endpoints::EndpointType::ProxmoxVe, Core::Endpoints::AuthMethod::Identity);
        Server->SetRoute("GET", StatusPath, [this](const FakeProxmoxServer::Request&) {
            QByteArray body = Core::Proxmox::Testing::Fixture("pve-lxc-status.json");
            if (Stopped) {
                body.replace("\"status\":\"running\"", "\"status\":\"stopped\"");
            }
            return FakeProxmoxServer::Reply{200, body};
        });
        Server->SetRoute("GET", "/api2/json/nodes/pve1/lxc/200/interfaces",
                         FakeProxmoxServer::Reply{200, Core::Proxmox::Testing::Fixture("pve-lxc-interfaces.json")});
        Server->SetRoute("POST", StopPath, [this](const FakeProxmoxServer::Request&) {
            Stopped = true;
            auto reply = FakeProxmoxServer::Reply{200, Core::Proxmox::Testing::Fixture("pve-upid.json")};
            reply.Delay = StopTakes;
            return reply;
        });
        Server->SetRoute("GET", TaskPath, [this](const FakeProxmoxServer::Request&) {
            const bool running = ++TaskReads <= TaskRunsFor;
            return FakeProxmoxServer::Reply{200, TaskStatus(running, TaskExit)};
        });
    }

    // Pushes the page and shows the window; `beforeShown` sets the page up
    // before its first poll.
    void OpenPage(Core::Docker::IDockerSshService& docker,
                  const std::function<void(ProxmoxGuestViewModel&)>& beforeShown = {})
    {
        std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
        roots.push_back(std::make_unique<Tests::BlankPage>());
        Navigator = std::make_unique<App::Framework::Navigator>(std::move(roots));
        Page = static_cast<ProxmoxGuestViewModel*>(Navigator->Push(std::make_unique<ProxmoxGuestViewModel>(
            Node, 200, ProxmoxGuestType::Lxc, QStringLiteral("dns"), Pve(), GuestDocker,
            App::Pages::GuestSshPanelServices{Stores.Credentials, Stores.HostKeys, Probe, Dialogs, Routes, &docker, {}},
            App::Pages::ObjectActionGroup::DefaultSettleDelay,
            Core::Proxmox::ProxmoxTaskWait{std::chrono::seconds(20), std::chrono::milliseconds(50)})));
        if (beforeShown) {
            beforeShown(*Page);
        }
        Navigator->SetWindowShown(true);
    }
    void TearDown() override
    {
        Navigator.reset();
        Tests::Wait(std::chrono::milliseconds(20));
    }

    bool PowerButtonsDisabled() const
    {
        const auto& actions = *Page->Actions();
        return actions.Running() || (!actions.StartEnabled() && !actions.StopEnabled());
    }
    bool FollowsStopped() const
    {
        const auto& actions = *Page->Actions();
        return !actions.Running() && actions.StartEnabled() && !actions.StopEnabled() && !Page->ConsoleEnabled();
    }
    void StopAccepted()
    {
        Page->stop();
        ASSERT_TRUE(Eventually([&] { return Dialogs.IsOpen(); }));
        Dialogs.answer(true);
        ASSERT_TRUE(Eventually([&] { return Server->RequestsTo(StopPath).size() == 1; }));
    }

    Core::Endpoints::EndpointConfig Node;
    App::Framework::DialogService Dialogs;
    Tests::RecordingRoutes Routes;
    Core::Storage::SecureStorageGuestDockerConfigStore GuestDocker{Stores.Storage};
    Core::Ssh::HostKeyVerificationService Probe;
    Tests::FakeGuestDocker Docker;
    std::unique_ptr<App::Framework::Navigator> Navigator;
    ProxmoxGuestViewModel* Page = nullptr;
    bool Stopped = false;
    std::chrono::milliseconds StopTakes{300};
    int TaskReads = 0;
    int TaskRunsFor = 0;
    QByteArray TaskExit = "OK";
};

// The same page whose guest runs its Docker host behind a loopback sshd,
// reached with a stored connection (an identity, the pinned host key), whose
// `docker` never returns.
class ProxmoxGuestHungDockerTest : public ProxmoxGuestPeerTest {
protected:
    void SetUp() override
    {
        TOLLGARD_REQUIRE_SSHD();
        Tests::SshdFixture::Options options;
        options.FakeToolsFirstInPath = true;
        Sshd = Tests::SshdFixture::Start(options);
        ASSERT_TRUE(Sshd);
        Hung.emplace(*Sshd, QStringLiteral("docker"));
        StartNode();
        const Core::Credentials::IdentityCredential login{QUuid::createUuid(), QStringLiteral("guest"),
                                                          QString::fromLatin1(Tests::SshdFixture::User),
                                                          QString::fromLatin1(Tests::SshdFixture::Password)};
        Stores.AddIdentity(login);
        const auto stored = Tests::FixtureGuestDocker(*Sshd, Node.Id, 200, login.Id);
        Core::Async::WaitFor(GuestDocker.SaveAsync(stored));
        Stores.SetHostKeyPin(stored.Id, Sshd->HostKeyFingerprint());
        OpenPage(GuestDockerOverSsh,
                 [](ProxmoxGuestViewModel& page) { page.GuestSsh()->SetContainerListBudget(ListingBudget); });
        ASSERT_TRUE(Eventually([&] { return !Page->StateText().isEmpty(); })) << Page->StatusText().toStdString();
    }

    static constexpr std::chrono::seconds ListingBudget{8};
    std::unique_ptr<Tests::SshdFixture> Sshd;
    std::optional<Tests::HungTool> Hung;
    Core::Ssh::SshConnector Connector{Stores.Credentials, Stores.HostKeys};
    Core::Docker::DockerSshService GuestDockerOverSsh{Connector};
};

} // namespace

// A stop against the node: the four power buttons go off and the line says
// what runs while the node works; the outcome shows, and about two seconds
// later the page asks for the status again, which sets the buttons from the
// stopped container.
TEST_F(ProxmoxGuestPeerTest, StopDisablesTheButtonsAndPollsAgainAfterSettling)
{
    EXPECT_EQ(Page->StateText(), QStringLiteral("Running"));
    EXPECT_EQ(Page->IpAddress(), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(Page->CpuText(), QStringLiteral("0.1% of 1 core"));
    const auto pollsBefore = Server->RequestsTo(StatusPath).size();

    StopAccepted();
    EXPECT_TRUE(PowerButtonsDisabled());
    EXPECT_EQ(Page->Actions()->StatusText(),
              QStringLiteral("Stop in progress… (following the node's task for up to 20 s)"));

    ASSERT_TRUE(Eventually([&] { return Page->Actions()->StatusTone() == App::Theme::Tone::Success; }));
    QElapsedTimer settling;
    settling.start();
    EXPECT_TRUE(PowerButtonsDisabled());
    EXPECT_EQ(Server->RequestsTo(StatusPath).size(), pollsBefore);
    ASSERT_TRUE(Eventually([&] { return Server->RequestsTo(StatusPath).size() > pollsBefore; }));
    EXPECT_GE(settling.elapsed(), 1800);
    EXPECT_LT(settling.elapsed(), 4500);
    ASSERT_TRUE(Eventually([&] { return FollowsStopped(); }));
    EXPECT_EQ(Page->StateText(), QStringLiteral("Stopped"));
}

// Leaving while the node still works on the stop, then coming back: the
// late answer changed nothing and polled nothing, and the buttons follow the
// container's state again, not an action flag left behind.
TEST_F(ProxmoxGuestPeerTest, LeavingMidRequestAndReturningLeavesTheButtonsFollowingTheState)
{
    StopTakes = std::chrono::milliseconds(600);
    StopAccepted();
    Navigator->SetWindowShown(false);
    const auto pollsBefore = Server->RequestsTo(StatusPath).size();
    ASSERT_TRUE(Eventually([&] { return Page->PendingWork() == 0; }));
    EXPECT_FALSE(Page->Actions()->Running());
    Tests::Wait(std::chrono::milliseconds(300));
    EXPECT_EQ(Server->RequestsTo(StatusPath).size(), pollsBefore);

    Navigator->SetWindowShown(true);
    ASSERT_TRUE(Eventually([&] { return Page->PendingWork() == 0 && FollowsStopped(); }));
    EXPECT_EQ(Server->RequestsTo(StatusPath).size(), pollsBefore + 1);
}

// The node accepts the stop and starts its task, which then fails (a
// container locked by a running backup): the line stays "in progress" while
// the task runs and then shows the task's own message in the danger tone,
// never a success.
TEST_F(ProxmoxGuestPeerTest, ATaskThatFailsAfterItWasAcceptedShowsItsMessage)
{
    TaskRunsFor = 3;
    TaskExit = "CT is locked (backup)";
    StopAccepted();
    ASSERT_TRUE(Eventually([&] { return TaskReads >= 2; }));
    EXPECT_EQ(Page->Actions()->StatusTone(), App::Theme::Tone::Neutral);
    ASSERT_TRUE(Eventually([&] { return Page->Actions()->StatusTone() != App::Theme::Tone::Neutral; }));
    EXPECT_EQ(Page->Actions()->StatusTone(), App::Theme::Tone::Danger);
    EXPECT_EQ(Page->Actions()->StatusText(),
              QStringLiteral("Stop failed. The host reported an error. Details: CT is locked (backup)"));
    EXPECT_EQ(TaskReads, 4);
}

// A guest whose docker hangs keeps the guest's own status polls going: each
// tick asks the node for the status while the listing waits (the listing
// used to be awaited inside the poll, and no tick polled until it ended),
// and no second listing starts beside the hung one. The listing is given up
// after its budget and says so, the remote docker ends with its session, and
// a docker that answers again clears the line.
TEST_F(ProxmoxGuestHungDockerTest, AHungDockerNeverHoldsTheStatusPolls)
{
    auto& panel = *Page->GuestSsh();
    const QString timedOut =
        App::Localization::Text("failure.sentence", {App::Localization::Text("guestSsh.containersAction"),
                                                     App::Localization::Text("failure.timedOut")});
    ASSERT_TRUE(Eventually([&] { return Hung->Calls().size() == 1; })) << panel.ContainersStatusText().toStdString();
    const auto polls = Server->RequestsTo(StatusPath).size();
    for (int tick = 0; tick < 3; ++tick) {
        Core::Async::WaitFor(Page->TickAsync());
    }
    EXPECT_EQ(Server->RequestsTo(StatusPath).size(), polls + 3);
    EXPECT_EQ(Page->StateText(), QStringLiteral("Running"));
    EXPECT_TRUE(Page->ObjectShown()) << Page->StatusText().toStdString();
    ASSERT_NE(panel.ContainersStatusText(), timedOut) << "the ticks came after the listing's budget";
    EXPECT_EQ(Hung->Calls().size(), 1);

    ASSERT_TRUE(Eventually([&] { return panel.ContainersStatusText() == timedOut; }))
        << panel.ContainersStatusText().toStdString();
    EXPECT_EQ(panel.ContainersStatusTone(), App::Theme::Tone::Danger);
    EXPECT_TRUE(Eventually([&] { return Hung->Running().isEmpty(); })) << "the remote docker still runs";

    Sshd->WriteTool(QStringLiteral("docker"), QStringLiteral("#!/bin/sh\nexit 0\n"));
    Core::Async::WaitFor(Page->TickAsync());
    ASSERT_TRUE(Eventually([&] { return panel.ContainersStatusText() != timedOut; }));
    EXPECT_EQ(panel.ContainersStatusText(), App::Localization::Text("guestSsh.noContainers"));
}
