// Polls of a Proxmox VE node's detail page with 500 guests, 40 tasks (20
// recent, 20 backups), 30 disks and 20 storages, shown in a window: each
// poll's answers change (every guest's state flips, task times move), the
// service answers at once, so what is timed is the page applying them. For
// each of three panels shown (overview, guests, tasks): the time from the
// poll's start to its end, and the longest stall of the UI thread while it
// and the frames after it run (median and range over the polls).
// Usage: bench_proxmox_detail [guests, 500] [polls, 9] (run by bench/proxmox-detail.sh).

#include "app/framework/Navigator.h"
#include "app/pages/detail/EndpointDetailViewModel.h"
#include "app/pages/detail/ProxmoxSectionsViewModel.h"
#include "app/shell/AppServices.h"
#include "bench/TransferBench.h"
#include "bench/UiStall.h"
#include "core/async/WaitFor.h"
#include "tests/app/pages/DetailFakes.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/QuickTestSupport.h"
#include "tests/support/RecordingRoutes.h"
#include "bench/QmlWarnings.h"

#include <QElapsedTimer>
#include <QQmlContext>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)

using namespace Tollgard;
using Core::Endpoints::EndpointConfig;
using Core::Monitoring::EndpointPollResult;
using Core::Monitoring::PollTask;
using namespace Core::Proxmox;

namespace {

// The node's six reads answered at once from made-up figures that change
// with every poll; everything else is the real service.
class BenchNode final : public ProxmoxVeService {
public:
    using ProxmoxVeService::ProxmoxVeService;
    int Guests = 500;
    int Round = 0;

    PollTask<ProxmoxNodeStatus> GetNodeStatusAsync(EndpointConfig endpoint, Core::Async::CancellationToken) override
    {
        ++Round;
        ProxmoxNodeStatus status;
        status.CpuUsageFraction = 0.1 + 0.01 * (Round % 50);
        status.MemoryTotalBytes = 256LL << 30;
        status.MemoryUsedBytes = (100LL + Round % 50) << 30;
        status.SwapTotalBytes = 8LL << 30;
        status.Uptime = std::chrono::hours(100 + Round);
        status.LoadAverage1m = 1.5;
        status.PveVersion = QStringLiteral("pve-manager/8.2.4");
        co_return Ok(endpoint, status);
    }
    PollTask<ProxmoxGuestSummary> GetGuestsAsync(EndpointConfig endpoint, Core::Async::CancellationToken) override
    {
        ProxmoxGuestSummary summary;
        for (int i = 0; i < Guests; ++i) {
            const bool running = (i + Round) % 3 != 0;
            const auto type = i < Guests * 3 / 5 ? ProxmoxGuestType::Qemu : ProxmoxGuestType::Lxc;
            summary.Guests.append({100 + i, QStringLiteral("guest-%1").arg(i, 3, 10, QLatin1Char('0')), running, type});
            (type == ProxmoxGuestType::Qemu ? summary.TotalVms : summary.TotalLxcs) += 1;
            if (running) {
                (type == ProxmoxGuestType::Qemu ? summary.RunningVms : summary.RunningLxcs) += 1;
            }
        }
        co_return Ok(endpoint, summary);
    }
    PollTask<QList<ProxmoxStorageSummary>> GetStorageAsync(EndpointConfig endpoint,
                                                           Core::Async::CancellationToken) override
    {
        QList<ProxmoxStorageSummary> storages;
        for (int i = 0; i < 20; ++i) {
            storages.append({QStringLiteral("store-%1").arg(i), (10LL + i + Round % 7) << 30, 100LL << 30});
        }
        co_return Ok(endpoint, storages);
    }
    PollTask<QList<ProxmoxDiskSummary>> GetDisksAsync(EndpointConfig endpoint, Core::Async::CancellationToken) override
    {
        QList<ProxmoxDiskSummary> disks;
        for (int i = 0; i < 30; ++i) {
            ProxmoxDiskSummary disk;
            disk.DevicePath = QStringLiteral("/dev/sd%1").arg(QChar(u'a' + i % 26));
            disk.Model = QStringLiteral("Disk model %1").arg(i);
            disk.SizeBytes = 4'000'000'000'000;
            disk.Health = (i + Round) % 10 == 0 ? QStringLiteral("FAILED") : QStringLiteral("PASSED");
            disks.append(disk);
        }
        co_return Ok(endpoint, disks);
    }
    PollTask<QList<BackupTaskSummary>> GetRecentTasksAsync(EndpointConfig endpoint, int32_t limit,
                                                           Core::Async::CancellationToken) override
    {
        co_return Ok(endpoint, Tasks(limit, QStringLiteral("qmstart")));
    }
    PollTask<QList<BackupTaskSummary>> GetRecentBackupTasksAsync(EndpointConfig endpoint, int32_t limit,
                                                                 Core::Async::CancellationToken) override
    {
        co_return Ok(endpoint, Tasks(limit, QStringLiteral("vzdump")));
    }

private:
    template<typename T>
    static EndpointPollResult<T> Ok(const EndpointConfig& endpoint, T data)
    {
        return EndpointPollResult<T>::Success(endpoint, std::move(data), QDateTime::currentDateTimeUtc());
    }
    QList<BackupTaskSummary> Tasks(int32_t limit, const QString& type) const
    {
        QList<BackupTaskSummary> tasks;
        const auto now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < limit; ++i) {
            BackupTaskSummary task;
            task.Id = QStringLiteral("UPID:pve:%1:0:0:%2:%3:root@pam:").arg(i).arg(type).arg(100 + i * 7);
            task.Type = type;
            task.Target = QString::number(100 + (i * 7 + Round) % Guests);
            task.User = QStringLiteral("root@pam");
            task.State = static_cast<BackupTaskState>((i + Round) % 3);
            task.StartedAt = now.addSecs(-60 * i - Round);
            tasks.append(task);
        }
        return tasks;
    }
};

} // namespace

