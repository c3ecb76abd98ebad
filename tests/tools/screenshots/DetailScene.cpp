// The endpoint detail page of each demonstration endpoint, and the kill panel.
#include "tests/tools/screenshots/Scenes.h"

#include "app/pages/detail/EndpointDetailViewModel.h"
#include "app/pages/detail/HostSectionsViewModel.h"
#include "core/async/WaitFor.h"

#include <tuple>

namespace Tollgard::Tests::Screenshots {
namespace {

using Core::Endpoints::EndpointType;

// Opens the detail page of the first demonstration endpoint of the kind.
App::Pages::Detail::EndpointDetailViewModel* OpenDetail(WindowHarness& app, EndpointType kind)
{
    Core::Async::WaitFor(app.services->Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    for (const auto& endpoint : Core::Async::WaitFor(app.services->Stores.Endpoints->GetAllAsync())) {
        if (endpoint.Type == kind) {
            app.shell->Routes().OpenEndpointDetail(endpoint);
            Wait(1200);
            return qobject_cast<App::Pages::Detail::EndpointDetailViewModel*>(app.Navigator().ShownPage());
        }
    }
    return nullptr;
}

// Opens the detail page of the kind's demonstration endpoint on one tab.
void OpenTab(WindowHarness& app, EndpointType kind, const char* tabButton)
{
    if (OpenDetail(app, kind)) {
        if (auto* button = app.Item(tabButton)) {
            QMetaObject::invokeMethod(button, "clicked");
            Wait(400);
        }
    }
}

class DetailScene final : public Scene {
public:
    QList<Shot> Shots() override
    {
        const std::pair<const char*, EndpointType> kinds[] = {
            {"detail-linux", EndpointType::Ssh},      {"detail-windows", EndpointType::WindowsSsh},
            {"detail-rdp", EndpointType::WindowsRdp}, {"detail-proxmox", EndpointType::ProxmoxVe},
            {"detail-pbs", EndpointType::Pbs},        {"detail-esxi", EndpointType::Esxi}};
        QList<Shot> shots;
        for (const auto& [name, kind] : kinds) {
            shots.append({QString::fromLatin1(name), [kind](WindowHarness& app) { OpenDetail(app, kind); }});
        }
        const std::tuple<const char*, EndpointType, const char*> tabs[] = {
            {"detail-proxmox-guests", EndpointType::ProxmoxVe, "proxmoxGuestsTabButton"},
            {"detail-proxmox-disks", EndpointType::ProxmoxVe, "proxmoxDisksTabButton"},
            {"detail-proxmox-tasks", EndpointType::ProxmoxVe, "proxmoxTasksTabButton"},
            {"detail-pbs-datastores", EndpointType::Pbs, "pbsDatastoresTabButton"},
            {"detail-pbs-tasks", EndpointType::Pbs, "pbsTasksTabButton"},
            {"detail-esxi-guests", EndpointType::Esxi, "esxiGuestsTabButton"}};
        for (const auto& [name, kind, button] : tabs) {
            shots.append(
                {QString::fromLatin1(name), [kind, button](WindowHarness& app) { OpenTab(app, kind, button); }});
        }
        shots.append({QStringLiteral("detail-kill"), [](WindowHarness& app) {
                          if (auto* page = OpenDetail(app, EndpointType::Ssh)) {
                              auto* host = static_cast<App::Pages::Detail::HostSectionsViewModel*>(page->Body());
                              host->ProcessList()->openKill(0);
                              host->ProcessList()->setKillPid(QStringLiteral("1234"));
                              Wait(300);
                          }
                      }});
        return shots;
    }
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("detail", Tollgard::Tests::Screenshots::DetailScene)
