// The workload pages on demonstration data: a Docker container with its logs
// loaded, and an IIS site with its application pool.
#include "tests/tools/screenshots/Scenes.h"

#include "app/pages/workloads/DockerContainerViewModel.h"
#include "core/docker/DockerDemoData.h"
#include "tests/support/QuickTestSupport.h"

namespace Tollgard::Tests::Screenshots {
namespace {

Core::Endpoints::EndpointConfig Demo(Core::Endpoints::EndpointType type, const QString& name)
{
    auto endpoint = Core::Endpoints::EndpointConfig::Create(type, name, QStringLiteral("192.0.2.1"), {});
    endpoint.IsDemo = true;
    return endpoint;
}

class WorkloadsScene final : public Scene {
public:
    QList<Shot> Shots() override
    {
        return {
            {QStringLiteral("docker-container"),
             [](auto& app) {
                 app.shell->Routes().OpenDockerContainer(
                     Demo(Core::Endpoints::EndpointType::Ssh, QStringLiteral("docker01")),
                     QString::fromLatin1(Core::Docker::DockerDemoData::FirstContainerId),
                     QStringLiteral("docker-host"));
                 Wait(300);
                 if (auto* page = qobject_cast<App::Pages::DockerContainerViewModel*>(app.Navigator().ShownPage())) {
                     page->loadLogs();
                 }
                 Wait(300);
             }},
            {QStringLiteral("iis-site"),
             [](auto& app) {
                 app.shell->Routes().OpenIisSite(
                     Demo(Core::Endpoints::EndpointType::WindowsSsh, QStringLiteral("web01")),
                     QStringLiteral("Intranet"));
                 Wait(300);
             }},
            {QStringLiteral("hyperv-vm"),
             [](auto& app) {
                 app.shell->Routes().OpenHyperVVm(
                     Demo(Core::Endpoints::EndpointType::WindowsSsh, QStringLiteral("hv01")), QStringLiteral("SQL01"));
                 Wait(300);
             }},
        };
    }
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("workloads", Tollgard::Tests::Screenshots::WorkloadsScene)
