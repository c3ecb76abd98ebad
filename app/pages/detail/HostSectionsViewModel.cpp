#include "app/pages/detail/HostSectionsViewModel.h"

#include "app/localization/AppStrings.h"
#include "app/pages/parts/rows/HostRows.h"
#include "core/common/Errors.h"
#include "core/diagnostics/DiagnosticsDemoData.h"
#include "core/ssh/SshUrlParser.h"

#include <QElapsedTimer>
#include <QLocale>

#include <exception>

namespace Tollgard::App::Pages::Detail {

using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Core::Monitoring::ConnectivityState;
using Core::Monitoring::EndpointPollResult;
using Localization::Text;
using namespace HostRows;

namespace {

constexpr int32_t DefaultRdpPort = 3389;

template<typename T>
bool Usable(const EndpointPollResult<T>& result)
{
    return result.State == ConnectivityState::Reachable;
}

// The answer of a request a host of another kind is not asked: nothing.
template<typename T>
QCoro::Task<EndpointPollResult<T>> NotAsked()
{
    co_return EndpointPollResult<T>{};
}

template<typename Row, typename Record>
QList<QVariantMap> RowsFrom(const QList<Record>& records)
{
    QList<Row> rows;
    rows.reserve(records.size());
    for (const auto& record : records) {
        rows.append(Row::From(record));
    }
    return ToMaps(rows);
}

} // namespace

HostSectionsViewModel::HostSectionsViewModel(DetailPage& page, HostSectionServices services)
    : DetailBody(page), m_services(services), m_processList([this] { Page().RunOnPage(ConfirmKillAsync()); }),
      m_containerRows(RowRoles<ContainerCardViewModel>()), m_iisRows(RowRoles<IisSiteCardViewModel>()),
      m_databaseRows(RowRoles<MssqlDatabaseRowViewModel>()), m_hyperVRows(RowRoles<HyperVVmRowViewModel>())
{
    // A demonstration host is never contacted: its processes end nowhere.
    if (page.CurrentEndpoint().IsDemo) {
        m_processList.Disable(Text("detail.actions.demoHint"));
    }
}

QCoro::Task<DetailStatus> HostSectionsViewModel::PollAsync(EndpointConfig endpoint, Framework::Guard guard)
{
    if (endpoint.Type == EndpointType::WindowsRdp) {
        auto rdp = PollRdpOnlyAsync(std::move(endpoint), guard);
        co_return co_await std::move(rdp);
    }
    auto host = PollHostAsync(std::move(endpoint), guard);
    co_return co_await std::move(host);
}

QCoro::Task<DetailStatus> HostSectionsViewModel::PollHostAsync(EndpointConfig endpoint, Framework::Guard guard)
{
    const bool windows = endpoint.Type == EndpointType::WindowsSsh;
    const auto token = guard.Token();
    std::exception_ptr error;
    // Every request starts now; the poll takes as long as the slowest. Only a
    // Windows host is asked for its sites, databases and machines.
    auto statsTask = windows ? m_services.WindowsStats.GetStatsAsync(endpoint, token)
                             : m_services.LinuxStats.GetStatsAsync(endpoint, token);
    auto containersTask = m_services.Docker.GetContainersAsync(endpoint, token);
    auto processesTask = windows ? m_services.WindowsProcesses.GetProcessesAsync(endpoint, token)
                                 : m_services.LinuxProcesses.GetProcessesAsync(endpoint, token);
    auto sitesTask =
        windows ? m_services.Iis.GetSitesAsync(endpoint, token) : NotAsked<QList<Core::Iis::IisSiteSummary>>();
    auto databasesTask = windows ? m_services.Mssql.GetDatabasesAsync(endpoint, token)
                                 : NotAsked<QList<Core::Mssql::MssqlDatabaseSummary>>();
    auto vmsTask =
        windows ? m_services.HyperV.GetVmsAsync(endpoint, token) : NotAsked<QList<Core::HyperV::HyperVVmSummary>>();
    auto requests =
        CatchInto(Core::Async::WhenAll(std::move(statsTask), std::move(containersTask), std::move(processesTask),
                                       std::move(sitesTask), std::move(databasesTask), std::move(vmsTask)),
                  error);
    const auto answers = co_await std::move(requests);
    if (!guard) {
        co_return DetailStatus{};
    }
    const auto& [stats, containers, processes, sites, databases, vms] = answers;
    if (error || !Usable(stats)) {
        // The host could not be read: nothing of this poll is shown.
        m_stats.Hide();
        m_processList.Hide();
        m_containersVisible = false;
        HideWorkloads();
        Q_EMIT sectionsChanged();
        if (error) {
            std::rethrow_exception(error);
        }
        co_return DetailStatus{Framework::Failures::FromPoll(stats), {}, {}};
    }
    m_stats.Apply(stats.Data, endpoint.IsDemo);
    // An empty container list still shows its section: the host runs Docker.
    m_containersVisible = Usable(containers);
    if (m_containersVisible) {
        m_containerCards.clear();
        for (const auto& summary : containers.Data) {
            m_containerCards.append(ContainerCardViewModel::From(summary));
        }
        m_containerRows.Replace(ToMaps(m_containerCards));
    }
    if (Usable(processes)) {
        m_processList.Show(processes.Data);
    } else {
        m_processList.Hide();
    }
    HideWorkloads();
    if (windows) {
        // The Windows workloads show only when there is something in them.
        m_iisVisible = Usable(sites) && !sites.Data.isEmpty();
        if (m_iisVisible) {
            m_iisCards.clear();
            for (const auto& site : sites.Data) {
                m_iisCards.append(IisSiteCardViewModel::From(site));
            }
            m_iisRows.Replace(ToMaps(m_iisCards));
        }
        m_databasesVisible = Usable(databases) && !databases.Data.isEmpty();
        if (m_databasesVisible) {
            m_databaseRows.Replace(RowsFrom<MssqlDatabaseRowViewModel>(databases.Data));
        }
        m_hyperVVisible = Usable(vms) && !vms.Data.isEmpty();
        if (m_hyperVVisible) {
            m_hyperVRowsShown.clear();
            for (const auto& vm : vms.Data) {
                m_hyperVRowsShown.append(HyperVVmRowViewModel::From(vm));
            }
            m_hyperVRows.Replace(ToMaps(m_hyperVRowsShown));
        }
    }
    Q_EMIT sectionsChanged();
    co_return DetailStatus{};
}

void HostSectionsViewModel::HideWorkloads()
{
    m_iisVisible = false;
    m_databasesVisible = false;
    m_hyperVVisible = false;
}

QCoro::Task<DetailStatus> HostSectionsViewModel::PollRdpOnlyAsync(EndpointConfig endpoint, Framework::Guard guard)
{
    // Such a host has neither statistics nor containers to show.
    m_stats.Hide();
    m_containersVisible = false;
    Q_EMIT sectionsChanged();
    if (endpoint.IsDemo) {
        // Never contacted: the demonstration round trip stands in.
        const auto ping = Core::Diagnostics::DiagnosticsDemoData::WindowsRdpPingResult();
        co_return DetailStatus{std::nullopt, Text("detail.reachable", {QLocale().toString(ping.RoundtripMs)}), {}};
    }
    Core::Ssh::HostPort target;
    try {
        target = Core::Ssh::SshUrlParser::ParseHostPort(endpoint.Url, DefaultRdpPort);
    } catch (const Core::FormatError&) {
        co_return DetailStatus{Framework::Failures::FromException(std::current_exception()), {}, {}};
    }
    QElapsedTimer stopwatch;
    stopwatch.start();
    // Whether the RDP service answers; the certificate it shows is not
    // compared with a pin here (the console does that).
    auto probe = co_await m_services.RdpProbe.ProbeAsync(target.Host, target.Port, guard.Token(), std::nullopt);
    const auto elapsed = stopwatch.elapsed();
    if (!guard) {
        co_return DetailStatus{};
    }
    if (!probe) {
        co_return DetailStatus{Framework::Failure(probe.error()), {}, {}};
    }
    co_return DetailStatus{std::nullopt, Text("detail.reachable", {QLocale().toString(elapsed)}), {}};
}

void HostSectionsViewModel::openContainer(int row)
{
    if (row < 0 || row >= m_containerCards.size()) {
        return;
    }
    const auto& card = m_containerCards.at(row);
    Page().Routes().OpenDockerContainer(card.SourceEndpoint.value_or(Page().CurrentEndpoint()), card.Id, card.Name);
}

void HostSectionsViewModel::openIisSite(int row)
{
    if (row < 0 || row >= m_iisCards.size()) {
        return;
    }
    Page().Routes().OpenIisSite(Page().CurrentEndpoint(), m_iisCards.at(row).Name);
}

void HostSectionsViewModel::openHyperVVm(int row)
{
    if (row < 0 || row >= m_hyperVRowsShown.size()) {
        return;
    }
    const auto& vm = m_hyperVRowsShown.at(row);
    Page().Routes().OpenHyperVVm(Page().CurrentEndpoint(), vm.Id, vm.Name);
}

// ---- kill ----

QCoro::Task<> HostSectionsViewModel::ConfirmKillAsync()
{
    auto guard = Page().Alive();
    const auto endpoint = Page().CurrentEndpoint();
    auto& service = endpoint.Type == EndpointType::WindowsSsh ? m_services.WindowsProcesses : m_services.LinuxProcesses;
    auto kill = [&service, endpoint](int32_t pid, Core::Async::CancellationToken token) {
        return service.KillProcessAsync(endpoint, pid, std::move(token));
    };
    auto confirming = m_processList.ConfirmKillAsync(
        Page().Dialogs(), guard, [this] { return Page().IsPageShown(); }, kill);
    const bool answered = co_await std::move(confirming);
    if (answered && guard) {
        Page().RequestPoll();
    }
}

} // namespace Tollgard::App::Pages::Detail
