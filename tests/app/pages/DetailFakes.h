#pragma once

#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "app/pages/detail/EndpointDetailViewModel.h"
#include "app/pages/detail/HostSectionsViewModel.h"
#include "app/shell/AppServices.h"
#include "core/async/WaitFor.h"
#include "tests/app/pages/DashboardFakes.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/RecordingRoutes.h"

#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

namespace Tollgard::Tests {

// Statistics and power actions of a Linux host, scripted; statistics calls
// can be held at the gate and answer what was scripted when they started.
class FakeHostStats final : public Core::Host::IHostStatsSshService {
public:
    using Result = EndpointPollResult<Core::Host::HostSystemStats>;
    std::function<Result(const EndpointConfig&)> Answer = [](const EndpointConfig& endpoint) {
        return Result::Success(endpoint, Stats(4, 10), QDateTime::currentDateTimeUtc());
    };
    int Calls = 0;
    Gate Held;
    // False: a held call waits for the gate even when it is cancelled, as a
    // service deep in a blocking call does.
    bool HonoursCancel = true;
    QList<Core::Host::HostPowerAction> PowerCalls;
    bool PowerThrows = false;
    EndpointPollResult<QString> PowerAnswer =
        EndpointPollResult<QString>::Success({}, QStringLiteral("ok"), QDateTime::currentDateTimeUtc());

    static Core::Host::HostSystemStats Stats(int cores, double cpu)
    {
        Core::Host::HostSystemStats stats;
        stats.CpuCoreCount = cores;
        stats.CpuUsagePercent = cpu;
        stats.MemoryTotalBytes = 8LL << 30;
        stats.MemoryUsedBytes = 2LL << 30;
        for (int i = 0; i < cores; ++i) {
            stats.PerCoreCpuUsagePercent.append(cpu);
        }
        return stats;
    }

    Core::Monitoring::PollTask<Core::Host::HostSystemStats> GetStatsAsync(EndpointConfig endpoint,
                                                                          Core::Async::CancellationToken token) override
    {
        ++Calls;
        auto answer = Answer(endpoint);
        co_await Held.PassAsync(HonoursCancel ? token : Core::Async::CancellationToken::None());
        co_return answer;
    }
    Core::Monitoring::PollTask<QString> PerformHostActionAsync(EndpointConfig, Core::Host::HostPowerAction action,
                                                               Core::Async::CancellationToken) override
    {
        PowerCalls.append(action);
        if (PowerThrows) {
            throw std::runtime_error("channel closed");
        }
        co_return EndpointPollResult<QString>(PowerAnswer);
    }
};

// Process lists and kills of either kind of host.
class FakeProcesses final : public Core::Host::IProcessListSshService {
public:
    QList<Core::Host::ProcessInfo> Answer{{10, QStringLiteral("nginx"), QStringLiteral("www"), 5, 1 << 20},
                                          {20, QStringLiteral("postgres"), QStringLiteral("pg"), 20, 4 << 20}};
    bool Fails = false;
    QList<int32_t> Kills;
    EndpointPollResult<QString> KillAnswer =
        EndpointPollResult<QString>::Success({}, QString(), QDateTime::currentDateTimeUtc());
    Gate KillHeld;

    Core::Monitoring::PollTask<QList<Core::Host::ProcessInfo>> GetProcessesAsync(
        EndpointConfig endpoint, Core::Async::CancellationToken) override
    {
        using Result = EndpointPollResult<QList<Core::Host::ProcessInfo>>;
        if (Fails) {
            co_return Result::Failed(endpoint, {},
                                     Core::Failure(Core::FailureKind::Unreachable, QStringLiteral("ps: not found")));
        }
        co_return Result::Success(endpoint, Answer, QDateTime::currentDateTimeUtc());
    }
    Core::Monitoring::PollTask<QString> KillProcessAsync(EndpointConfig, int32_t pid,
                                                         Core::Async::CancellationToken token) override
    {
        Kills.append(pid);
        co_await KillHeld.PassAsync(token);
        co_return EndpointPollResult<QString>(KillAnswer);
    }
};

// Detail pages over the composed services (in-memory stores; they answer
// demonstration endpoints without a network) and the fakes above, pushed on
// a navigator whose root is a blank page; the window is shown.
struct DetailHarness {
    DetailHarness()
        : services(std::make_shared<InMemorySecureStorage>(),
                   std::make_shared<App::Platform::Preferences>(dir.filePath(QStringLiteral("prefs.ini"))))
    {
        std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
        roots.push_back(std::make_unique<BlankPage>());
        navigator = std::make_unique<App::Framework::Navigator>(std::move(roots));
        navigator->SetWindowShown(true);
        docker.Answer = QList<Core::Docker::DockerContainerSummary>{};
    }
    ~DetailHarness()
    {
        navigator.reset();
        Settle();
    }

