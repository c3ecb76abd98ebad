// The guest SSH panel drawn headless: the setup form of a Windows guest with
// nothing stored, and a demonstration Docker guest's containers.
#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "tests/support/BlankPage.h"
#include "app/framework/PageViewModel.h"
#include "app/pages/parts/guestssh/GuestSshPanelViewModel.h"
#include "core/async/WaitFor.h"
#include "core/docker/DockerSshService.h"
#include "core/ssh/HostKeyVerificationService.h"
#include "tests/support/QuickTestSupport.h"
#include "tests/support/RecordingRoutes.h"
#include "tests/support/SshTestBed.h"

#include <QQmlContext>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace Tollgard;
using App::Pages::GuestSshPanelViewModel;

namespace {

class HostPage final : public App::Framework::PageViewModel {
public:
    HostPage(App::Pages::GuestSshPanelServices services, std::unique_ptr<App::Pages::GuestSshTarget> target)
    {
        Panel = new GuestSshPanelViewModel(*this, PageLifetime(), std::move(services), std::move(target), this);
    }
    QUrl PageUrl() const override { return {}; }

    GuestSshPanelViewModel* Panel = nullptr;
};

class NoGuests final : public Core::HyperV::IHyperVGuestSshConfigStore {
public:
    QCoro::Task<std::optional<Core::HyperV::HyperVGuestSshConfig>> GetAsync(QUuid, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<QList<Core::HyperV::HyperVGuestSshConfig>> GetAllAsync() override { co_return {}; }
    QCoro::Task<> SaveAsync(Core::HyperV::HyperVGuestSshConfig) override { co_return; }
    QCoro::Task<> DeleteAsync(QUuid, QString) override { co_return; }
};

class NoDockerGuests final : public Core::Docker::IGuestDockerConfigStore {
public:
    QCoro::Task<std::optional<Core::Docker::GuestDockerConfig>> GetAsync(QUuid, std::int32_t) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<QList<Core::Docker::GuestDockerConfig>> GetAllAsync() override { co_return {}; }
    QCoro::Task<> SaveAsync(Core::Docker::GuestDockerConfig) override { co_return; }
    QCoro::Task<> DeleteAsync(QUuid, std::int32_t) override { co_return; }
};

} // namespace

TEST(GuestSshPanelQmlTest, SetupFormAndContainerListDrawWithoutWarnings)
{
    Tests::SshTestBed bed;
    Core::Ssh::HostKeyVerificationService probe;
    Core::Docker::DockerSshService docker{bed.Connector};
    App::Framework::DialogService dialogs;
    Tests::RecordingRoutes routes;
    NoGuests windowsGuests;
    NoDockerGuests dockerGuests;
    auto host = Core::Endpoints::EndpointConfig::Create(Core::Endpoints::EndpointType::ProxmoxVe, QStringLiteral("pve"),
                                                        QStringLiteral("192.0.2.1"), {});
    auto demo = host;
    demo.IsDemo = true;

    HostPage windows({bed.Stores.Credentials, bed.Stores.HostKeys, probe, dialogs, routes, nullptr, {}},
                     App::Pages::HyperVGuestTarget(windowsGuests, host, QStringLiteral("Web01")));
    Core::Async::WaitFor(windows.Panel->LoadAsync());
    // The Docker panel's page is shown, so its containers are listed.
    std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
    roots.push_back(std::make_unique<Tests::BlankPage>());
    App::Framework::Navigator navigator(std::move(roots));
    navigator.SetWindowShown(true);
    auto* containers = static_cast<HostPage*>(navigator.Push(std::make_unique<HostPage>(
        App::Pages::GuestSshPanelServices{
            bed.Stores.Credentials, bed.Stores.HostKeys, probe, dialogs, routes, &docker, {}},
        App::Pages::DockerGuestTarget(dockerGuests, demo, 102))));
    ASSERT_TRUE(Tests::PumpUntil([&] { return containers->Panel->Containers()->Count() > 0; }));

    Tests::ThemedEngine engine;
    engine.Install();
    engine.Engine.rootContext()->setContextProperty(QStringLiteral("windowsPanel"), windows.Panel);
    engine.Engine.rootContext()->setContextProperty(QStringLiteral("dockerPanel"), containers->Panel);
    auto* root = engine.Create(R"(
import QtQuick
import QtQuick.Layouts
import Tollgard
Window {
    width: 480; height: 1400
    ColumnLayout {
        width: 460
        GuestSshPanel { objectName: "windows"; panel: windowsPanel }
        GuestSshPanel { objectName: "docker"; panel: dockerPanel }
    }
}
)");
    ASSERT_NE(root, nullptr);
    auto item = [root](const char* panel, const char* name) {
        auto* scope = root->findChild<QQuickItem*>(QString::fromLatin1(panel));
        return scope ? scope->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
    };
    Tests::Pump(50);
    for (const char* name : {"connectionHostEntry", "connectionAuthMethodPicker", "connectionUsernameEntry",
                             "connectionSshKeyPicker", "connectionTestButton", "connectionSaveButton"}) {
        auto* control = item("windows", name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(control->isVisible()) << name;
    }
    EXPECT_FALSE(item("windows", "connectionRemoveButton")->isVisible());
    EXPECT_FALSE(item("windows", "connectionIdentitySection")->isVisible());

    // A demonstration guest: its canned containers, as cards, the form hidden.
    windows.Panel->SetMethodIndex(1);
    Tests::Pump(50);
    EXPECT_TRUE(item("windows", "connectionIdentitySection")->isVisible());
    EXPECT_FALSE(item("docker", "dockerSetupSection")->isVisible());
    EXPECT_TRUE(item("docker", "dockerContainersSection")->isVisible());
}
