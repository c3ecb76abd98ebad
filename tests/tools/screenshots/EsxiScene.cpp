// The ESXi virtual machine page on demonstration data: its state, hardware
// and devices at the top, and further down the usage history after a few
// polls, the actions and their last outcome.
#include "tests/tools/screenshots/Scenes.h"

#include "app/pages/esxi/EsxiVmViewModel.h"
#include "tests/support/QuickTestSupport.h"

#include <QQuickItem>

namespace Tollgard::Tests::Screenshots {
namespace {

void OpenDemoVm(WindowHarness& app)
{
    auto host = Core::Endpoints::EndpointConfig::Create(Core::Endpoints::EndpointType::Esxi, QStringLiteral("esx01"),
                                                        QStringLiteral("192.0.2.1"), {});
    host.IsDemo = true;
    app.shell->Routes().OpenEsxiVm(host, 14, QStringLiteral("ubuntu-docker"));
    Wait(300);
    // A few samples, so that the chart has lines to draw.
    if (auto* page = qobject_cast<App::Pages::EsxiVmViewModel*>(app.Navigator().ShownPage())) {
        for (int i = 0; i < 8; ++i) {
            page->refresh();
            Wait(60);
        }
    }
    Wait(300);
}

// Scrolls the page's one scroll view so that the named item is at its top.
void ScrollTo(WindowHarness& app, const char* name)
{
    auto* item = app.Item(name);
    if (!item) {
        return;
    }
    for (QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
        if (parent->inherits("QQuickFlickable")) {
            const QPointF top = item->mapToItem(parent->property("contentItem").value<QQuickItem*>(), QPointF());
            parent->setProperty("contentY", top.y());
            break;
        }
    }
    Wait(200);
}

class EsxiScene final : public Scene {
public:
    QList<Shot> Shots() override
    {
        return {
            {QStringLiteral("esxi-vm"), [](auto& app) { OpenDemoVm(app); }},
            {QStringLiteral("esxi-vm-usage"),
             [](auto& app) {
                 OpenDemoVm(app);
                 if (auto* page = qobject_cast<App::Pages::EsxiVmViewModel*>(app.Navigator().ShownPage())) {
                     page->shutdown();
                 }
                 Wait(400);
                 ScrollTo(app, "networkAdaptersStack");
             }},
        };
    }
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("esxi", Tollgard::Tests::Screenshots::EsxiScene)
