// The endpoint detail page of a Windows host whose six requests (statistics,
// processes, containers, sites, databases, virtual machines) each answer
// after a fixed delay: the poll's wall time beside the delay (the requests
// run side by side, so a poll should take one delay, not six), and the
// longest stall of the UI thread while the page is drawn and polled. Then the
// page is pushed and popped again and again while its requests are pending,
// and the pending answers are let arrive: the resident memory before and
// after, and (run under heaptrack by bench/detail-page.sh) what stays
// allocated at the end.
// Usage: bench_detail_page [polls, 7] [delay ms, 1000] [push-pop rounds, 100]

#include "app/framework/Navigator.h"
#include "app/pages/detail/EndpointDetailViewModel.h"
#include "app/pages/detail/HostSectionsViewModel.h"
#include "app/pages/dashboard/DashboardViewModel.h"
#include "bench/TransferBench.h"
#include "bench/UiStall.h"
#include "core/async/Delay.h"
#include "core/async/WaitFor.h"
#include "tests/app/pages/DetailFakes.h"
#include "tests/support/QuickTestSupport.h"
#include "bench/QmlWarnings.h"

#include <QElapsedTimer>
#include <QQmlContext>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

Q_IMPORT_QML_PLUGIN(TollgardPlugin)

using namespace Tollgard;
using namespace std::chrono_literals;
using Core::Async::CancellationToken;
using Core::Endpoints::EndpointConfig;
using Core::Monitoring::EndpointPollResult;