int main(int argc, char** argv)
{
    Tests::UseOffscreenPlatform();
    QGuiApplication application(argc, argv);
    QmlWarnings::Install();
    const int guests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const int polls = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;

    Tests::DetailHarness app;
    BenchNode node(*app.services.Stores.CertificateTrust, *app.services.Stores.Credentials, {},
                   app.services.ProxmoxTickets);
    node.Guests = guests;
    app.bodyFactory = [&](App::Pages::Detail::DetailPage& page) -> std::unique_ptr<App::Pages::Detail::DetailBody> {
        return std::make_unique<App::Pages::Detail::ProxmoxVeSectionsViewModel>(
            page,
            App::Pages::Detail::ProxmoxVeSectionServices{node, *app.services.Stores.GuestDockerConfigs, app.docker});
    };
    Core::Async::WaitFor(app.services.Stores.Settings->SetServerLocationLookupEnabledAsync(false));
    auto endpoint = EndpointConfig::Create(Core::Endpoints::EndpointType::ProxmoxVe, QStringLiteral("pve"),
                                           QStringLiteral("https://pve.lab:8006"), {});
    endpoint.AutoRefreshEnabled = false;
    auto* page = app.Open(endpoint);

    Tests::ThemedEngine engine;
    engine.Install();
    engine.Engine.rootContext()->setContextProperty(QStringLiteral("detailViewModel"), page);
    auto* window = qobject_cast<QQuickWindow*>(engine.Create(R"(
import QtQuick
import Tollgard
Window {
    width: 1100; height: 720
    EndpointDetailPage { anchors.fill: parent; viewModel: detailViewModel }
}
)"));
    if (!window) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    if (!Tests::PumpUntil([&] { return !page->Loading(); }, 10000)) {
        std::fprintf(stderr, "the first poll did not end\n");
        return 1;
    }
    window->grabWindow();

    const auto findItem = [&](const char* name) -> QQuickItem* {
        QList<QQuickItem*> items{window->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i)->objectName() == QLatin1String(name)) {
                return items.at(i);
            }
            items.append(items.at(i)->childItems());
        }
        return nullptr;
    };
    // One poll: its wall time, and the longest gap between 1 ms ticks of the
    // UI thread while it runs and while the frames after it are drawn.
    const auto measurePoll = [&]() -> std::pair<double, double> {
        UiStallWatch watch;
        watch.Start();
        QElapsedTimer poll;
        poll.start();
        Core::Async::WaitFor(page->PollAsync());
        const auto pollMs = poll.elapsed();
        Tests::Pump(300);
        watch.Stop();
        return {static_cast<double>(pollMs), watch.LongestStallMs()};
    };

    std::printf("%d guests, 40 tasks (20 recent, 20 backups), 30 disks, 20 storages; window 1100x720, offscreen, "
                "Qt Quick software renderer\n",
                guests);
    const std::pair<const char*, const char*> panels[] = {{"overview", "proxmoxOverviewTabButton"},
                                                          {"guests", "proxmoxGuestsTabButton"},
                                                          {"tasks", "proxmoxTasksTabButton"}};
    for (const auto& [label, button] : panels) {
        auto* tab = findItem(button);
        if (!tab) {
            std::fprintf(stderr, "no tab button %s\n", button);
            return 1;
        }
        QMetaObject::invokeMethod(tab, "clicked");
        Tests::Pump(300);
        QList<double> applies;
        QList<double> stalls;
        for (int i = 0; i < polls; ++i) {
            const auto [applyMs, stallMs] = measurePoll();
            applies.append(applyMs);
            stalls.append(stallMs);
        }
        const auto [applyLow, applyHigh] = std::minmax_element(applies.begin(), applies.end());
        const auto [stallLow, stallHigh] = std::minmax_element(stalls.begin(), stalls.end());
        std::printf("%s panel shown, %d polls: apply %.1f ms (%.1f-%.1f), longest UI-thread stall %.0f ms "
                    "(%.0f-%.0f; target < 16)\n",
                    label, polls, TransferBench::Median(applies), *applyLow, *applyHigh, TransferBench::Median(stalls),
                    *stallLow, *stallHigh);
    }
    std::printf("peak resident memory: %.1f MB\n", TransferBench::PeakMemoryMiB());
    return QmlWarnings::Verdict(0);
}
