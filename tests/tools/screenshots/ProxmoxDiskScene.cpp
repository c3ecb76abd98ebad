// The Proxmox disk page on a demonstration node: an NVMe disk with its
// partitions and SMART attributes, and a hard disk of the Backup Server.
#include "tests/tools/screenshots/Scenes.h"

#include "app/pages/proxmox/ProxmoxDiskViewModel.h"

namespace Tollgard::Tests::Screenshots {
namespace {

Core::Endpoints::EndpointConfig Demo(Core::Endpoints::EndpointType type, const QString& name)
{
    auto endpoint = Core::Endpoints::EndpointConfig::Create(type, name, QStringLiteral("192.0.2.1"), {});
    endpoint.IsDemo = true;
    return endpoint;
}

class ProxmoxDiskScene final : public Scene {
public:
    QList<Shot> Shots() override
    {
        return {
            {QStringLiteral("proxmox-disk"),
             [](auto& app) {
                 app.shell->Routes().OpenProxmoxDisk(
                     Demo(Core::Endpoints::EndpointType::ProxmoxVe, QStringLiteral("pve")),
                     QStringLiteral("/dev/nvme0n1"), {});
                 Wait(300);
                 if (auto* page = qobject_cast<App::Pages::ProxmoxDiskViewModel*>(app.Navigator().ShownPage())) {
                     page->refreshSmart();
                 }
                 Wait(300);
             }},
            {QStringLiteral("proxmox-disk-pbs"),
             [](auto& app) {
                 app.shell->Routes().OpenProxmoxDisk(Demo(Core::Endpoints::EndpointType::Pbs, QStringLiteral("pbs")),
                                                     QStringLiteral("/dev/sda"), {});
                 Wait(300);
             }},
        };
    }
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("proxmox-disk", Tollgard::Tests::Screenshots::ProxmoxDiskScene)