namespace {

// Each read waits the delay, then answers what the composed service answers
// for a demonstration endpoint (real lists, no network), so the page applies
// figures of a realistic size.
std::chrono::milliseconds g_delay{1000};
int g_pending = 0;

template<typename T>
QCoro::Task<T> Later(QCoro::Task<T> answer, CancellationToken token)
{
    ++g_pending;
    struct Done {
        ~Done() { --g_pending; }
    } done;
    co_await Core::Async::Delay(g_delay, token);
    co_return co_await std::move(answer);
}

class SlowWindowsStats final : public Core::Host::IWindowsHostStatsSshService {
public:
    explicit SlowWindowsStats(Core::Host::IWindowsHostStatsSshService& real) : m_real(real) {}
    Core::Monitoring::PollTask<Core::Host::HostSystemStats> GetStatsAsync(EndpointConfig e,
                                                                          CancellationToken token) override
    {
        return Later(m_real.GetStatsAsync(e, token), token);
    }
    Core::Monitoring::PollTask<QString> PerformHostActionAsync(EndpointConfig e, Core::Host::HostPowerAction a,
                                                               CancellationToken token) override
    {
        return m_real.PerformHostActionAsync(e, a, token);
    }

private:
    Core::Host::IWindowsHostStatsSshService& m_real;
};

class SlowProcesses final : public Core::Host::IProcessListSshService {
public:
    explicit SlowProcesses(Core::Host::IProcessListSshService& real) : m_real(real) {}
    Core::Monitoring::PollTask<QList<Core::Host::ProcessInfo>> GetProcessesAsync(EndpointConfig e,
                                                                                 CancellationToken token) override
    {
        return Later(m_real.GetProcessesAsync(e, token), token);
    }
    Core::Monitoring::PollTask<QString> KillProcessAsync(EndpointConfig e, std::int32_t pid,
                                                         CancellationToken token) override
    {
        return m_real.KillProcessAsync(e, pid, token);
    }

private:
    Core::Host::IProcessListSshService& m_real;
};

class SlowDocker final : public Core::Docker::IDockerSshService {
public:
    explicit SlowDocker(Core::Docker::IDockerSshService& real) : m_real(real) {}
    QCoro::Task<EndpointPollResult<QList<Core::Docker::DockerContainerSummary>>> GetContainersAsync(
        EndpointConfig e, CancellationToken token) override
    {
        return Later(m_real.GetContainersAsync(e, token), token);
    }
    QCoro::Task<EndpointPollResult<QString>> StartContainerAsync(EndpointConfig e, QString id,
                                                                 CancellationToken token) override
    {
        return m_real.StartContainerAsync(e, id, token);
    }
    QCoro::Task<EndpointPollResult<QString>> StopContainerAsync(EndpointConfig e, QString id,
                                                                CancellationToken token) override
    {
        return m_real.StopContainerAsync(e, id, token);
    }
    QCoro::Task<EndpointPollResult<QString>> RestartContainerAsync(EndpointConfig e, QString id,
                                                                   CancellationToken token) override
    {
        return m_real.RestartContainerAsync(e, id, token);
    }
    QCoro::Task<EndpointPollResult<QString>> GetContainerLogsAsync(EndpointConfig e, QString id,
                                                                   CancellationToken token) override
    {
        return m_real.GetContainerLogsAsync(e, id, token);
    }
    QCoro::Task<EndpointPollResult<QString>> InspectContainerAsync(EndpointConfig e, QString id,
                                                                   CancellationToken token) override
    {
        return m_real.InspectContainerAsync(e, id, token);
    }

private:
    Core::Docker::IDockerSshService& m_real;
};

class SlowIis final : public Core::Iis::IIisSshService {
public:
    explicit SlowIis(Core::Iis::IIisSshService& real) : m_real(real) {}
    QCoro::Task<EndpointPollResult<QList<Core::Iis::IisSiteSummary>>> GetSitesAsync(EndpointConfig e,
                                                                                    CancellationToken token) override
    {
        return Later(m_real.GetSitesAsync(e, token), token);
    }
    QCoro::Task<EndpointPollResult<QString>> StartSiteAsync(EndpointConfig e, QString n, CancellationToken t) override
    {
        return m_real.StartSiteAsync(e, n, t);
    }
    QCoro::Task<EndpointPollResult<QString>> StopSiteAsync(EndpointConfig e, QString n, CancellationToken t) override
    {
        return m_real.StopSiteAsync(e, n, t);
    }
    QCoro::Task<EndpointPollResult<QString>> RestartSiteAsync(EndpointConfig e, QString n, CancellationToken t) override
    {
        return m_real.RestartSiteAsync(e, n, t);
    }
    QCoro::Task<EndpointPollResult<QString>> StartAppPoolAsync(EndpointConfig e, QString n,
                                                               CancellationToken t) override
    {
        return m_real.StartAppPoolAsync(e, n, t);
    }
    QCoro::Task<EndpointPollResult<QString>> StopAppPoolAsync(EndpointConfig e, QString n, CancellationToken t) override
    {
        return m_real.StopAppPoolAsync(e, n, t);
    }
    QCoro::Task<EndpointPollResult<QString>> RestartAppPoolAsync(EndpointConfig e, QString n,
                                                                 CancellationToken t) override
    {
        return m_real.RestartAppPoolAsync(e, n, t);
    }

private:
    Core::Iis::IIisSshService& m_real;
};

class SlowMssql final : public Core::Mssql::IMssqlSshService {
public:
    explicit SlowMssql(Core::Mssql::IMssqlSshService& real) : m_real(real) {}
    QCoro::Task<EndpointPollResult<QList<Core::Mssql::MssqlDatabaseSummary>>> GetDatabasesAsync(
        EndpointConfig e, CancellationToken token) override
    {
        return Later(m_real.GetDatabasesAsync(e, token), token);
    }

private:
    Core::Mssql::IMssqlSshService& m_real;
};

class SlowHyperV final : public Core::HyperV::IHyperVSshService {
public:
    explicit SlowHyperV(Core::HyperV::IHyperVSshService& real) : m_real(real) {}
    QCoro::Task<EndpointPollResult<QList<Core::HyperV::HyperVVmSummary>>> GetVmsAsync(EndpointConfig e,
                                                                                      CancellationToken token) override
    {
        return Later(m_real.GetVmsAsync(e, token), token);
    }
    QCoro::Task<EndpointPollResult<Core::HyperV::HyperVActionOutcome>> PerformVmActionAsync(
        EndpointConfig e, QUuid vm, Core::HyperV::HyperVVmAction action, CancellationToken token) override
    {
        return m_real.PerformVmActionAsync(e, vm, action, token);
    }

private:
    Core::HyperV::IHyperVSshService& m_real;
};

} // namespace

