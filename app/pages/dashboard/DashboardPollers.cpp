#include "app/pages/dashboard/DashboardPollers.h"

#include "core/diagnostics/DiagnosticsDemoData.h"
#include "core/ssh/SshUrlParser.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <utility>

namespace Tollgard::App::Pages {

using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Core::Monitoring::ConnectivityState;

namespace {

template<typename T>
bool Succeeded(const Core::Monitoring::EndpointPollResult<T>& result)
{
    return result.State == ConnectivityState::Reachable;
}

const QString MillisecondSuffix = QStringLiteral(" ms");
constexpr int32_t DefaultRdpPort = 3389;

// The three requests of a hypervisor row, started by the caller and awaited
// together; the first alone decides between card and failure.
template<typename A, typename B, typename C>
QCoro::Task<PollOutcome> ThreeRequestsAsync(QCoro::Task<Core::Monitoring::EndpointPollResult<A>> first,
                                            QCoro::Task<Core::Monitoring::EndpointPollResult<B>> second,
                                            QCoro::Task<Core::Monitoring::EndpointPollResult<C>> third,
                                            HostCardData (*build)(const Core::Monitoring::EndpointPollResult<A>&,
                                                                  const Core::Monitoring::EndpointPollResult<B>&,
                                                                  const Core::Monitoring::EndpointPollResult<C>&),
                                            std::shared_ptr<Core::Async::TurnPacer> pacer)
{
    auto primary = co_await std::move(first);
    auto secondary = co_await std::move(second);
    auto tertiary = co_await std::move(third);
    co_await pacer->Next();
    if (!Succeeded(primary)) {
        co_return PollFailed(Framework::Failures::FromPoll(primary));
    }
    co_return PollOutcome{build(primary, secondary, tertiary), {}};
}

// A Linux or Windows host over SSH: its statistics and its containers.
QCoro::Task<PollOutcome> PollHostAsync(DashboardServices services, EndpointConfig endpoint,
                                       std::chrono::milliseconds containersGrace,
                                       std::shared_ptr<Core::Async::TurnPacer> pacer,
                                       Core::Async::CancellationToken token)
{
    // Both requests run together; the statistics alone decide.
    auto containersCancel = Core::Async::CancellationTokenSource::CreateLinked({token});
    auto statsTask = endpoint.Type == EndpointType::Ssh ? services.LinuxStats.GetStatsAsync(endpoint, token)
                                                        : services.WindowsStats.GetStatsAsync(endpoint, token);
    auto containersTask = services.Docker.GetContainersAsync(endpoint, containersCancel.Token());
    auto stats = co_await std::move(statsTask);
    if (!Succeeded(stats)) {
        containersCancel.Cancel();
    }
    // The container list gets the grace time to follow the statistics,
    // and a late one reads as unavailable, so a hung `docker` costs the
    // card its container line and not the card.
    containersCancel.CancelAfter(containersGrace);
    std::optional<DashboardCards::ContainersResult> containers;
    try {
        auto listed = co_await std::move(containersTask);
        containers = std::move(listed);
    } catch (const Core::Async::OperationCanceledError&) {
        if (token.IsCancellationRequested()) {
            throw;
        }
        // The grace time ran out: a deadline, not the caller's cancel.
        containers = DashboardCards::ContainersResult::Failed(
            endpoint, QDateTime::currentDateTimeUtc(),
            token.FailureOf(std::current_exception(), Core::FailureStage::Command));
    }
    co_await pacer->Next();
    if (!Succeeded(stats)) {
        co_return PollFailed(Framework::Failures::FromPoll(stats));
    }
    co_return PollOutcome{DashboardCards::HostCard(stats.Data, stats.Latency, *containers), {}};
}

QCoro::Task<PollOutcome> PollProxmoxVeAsync(DashboardServices services, EndpointConfig endpoint,
                                            std::shared_ptr<Core::Async::TurnPacer> pacer,
                                            Core::Async::CancellationToken token)
{
    // Started in this order, one after the other.
    auto status = services.ProxmoxVe.GetNodeStatusAsync(endpoint, token);
    auto guests = services.ProxmoxVe.GetGuestsAsync(endpoint, token);
    auto storage = services.ProxmoxVe.GetStorageAsync(endpoint, token);
    auto poll = ThreeRequestsAsync(std::move(status), std::move(guests), std::move(storage),
                                   &DashboardCards::ProxmoxCard, pacer);
    auto outcome = co_await std::move(poll);
    co_return outcome;
}

QCoro::Task<PollOutcome> PollPbsAsync(DashboardServices services, EndpointConfig endpoint,
                                      std::shared_ptr<Core::Async::TurnPacer> pacer,
                                      Core::Async::CancellationToken token)
{
    auto statusTask = services.Pbs.GetNodeStatusAsync(endpoint, token);
    auto datastoresTask = services.Pbs.GetDatastoresAsync(endpoint, token);
    auto status = co_await std::move(statusTask);
    auto datastores = co_await std::move(datastoresTask);
    co_await pacer->Next();
    if (!Succeeded(status)) {
        co_return PollFailed(Framework::Failures::FromPoll(status));
    }
    co_return PollOutcome{DashboardCards::PbsCard(status, datastores), {}};
}

QCoro::Task<PollOutcome> PollEsxiAsync(DashboardServices services, EndpointConfig endpoint,
                                       std::shared_ptr<Core::Async::TurnPacer> pacer,
                                       Core::Async::CancellationToken token)
{
    auto stats = services.Esxi.GetHostStatsAsync(endpoint, token);
    auto datastores = services.Esxi.GetDatastoresAsync(endpoint, token);
    auto guests = services.Esxi.GetGuestsAsync(endpoint, token);
    auto poll = ThreeRequestsAsync(std::move(stats), std::move(datastores), std::move(guests),
                                   &DashboardCards::EsxiCard, pacer);
    auto outcome = co_await std::move(poll);
    co_return outcome;
}

// An RDP host: its certificate's probe, held to the one the user confirmed.
QCoro::Task<PollOutcome> PollRdpAsync(DashboardServices services, EndpointConfig endpoint,
                                      std::shared_ptr<Core::Async::TurnPacer> pacer,
                                      Core::Async::CancellationToken token)
{
    const auto target = Core::Ssh::SshUrlParser::ParseHostPort(endpoint.Url, DefaultRdpPort);
    if (endpoint.IsDemo) {
        // Never contacted: the demonstration ping stands in for the probe.
        const auto ping = Core::Diagnostics::DiagnosticsDemoData::WindowsRdpPingResult();
        co_await pacer->Next();
        co_return PollOutcome{
            DashboardCards::RdpCard(target.Port, QString::number(ping.RoundtripMs) + MillisecondSuffix), {}};
    }
    QElapsedTimer stopwatch;
    stopwatch.start();
    auto probe = co_await services.RdpProbe.ProbeAsync(target.Host, target.Port, token);
    const auto elapsed = stopwatch.elapsed();
    if (!probe) {
        co_await pacer->Next();
        co_return PollFailed(Framework::Failure(probe.error()));
    }
    // A host that answers with another certificate than the one the user
    // confirmed is not "online": it may not be the host at all.
    const auto pinned = co_await services.CertificateTrust.GetFingerprintAsync(endpoint.Id);
    co_await pacer->Next();
    if (pinned && *pinned != *probe) {
        co_return PollFailed(Framework::Failures::FromKind(Framework::Outcome::IdentityChanged, std::nullopt));
    }
    co_return PollOutcome{DashboardCards::RdpCard(target.Port, QString::number(elapsed) + MillisecondSuffix), {}};
}

QCoro::Task<PollOutcome> UnknownKindAsync(std::shared_ptr<Core::Async::TurnPacer> pacer)
{
    co_await pacer->Next();
    co_return PollOutcome{std::nullopt, DashboardCards::UnknownKind()};
}

} // namespace

PollOutcome PollFailed(const Framework::Failure& failure)
{
    return {std::nullopt, DashboardCards::FallbackFor(failure)};
}

QCoro::Task<PollOutcome> PollEndpointAsync(DashboardServices services, EndpointConfig endpoint,
                                           std::chrono::milliseconds containersGrace,
                                           std::shared_ptr<Core::Async::TurnPacer> pacer,
                                           Core::Async::CancellationToken token)
{
    switch (endpoint.Type) {
    case EndpointType::Ssh:
    case EndpointType::WindowsSsh:
        return PollHostAsync(services, std::move(endpoint), containersGrace, std::move(pacer), std::move(token));
    case EndpointType::ProxmoxVe:
        return PollProxmoxVeAsync(services, std::move(endpoint), std::move(pacer), std::move(token));
    case EndpointType::Pbs:
        return PollPbsAsync(services, std::move(endpoint), std::move(pacer), std::move(token));
    case EndpointType::Esxi:
        return PollEsxiAsync(services, std::move(endpoint), std::move(pacer), std::move(token));
    case EndpointType::WindowsRdp:
        return PollRdpAsync(services, std::move(endpoint), std::move(pacer), std::move(token));
    }
    return UnknownKindAsync(std::move(pacer));
}

} // namespace Tollgard::App::Pages
