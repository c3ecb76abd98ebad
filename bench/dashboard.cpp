// Refresh cycles of the dashboard with N endpoints (the six demonstration
// endpoints and Linux hosts whose fake services answer after 5 to 50 ms),
// shown in a window: the first appearing, then repeated refreshes with the
// window drawn and hidden, each with its wall time and the longest stall of
// the UI thread while it runs (median and range over the refreshes); the
// resident memory afterwards, and the time from the start of main to the
// first frame of the page.
// Usage: bench_dashboard [endpoints, 2000] [refreshes, 7] (run by bench/dashboard.sh).

#include "app/framework/Navigator.h"
#include "app/framework/TurnIncubation.h"
#include "bench/TransferBench.h"
#include "bench/UiStall.h"
#include "app/pages/dashboard/DashboardViewModel.h"
#include "app/platform/PlatformStubs.h"
#include "app/shell/AppServices.h"
#include "core/async/Delay.h"
#include "tests/app/pages/DashboardFakes.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/QuickTestSupport.h"
#include "tests/support/RecordingRoutes.h"
#include "bench/QmlWarnings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QQmlContext>
#include <QRandomGenerator>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <optional>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)

using namespace Tollgard;
using namespace std::chrono_literals;
using Core::Endpoints::EndpointConfig;

namespace {

// Answers after a random 5-50 ms, off nothing but a timer: the dashboard's
// own work is what the UI thread does.
class SlowLinuxStats final : public Core::Host::IHostStatsSshService {
public:
    Core::Monitoring::PollTask<Core::Host::HostSystemStats> GetStatsAsync(EndpointConfig endpoint,
                                                                          Core::Async::CancellationToken token) override
    {
        const auto wait = std::chrono::milliseconds(QRandomGenerator::global()->bounded(5, 51));
        co_await Core::Async::Delay(wait, token);
        Core::Host::HostSystemStats stats;
        stats.CpuCoreCount = 8;
        stats.CpuUsagePercent = QRandomGenerator::global()->bounded(100.0);
        stats.LoadAverage1Min = 1.5;
        stats.MemoryTotalBytes = 16LL << 30;
        stats.MemoryUsedBytes = 5LL << 30;
        stats.DiskTotalBytes = 500LL << 30;
        stats.NetworkSendBytesPerSecond = 12000;
        stats.NetworkReceiveBytesPerSecond = 480000;
        co_return Core::Monitoring::EndpointPollResult<Core::Host::HostSystemStats>::Success(
            endpoint, stats, QDateTime::currentDateTimeUtc(), wait);
    }
    Core::Monitoring::PollTask<QString> PerformHostActionAsync(EndpointConfig endpoint, Core::Host::HostPowerAction,
                                                               Core::Async::CancellationToken) override
    {
        co_return Core::Monitoring::EndpointPollResult<QString>::Success(endpoint, QString(), {});
    }
};

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    Tests::UseOffscreenPlatform();
    QGuiApplication application(argc, argv);
    QmlWarnings::Install();