    App::Pages::Detail::EndpointDetailViewModel::Options FastOptions() const
    {
        App::Pages::Detail::EndpointDetailViewModel::Options options;
        options.LoadingStep = std::chrono::milliseconds(10);
        options.Second = std::chrono::milliseconds(10);
        return options;
    }

    std::unique_ptr<App::Pages::Detail::EndpointDetailViewModel> Make(
        const EndpointConfig& endpoint,
        std::optional<App::Pages::Detail::EndpointDetailViewModel::Options> options = {})
    {
        using namespace App::Pages::Detail;
        auto& stores = services.Stores;
        DetailServices detailServices{*stores.Endpoints, *stores.Settings, geolocation, dialogs,
                                      HostActionServices{services.ProxmoxVe, services.PbsHostControl, *linuxStats,
                                                         services.WindowsHostStats, services.Esxi,
                                                         *stores.HostSshConfigs}};
        DetailBodyFactory body = bodyFactory;
        if (!body) {
            body = [this](DetailPage& page) -> std::unique_ptr<DetailBody> {
                return std::make_unique<HostSectionsViewModel>(
                    page, HostSectionServices{*linuxStats, services.WindowsHostStats, *linuxProcesses, *linuxProcesses,
                                              *containers, services.Iis, services.Mssql, services.HyperV, rdp});
            };
        }
        return std::make_unique<EndpointDetailViewModel>(endpoint, detailServices, routes, body,
                                                         options.value_or(FastOptions()));
    }

    // Stores the endpoint and pushes its page (it appears and polls).
    App::Pages::Detail::EndpointDetailViewModel* Open(
        const EndpointConfig& endpoint,
        std::optional<App::Pages::Detail::EndpointDetailViewModel::Options> options = {})
    {
        Core::Async::WaitFor(services.Stores.Endpoints->AddAsync(endpoint));
        return static_cast<App::Pages::Detail::EndpointDetailViewModel*>(navigator->Push(Make(endpoint, options)));
    }

    static App::Pages::Detail::HostSectionsViewModel* Host(App::Pages::Detail::EndpointDetailViewModel* page)
    {
        return static_cast<App::Pages::Detail::HostSectionsViewModel*>(page->Body());
    }

    // Answers the open dialog once one is up.
    bool Answer(bool accept)
    {
        if (!Eventually([&] { return dialogs.IsOpen(); })) {
            return false;
        }
        dialogs.answer(accept);
        Settle();
        return true;
    }

    QTemporaryDir dir;
    App::Shell::AppServices services;
    FakeHostStats stats;
    FakeProcesses processes;
    // An empty list unless a test says otherwise: Docker without containers.
    FakeDocker docker;
    FakeGeolocation geolocation;
    FakeRdpProbe rdp;
    // What the pages made by Make use for Linux hosts: the fakes above,
    // unless a test points them at real services.
    Core::Host::IHostStatsSshService* linuxStats = &stats;
    Core::Host::IProcessListSshService* linuxProcesses = &processes;
    Core::Docker::IDockerSshService* containers = &docker;
    App::Framework::DialogService dialogs;
    RecordingRoutes routes;
    // The body of the pages Make makes; none: the host sections over the
    // fakes above.
    App::Pages::Detail::DetailBodyFactory bodyFactory;
    std::unique_ptr<App::Framework::Navigator> navigator;
};

} // namespace Tollgard::Tests
