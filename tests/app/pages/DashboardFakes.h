#pragma once

#include "app/framework/Navigator.h"
#include "app/pages/dashboard/DashboardViewModel.h"
#include "app/shell/AppServices.h"
#include "tests/support/BlankPage.h"
#include "tests/support/FakeRdpProbe.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/RecordingRoutes.h"

#include <QTemporaryDir>

#include "core/rdp/RdpCertificateProbeService.h"
#include "core/docker/DockerSshService.h"
#include "core/host/HostStatsSshService.h"
#include "core/widgets/IHomeScreenWidgetService.h"
#include "tests/app/shell/ShellFakes.h"

#include <functional>
#include <stdexcept>

namespace Tollgard::Tests {

using Core::Endpoints::EndpointConfig;
using Core::Monitoring::ConnectivityState;
using Core::Monitoring::EndpointPollResult;

// Linux host statistics from a script; calls can be held at the gate, and the
// answer is decided when the call starts (so a held call answers what was
// scripted then).
class FakeLinuxStats final : public Core::Host::IHostStatsSshService {
public:
    using Result = EndpointPollResult<Core::Host::HostSystemStats>;
    std::function<Result(const EndpointConfig&)> Answer = [](const EndpointConfig& endpoint) {
        Core::Host::HostSystemStats stats;
        stats.CpuCoreCount = 4;
        stats.CpuUsagePercent = 10;
        stats.MemoryTotalBytes = 8LL << 30;
        stats.MemoryUsedBytes = 2LL << 30;
        return Result::Success(endpoint, stats, QDateTime::currentDateTimeUtc(), std::chrono::milliseconds(3));
    };
    bool Throws = false;
    int Calls = 0;
    Gate Held;

    Core::Monitoring::PollTask<Core::Host::HostSystemStats> GetStatsAsync(EndpointConfig endpoint,
                                                                          Core::Async::CancellationToken token) override
    {
        ++Calls;
        auto answer = Answer(endpoint);
        const bool throws = Throws;
        co_await Held.PassAsync(token);
        if (throws) {
            throw std::runtime_error("session dropped");
        }
        co_return answer;
    }
    Core::Monitoring::PollTask<QString> PerformHostActionAsync(EndpointConfig endpoint, Core::Host::HostPowerAction,
                                                               Core::Async::CancellationToken) override
    {
        co_return EndpointPollResult<QString>::Failed(
            endpoint, {}, Core::Failure(Core::FailureKind::Unreachable, QStringLiteral("no")));
    }
};

// The containers of every host: the list given, or (unset, as by default)
// no container engine anywhere.
class FakeDocker final : public Core::Docker::IDockerSshService {
public:
    using Containers = EndpointPollResult<QList<Core::Docker::DockerContainerSummary>>;
    std::optional<QList<Core::Docker::DockerContainerSummary>> Answer;
    // Set: the answer for each host on its own.
    std::function<std::optional<QList<Core::Docker::DockerContainerSummary>>(const EndpointConfig&)> AnswerFor;
    QStringList Asked;

