// The dashboard: the demonstration endpoints, hosts that refuse, and a first
// start.
#include "tests/tools/screenshots/Scenes.h"

#include "core/async/WaitFor.h"

#include <tuple>

namespace Tollgard::Tests::Screenshots {
namespace {

using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;

// Scrolls the dashboard's list to its end.
void ScrollToEnd(WindowHarness& app)
{
    if (auto* list = app.Item("endpointCards")) {
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
    }
    Wait(700); // cards made by the scroll animate their gauges
}

class DashboardScene final : public Scene {
public:
    QList<Shot> Shots() override
    {
        return {
            {QStringLiteral("dashboard"), [](auto&) { Wait(900); }},
            // A host that refuses, an RDP host that refuses, and one still loading.
            {QStringLiteral("dashboard-states"),
             [](auto& app) {
                 for (const auto& [type, name, url] :
                      {std::tuple{EndpointType::Ssh, "unreachable", "127.0.0.1:1"},
                       std::tuple{EndpointType::WindowsRdp, "rdp-closed", "127.0.0.1:1"}}) {
                     Core::Async::WaitFor(app.services->Stores.Endpoints->AddAsync(
                         EndpointConfig::Create(type, QString::fromLatin1(name), QString::fromLatin1(url), {})));
                 }
                 app.Navigator().SetCurrentTab(1);
                 app.Navigator().SetCurrentTab(0);
                 Wait(1500);
                 ScrollToEnd(app);
             }},
            {QStringLiteral("dashboard-first-start"), [](auto&) { Wait(900); }, true},
            {QStringLiteral("dashboard-first-start-end"),
             [](auto& app) {
                 Wait(900);
                 ScrollToEnd(app);
             },
             true},
        };
    }
};

} // namespace
} // namespace Tollgard::Tests::Screenshots

TOLLGARD_SCREENSHOT_SCENE("dashboard", Tollgard::Tests::Screenshots::DashboardScene)
