// The workload pages on demonstration data: a Docker container with its logs
// loaded, an IIS site with its application pool, and a Hyper-V machine with
// its demonstration guest (its lists, and the kill panel over them).
#include "tests/tools/screenshots/Scenes.h"

#include "app/pages/hyperv/HyperVVmViewModel.h"
#include "app/pages/workloads/DockerContainerViewModel.h"
#include "core/docker/DockerDemoData.h"
#include "core/hyperv/HyperVDemoData.h"
#include "tests/support/QuickTestSupport.h"

#include <algorithm>

namespace Tollgard::Tests::Screenshots {
namespace {

Core::Endpoints::EndpointConfig Demo(Core::Endpoints::EndpointType type, const QString& name)
{
    auto endpoint = Core::Endpoints::EndpointConfig::Create(type, name, QStringLiteral("192.0.2.1"), {});
    endpoint.IsDemo = true;
    return endpoint;
}

const QUuid SqlServerVm(QString::fromLatin1(Core::HyperV::HyperVDemoData::SqlServerVmId));

// Scrolls the page so that the named item stands at the top.
void ScrollTo(WindowHarness& app, const char* name)
{
    auto* target = app.Item(name);
    if (!target) {
        return;
    }
    for (auto* item = target->parentItem(); item; item = item->parentItem()) {
        if (item->inherits("QQuickFlickable")) {
            auto* content = qvariant_cast<QQuickItem*>(item->property("contentItem"));
            const qreal top = target->mapToItem(content, QPointF()).y();
            const qreal most = item->property("contentHeight").toReal() - item->height();
            item->setProperty("contentY", std::max<qreal>(0, std::min(top, most)));
            return;
        }
    }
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
                     Demo(Core::Endpoints::EndpointType::WindowsSsh, QStringLiteral("hv01")), SqlServerVm,
                     QStringLiteral("SQL01"));
                 Wait(300);
             }},
            {QStringLiteral("hyperv-vm-guest"),
             [](auto& app) {
                 app.shell->Routes().OpenHyperVVm(
                     Demo(Core::Endpoints::EndpointType::WindowsSsh, QStringLiteral("hv01")), SqlServerVm,
                     QStringLiteral("SQL01"));
                 Wait(300);
                 ScrollTo(app, "processesSection");
             }},
            {QStringLiteral("hyperv-vm-kill"),
             [](auto& app) {
                 app.shell->Routes().OpenHyperVVm(
                     Demo(Core::Endpoints::EndpointType::WindowsSsh, QStringLiteral("hv01")), SqlServerVm,
                     QStringLiteral("SQL01"));
                 Wait(300);
                 ScrollTo(app, "processesSection");
                 if (auto* page = qobject_cast<App::Pages::HyperVVmViewModel*>(app.Navigator().ShownPage())) {
                     page->GuestProcesses()->openKill(0);
                     page->GuestProcesses()->setKillPid(QStringLiteral("2244"));
                 }
                 Wait(200);
             }},
        };
    }
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("workloads", Tollgard::Tests::Screenshots::WorkloadsScene)