    QCoro::Task<Containers> GetContainersAsync(EndpointConfig endpoint, Core::Async::CancellationToken) override
    {
        Asked.append(endpoint.Url);
        const auto answer = AnswerFor ? AnswerFor(endpoint) : Answer;
        if (!answer) {
            co_return Containers::Failed(
                endpoint, {}, Core::Failure(Core::FailureKind::Unreachable, QStringLiteral("docker: not found")));
        }
        co_return Containers::Success(endpoint, *answer, QDateTime::currentDateTimeUtc());
    }
    QCoro::Task<EndpointPollResult<QString>> StartContainerAsync(EndpointConfig e, QString,
                                                                 Core::Async::CancellationToken) override
    {
        co_return No(e);
    }
    QCoro::Task<EndpointPollResult<QString>> StopContainerAsync(EndpointConfig e, QString,
                                                                Core::Async::CancellationToken) override
    {
        co_return No(e);
    }
    QCoro::Task<EndpointPollResult<QString>> RestartContainerAsync(EndpointConfig e, QString,
                                                                   Core::Async::CancellationToken) override
    {
        co_return No(e);
    }
    QCoro::Task<EndpointPollResult<QString>> GetContainerLogsAsync(EndpointConfig e, QString,
                                                                   Core::Async::CancellationToken) override
    {
        co_return No(e);
    }
    QCoro::Task<EndpointPollResult<QString>> InspectContainerAsync(EndpointConfig e, QString,
                                                                   Core::Async::CancellationToken) override
    {
        co_return No(e);
    }

private:
    static EndpointPollResult<QString> No(const EndpointConfig& e)
    {
        return EndpointPollResult<QString>::Failed(e, {},
                                                   Core::Failure(Core::FailureKind::Unreachable, QStringLiteral("no")));
    }
};

class RecordingWidget final : public Core::Widgets::IHomeScreenWidgetService {
public:
    QList<Core::Widgets::WidgetHostSummary> Last;
    int Updates = 0;
    bool IsSupported() const override { return false; }
    QCoro::Task<> UpdateSnapshotAsync(QList<Core::Widgets::WidgetHostSummary> hosts,
                                      Core::Async::CancellationToken) override
    {
        ++Updates;
        Last = hosts;
        co_return;
    }
};

// The dashboard as the root of a navigator, over the composed services (in-
// memory stores, real preferences in a temporary folder; they answer
// demonstration endpoints without a network), a holdable endpoint store, and
// the Linux, container and RDP services the test brings.
struct DashboardHarness {
    DashboardHarness(Core::Host::IHostStatsSshService& linux, Core::Docker::IDockerSshService& docker,
                     Core::Rdp::IRdpCertificateProbeService* rdp, App::Pages::DashboardViewModel::Options options)
        : services(std::make_shared<InMemorySecureStorage>(),
                   std::make_shared<App::Platform::Preferences>(dir.filePath(QStringLiteral("prefs.ini"))))
    {
        auto page = std::make_unique<App::Pages::DashboardViewModel>(
            App::Pages::DashboardServices{store, *services.Stores.Settings, services.ProxmoxVe, services.Pbs, docker,
                                          linux, services.WindowsHostStats, services.Esxi,
                                          rdp ? *rdp : services.RdpProbe, *services.Stores.CertificateTrust, widget,
                                          *services.Stores.Changes},
            routes, options);
        dashboard = page.get();
        std::vector<std::unique_ptr<App::Framework::PageViewModel>> roots;
        roots.push_back(std::move(page));
        navigator = std::make_unique<App::Framework::Navigator>(std::move(roots));
    }

    // The page goes first; its token cancels what still runs, and the event
    // loop lets those coroutines end before the services they use go.
    ~DashboardHarness()
    {
        navigator.reset();
        Settle();
    }

    void Show() { navigator->SetWindowShown(true); }
    QList<App::Pages::EndpointRowViewModel*> Rows() const { return dashboard->Rows()->Rows(); }
    App::Pages::EndpointRowViewModel* Row(const QUuid& id) const
    {
        for (auto* row : Rows()) {
            if (row->Endpoint().Id == id) {
                return row;
            }
        }
        return nullptr;
    }
    bool AllPolled() const
    {
        const auto rows = Rows();
        return std::all_of(rows.begin(), rows.end(), [](auto* row) { return row->HasPolledOnce(); });
    }

    QTemporaryDir dir;
    App::Shell::AppServices services;
    GatedEndpointStore store;
    RecordingWidget widget;
    RecordingRoutes routes;
    App::Pages::DashboardViewModel* dashboard = nullptr;
    std::unique_ptr<App::Framework::Navigator> navigator;
};

} // namespace Tollgard::Tests
