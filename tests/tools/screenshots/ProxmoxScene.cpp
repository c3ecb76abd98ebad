// The Proxmox guest page on a demonstration node: a running virtual machine
// with its history and configuration loaded, and a stopped container.
#include "tests/tools/screenshots/Scenes.h"

#include "app/pages/proxmox/ProxmoxGuestViewModel.h"
#include "tests/support/QuickTestSupport.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace Tollgard::Tests::Screenshots {
namespace {

Core::Endpoints::EndpointConfig DemoNode()
{
    auto node = Core::Endpoints::EndpointConfig::Create(Core::Endpoints::EndpointType::ProxmoxVe,
                                                        QStringLiteral("pve-demo"), QStringLiteral("192.0.2.1"), {});
    node.IsDemo = true;
    return node;
}

class ProxmoxScene final : public Scene {
public:
    QList<Shot> Shots() override
    {
        return {
            {QStringLiteral("proxmox-guest-vm"),
             [](auto& app) {
                 app.shell->Routes().OpenProxmoxGuest(DemoNode(), 100, Core::Proxmox::ProxmoxGuestType::Qemu,
                                                      QStringLiteral("web-server"));
                 Wait(300);
                 if (auto* page = qobject_cast<App::Pages::ProxmoxGuestViewModel*>(app.Navigator().ShownPage())) {
                     page->loadConfig();
                 }
                 Wait(600);
             }},
            // A narrow window scrolled to the foot: the actions, the
            // configuration and the guest SSH panel's containers.
            {QStringLiteral("proxmox-guest-narrow-foot"),
             [](auto& app) {
                 app.window->resize(460, 960);
                 app.shell->Routes().OpenProxmoxGuest(DemoNode(), 102, Core::Proxmox::ProxmoxGuestType::Lxc,
                                                      QStringLiteral("docker-host"));
                 Wait(600);
                 for (auto* item = app.Item("dockerSection"); item; item = item->parentItem()) {
                     if (item->property("contentHeight").isValid() && item->property("contentY").isValid()) {
                         item->setProperty("contentY", item->property("contentHeight").toReal() - item->height());
                         break;
                     }
                 }
                 Wait(300);
             }},
            {QStringLiteral("proxmox-guest-container"),
             [](auto& app) {
                 app.shell->Routes().OpenProxmoxGuest(DemoNode(), 103, Core::Proxmox::ProxmoxGuestType::Lxc,
                                                      QStringLiteral("test-container"));
                 Wait(600);
             }},
        };
    }
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("proxmox", Tollgard::Tests::Screenshots::ProxmoxScene)