    QTemporaryDir dir;
    App::Shell::AppServices services(
        std::make_shared<Tests::InMemorySecureStorage>(),
        std::make_shared<App::Platform::Preferences>(dir.filePath(QStringLiteral("p.ini"))));
    Tests::GatedEndpointStore store;
    store.Endpoints = App::Pages::DashboardViewModel::BuildDemoEndpoints();
    const int endpoints = argc > 1 ? std::max(6, std::atoi(argv[1])) : 2000;
    const int refreshes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const int hosts = endpoints - 6;
    for (int i = 0; i < hosts; ++i) {
        store.Endpoints.append(EndpointConfig::Create(Core::Endpoints::EndpointType::Ssh,
                                                      QStringLiteral("host-%1").arg(i, 3, 10, QLatin1Char('0')),
                                                      QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250), {}));
    }
    SlowLinuxStats linux;
    Tests::FakeDocker docker;
    App::Platform::HomeScreenWidgetService widget;
    Tests::RecordingRoutes routes;
    auto page = std::make_unique<App::Pages::DashboardViewModel>(
        App::Pages::DashboardServices{store, *services.Stores.Settings, services.ProxmoxVe, services.Pbs, docker, linux,
                                      services.WindowsHostStats, services.Esxi, services.RdpProbe,
                                      *services.Stores.CertificateTrust, widget, *services.Stores.Changes},
        routes);
    auto* dashboard = page.get();
    std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
    roots.push_back(std::move(page));
    App::Framework::Navigator navigator(std::move(roots));

    // As in the application, whose engine makes what QML makes
    // asynchronously (the grid's cached delegates, the cards) a slice per
    // turn of the event loop.
    App::Framework::TurnIncubation incubation;
    Tests::ThemedEngine engine;
    engine.Engine.setIncubationController(&incubation);
    engine.Install();
    engine.Engine.rootContext()->setContextProperty(QStringLiteral("dashboardViewModel"), dashboard);
    auto* window = qobject_cast<QQuickWindow*>(engine.Create(R"(
import QtQuick
import Tollgard
Window {
    width: 1100; height: 720
    DashboardPage { anchors.fill: parent; viewModel: dashboardViewModel }
}
)"));
    if (!window) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    // The window is exposed; rendering it once more gives the first frame's
    // time (offscreen, the first swap may already have happened).
    window->grabWindow();
    const auto firstFrame = sinceStart.elapsed();

    // The UI thread's heartbeat: the longest gap between 1 ms ticks while a
    // refresh cycle runs (every row polled and its card filled).
    const auto measureCycle = [&](const std::function<void()>& start) -> std::optional<std::pair<double, double>> {
        UiStallWatch watch;
        QList<uint64_t> before;
        for (auto* row : dashboard->Rows()->Rows()) {
            before.append(row->PollGeneration);
        }
        QElapsedTimer cycle;
        cycle.start();
        watch.Start();
        start();
        const bool done = Tests::PumpUntil(
            [&] {
                const auto rows = dashboard->Rows()->Rows();
                for (int i = 0; i < rows.size(); ++i) {
                    if (!rows.at(i)->HasPolledOnce() || rows.at(i)->PollInFlight ||
                        (i < before.size() && rows.at(i)->PollGeneration == before.at(i))) {
                        return false;
                    }
                }
                return rows.size() == endpoints;
            },
            30000);
        const auto cycleMs = cycle.elapsed();
        // Let the gauges finish their animation, still watching the heartbeat.
        Tests::Pump(600);
        watch.Stop();
        if (!done) {
            std::fprintf(stderr, "not every row answered\n");
            return std::nullopt;
        }
        return std::pair{static_cast<double>(cycleMs), watch.LongestStallMs()};
    };
    const auto report = [](const char* label, const QList<double>& cycles, const QList<double>& stalls) {
        const auto [cycleLow, cycleHigh] = std::minmax_element(cycles.begin(), cycles.end());
        const auto [stallLow, stallHigh] = std::minmax_element(stalls.begin(), stalls.end());
        std::printf(
            "%s, %lld runs: cycle %.0f ms (%.0f-%.0f), longest UI-thread stall %.0f ms (%.0f-%.0f; target < 16)\n",
            label, static_cast<long long>(cycles.size()), TransferBench::Median(cycles), *cycleLow, *cycleHigh,
            TransferBench::Median(stalls), *stallLow, *stallHigh);
    };

    std::printf("%d endpoints (6 demonstration, the rest hosts answering after 5-50 ms), window 1100x720, "
                "offscreen, Qt Quick software renderer\n",
                endpoints);
    const auto first = measureCycle([&] { navigator.SetWindowShown(true); });
    if (!first) {
        return 1;
    }
    std::printf("first appearing, %d new cards, window drawn: cycle %.0f ms, longest UI-thread stall %.0f ms\n",
                endpoints, first->first, first->second);
    for (const bool drawn : {true, false}) {
        if (!drawn) {
            window->hide();
        }
        QList<double> cycles;
        QList<double> stalls;
        for (int i = 0; i < refreshes; ++i) {
            const auto figures = measureCycle([&] { dashboard->refresh(); });
            if (!figures) {
                return 1;
            }
            cycles.append(figures->first);
            stalls.append(figures->second);
        }
        report(drawn ? "refresh, window drawn" : "refresh, window hidden (polls and view models only)", cycles, stalls);
    }
    navigator.SetWindowShown(false);

    std::printf("peak resident memory: %.1f MB (target < 200)\n", TransferBench::PeakMemoryMiB());
    std::printf("start to first frame: %lld ms (target < 1000)\n", static_cast<long long>(firstFrame));
    std::printf("online %d of %d\n", dashboard->OnlineCount(), dashboard->TotalCount());
    return QmlWarnings::Verdict(0);
}