int main(int argc, char** argv)
{
    Tests::UseOffscreenPlatform();
    QGuiApplication application(argc, argv);
    QmlWarnings::Install();
    const int polls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    g_delay = std::chrono::milliseconds(argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000);
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 100;

    Tests::DetailHarness harness;
    auto& composed = harness.services;
    SlowWindowsStats stats(composed.WindowsHostStats);
    SlowProcesses processes(composed.WindowsProcesses);
    SlowDocker docker(harness.docker);
    SlowIis iis(composed.Iis);
    SlowMssql mssql(composed.Mssql);
    SlowHyperV hyperv(composed.HyperV);
    harness.docker.Answer = QList<Core::Docker::DockerContainerSummary>{};

    EndpointConfig windows;
    for (const auto& demo : App::Pages::DashboardViewModel::BuildDemoEndpoints()) {
        if (demo.Type == Core::Endpoints::EndpointType::WindowsSsh) {
            windows = demo;
        }
    }
    Core::Async::WaitFor(composed.Stores.Endpoints->AddAsync(windows));

    using namespace App::Pages::Detail;
    const auto makePage = [&]() {
        auto& stores = composed.Stores;
        DetailServices detailServices{*stores.Endpoints, *stores.Settings, harness.geolocation, harness.dialogs,
                                      HostActionServices{composed.ProxmoxVe, composed.PbsHostControl, harness.stats,
                                                         stats, composed.Esxi, *stores.HostSshConfigs}};
        DetailBodyFactory body = [&](DetailPage& page) -> std::unique_ptr<DetailBody> {
            return std::make_unique<HostSectionsViewModel>(
                page, HostSectionServices{harness.stats, stats, harness.processes, processes, docker, iis, mssql,
                                          hyperv, harness.rdp});
        };
        EndpointDetailViewModel::Options options;
        // One poll per appearing: the page's own timer stays out of the
        // figures.
        options.Second = std::chrono::hours(1);
        return std::make_unique<EndpointDetailViewModel>(windows, detailServices, harness.routes, body, options);
    };

    Tests::ThemedEngine engine;
    engine.Install();
    auto pageOwner = makePage();
    auto* page = pageOwner.get();
    engine.Engine.rootContext()->setContextProperty(QStringLiteral("detailViewModel"), page);
    auto* window = qobject_cast<QQuickWindow*>(engine.Create(R"(
import QtQuick
import Tollgard
Window {
    width: 1100; height: 800
    EndpointDetailPage { anchors.fill: parent; viewModel: detailViewModel }
}
)"));
    if (!window) {
        std::fprintf(stderr, "the page did not load\n");
        return 1;
    }
    window->grabWindow();
    auto* shown = harness.navigator->Push(std::move(pageOwner));
    (void)shown;

    std::printf("Windows host over SSH, six reads each answering after %lld ms (demonstration figures), "
                "window 1100x800, offscreen, Qt Quick software renderer\n",
                static_cast<long long>(g_delay.count()));
    QList<double> walls;
    QList<double> stalls;
    for (int i = 0; i <= polls; ++i) {
        UiStallWatch watch;
        // The first round is the appearing poll, already under way; each
        // later one leaves the page and comes back, which polls it again.
        if (i > 0) {
            harness.navigator->SetWindowShown(false);
            harness.navigator->SetWindowShown(true);
        }
        QElapsedTimer wall;
        wall.start();
        watch.Start();
        if (!Tests::PumpUntil([&] { return g_pending == 0 && !page->PollRunning(); }, 30000)) {
            std::fprintf(stderr, "the poll did not end\n");
            return 1;
        }
        const auto ms = wall.elapsed();
        Tests::Pump(300);
        watch.Stop();
        if (i > 0) {
            walls.append(static_cast<double>(ms));
            stalls.append(watch.LongestStallMs());
        }
    }
    const auto [wallLow, wallHigh] = std::minmax_element(walls.begin(), walls.end());
    const auto [stallLow, stallHigh] = std::minmax_element(stalls.begin(), stalls.end());
    std::printf("poll, %lld runs: %.0f ms (%.0f-%.0f) against one read's %lld ms and six in a row's %lld ms\n",
                static_cast<long long>(walls.size()), TransferBench::Median(walls), *wallLow, *wallHigh,
                static_cast<long long>(g_delay.count()), static_cast<long long>(6 * g_delay.count()));
    std::printf("longest UI-thread stall while polled and drawn: %.0f ms (%.0f-%.0f; target < 16)\n",
                TransferBench::Median(stalls), *stallLow, *stallHigh);

    // Push and pop with the reads pending, then let every answer arrive at
    // pages that are gone.
    harness.navigator->Pop();
    window->close();
    Tests::Pump(g_delay.count() + 500);
    const double before = TransferBench::ResidentMemoryMiB();
    int peakPending = 0;
    for (int i = 0; i < rounds; ++i) {
        harness.navigator->Push(makePage());
        Tests::Pump(5);
        peakPending = std::max(peakPending, g_pending);
        harness.navigator->Pop();
        Tests::Pump(1);
    }
    if (!Tests::PumpUntil([] { return g_pending == 0; }, 30000)) {
        std::fprintf(stderr, "reads of popped pages never ended\n");
        return 1;
    }
    Tests::Pump(200);
    std::printf("%d pushes and pops with reads pending (up to %d at once): resident %.1f MB before, %.1f MB after\n",
                rounds, peakPending, before, TransferBench::ResidentMemoryMiB());
    return QmlWarnings::Verdict(0);
}
