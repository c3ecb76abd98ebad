#include "app/pages/detail/HostSectionsViewModel.h"

#include "app/framework/AppLog.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/HostRows.h"
#include "core/common/Errors.h"
#include "core/diagnostics/DiagnosticsDemoData.h"
#include "core/ssh/SshUrlParser.h"

#include <QElapsedTimer>
#include <QLocale>

#include <algorithm>
#include <exception>

namespace Tollgard::App::Pages::Detail {

using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Core::Host::ProcessInfo;
using Core::Monitoring::ConnectivityState;
using Core::Monitoring::EndpointPollResult;
using Localization::Text;
using namespace HostRows;

namespace {

constexpr int32_t DefaultRdpPort = 3389;
// After the title of the column the list is sorted by.
const QString SortAscendingMark = QStringLiteral(" \u25b2");
const QString SortDescendingMark = QStringLiteral(" \u25bc");
const char* const ProcessHeaderKeys[] = {"detail.processes.pid", "detail.processes.name", "detail.processes.user",
                                         "detail.processes.cpu", "detail.processes.memory"};

// Awaits a request that was started together with others; what it raises
// is kept (the first of them) so that every request is awaited before the
// poll fails.
template<typename T>
QCoro::Task<T> Collect(QCoro::Task<T> task, std::exception_ptr& first)
{
    try {
        auto result = co_await std::move(task);
        co_return result;
    } catch (...) {
        if (!first) {
            first = std::current_exception();
        }
    }
    co_return T{};
}

template<typename T>
bool Usable(const EndpointPollResult<T>& result)
{
    return result.State == ConnectivityState::Reachable;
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
    : DetailBody(page), m_services(services), m_processRows(ProcessRowViewModel::Roles()),
      m_containerRows(ContainerCardViewModel::Roles()), m_iisRows(IisSiteCardViewModel::Roles()),
      m_databaseRows(MssqlDatabaseRowViewModel::Roles()), m_hyperVRows(HyperVVmRowViewModel::Roles())
{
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
    // Every request starts now; the poll takes as long as the slowest.
    auto statsTask = Collect(windows ? m_services.WindowsStats.GetStatsAsync(endpoint, token)
                                     : m_services.LinuxStats.GetStatsAsync(endpoint, token),
                             error);
    auto containersTask = Collect(m_services.Docker.GetContainersAsync(endpoint, token), error);
    auto processesTask = Collect(windows ? m_services.WindowsProcesses.GetProcessesAsync(endpoint, token)
                                         : m_services.LinuxProcesses.GetProcessesAsync(endpoint, token),
                                 error);
    std::optional<QCoro::Task<EndpointPollResult<QList<Core::Iis::IisSiteSummary>>>> sitesTask;
    std::optional<QCoro::Task<EndpointPollResult<QList<Core::Mssql::MssqlDatabaseSummary>>>> databasesTask;
    std::optional<QCoro::Task<EndpointPollResult<QList<Core::HyperV::HyperVVmSummary>>>> vmsTask;
    if (windows) {
        sitesTask.emplace(Collect(m_services.Iis.GetSitesAsync(endpoint, token), error));
        databasesTask.emplace(Collect(m_services.Mssql.GetDatabasesAsync(endpoint, token), error));
        vmsTask.emplace(Collect(m_services.HyperV.GetVmsAsync(endpoint, token), error));
    }
    auto stats = co_await std::move(statsTask);
    auto containers = co_await std::move(containersTask);
    auto processes = co_await std::move(processesTask);
    EndpointPollResult<QList<Core::Iis::IisSiteSummary>> sites;
    EndpointPollResult<QList<Core::Mssql::MssqlDatabaseSummary>> databases;
    EndpointPollResult<QList<Core::HyperV::HyperVVmSummary>> vms;
    if (windows) {
        sites = co_await std::move(*sitesTask);
        databases = co_await std::move(*databasesTask);
        vms = co_await std::move(*vmsTask);
    }
    if (!guard) {
        co_return DetailStatus{};
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if (!Usable(stats)) {
        // The host could not be read: nothing of this poll is shown.
        m_stats.Hide();
        m_processesVisible = false;
        m_containersVisible = false;
        HideWorkloads();
        Q_EMIT sectionsChanged();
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
    m_processesVisible = Usable(processes);
    if (m_processesVisible) {
        m_lastProcesses = processes.Data;
        ApplyProcessSort();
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
    } catch (const Core::FormatError& error) {
        co_return DetailStatus{Framework::Failure{Framework::Outcome::Failed, error.Message()}, {}, {}};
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
    if (probe.Status != Core::Tls::TlsProbeStatus::Success) {
        co_return DetailStatus{
            Framework::Failures::FromConnectivity(ConnectivityState::Unreachable, probe.ErrorMessage), {}, {}};
    }
    co_return DetailStatus{std::nullopt, Text("detail.reachable", {QLocale().toString(elapsed)}), {}};
}

// ---- processes ----

QList<ProcessInfo> HostSectionsViewModel::SortProcesses(QList<ProcessInfo> processes, ProcessSortColumn column,
                                                        bool descending)
{
    auto less = [column](const ProcessInfo& a, const ProcessInfo& b) {
        switch (column) {
        case ProcessSortColumn::Pid:
            return a.Pid < b.Pid;
        case ProcessSortColumn::Name:
            return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0;
        case ProcessSortColumn::User:
            return QString::compare(a.User, b.User, Qt::CaseInsensitive) < 0;
        case ProcessSortColumn::Mem:
            return a.MemoryBytes < b.MemoryBytes;
        case ProcessSortColumn::Cpu:
            break;
        }
        return a.CpuPercent < b.CpuPercent;
    };
    std::stable_sort(processes.begin(), processes.end(), less);
    if (descending) {
        std::reverse(processes.begin(), processes.end());
    }
    return processes;
}

QStringList HostSectionsViewModel::ProcessHeaders() const
{
    QStringList headers;
    for (int column = 0; column < 5; ++column) {
        QString title = Text(ProcessHeaderKeys[column]);
        if (column == static_cast<int>(m_sortBy)) {
            title += m_sortDescending ? SortDescendingMark : SortAscendingMark;
        }
        headers.append(title);
    }
    return headers;
}

void HostSectionsViewModel::ApplyProcessSort()
{
    m_sorted = SortProcesses(m_lastProcesses, m_sortBy, m_sortDescending);
    m_processRows.Replace(RowsFrom<ProcessRowViewModel>(m_sorted));
    Q_EMIT sortChanged();
}

void HostSectionsViewModel::sortBy(int column)
{
    if (column < 0 || column > static_cast<int>(ProcessSortColumn::Mem)) {
        return;
    }
    const auto chosen = static_cast<ProcessSortColumn>(column);
    if (chosen == m_sortBy) {
        m_sortDescending = !m_sortDescending;
    } else {
        m_sortBy = chosen;
        m_sortDescending = chosen == ProcessSortColumn::Cpu || chosen == ProcessSortColumn::Mem;
    }
    ApplyProcessSort();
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
    Page().Routes().OpenHyperVVm(Page().CurrentEndpoint(), m_hyperVRowsShown.at(row).Name);
}

// ---- kill ----

std::optional<int32_t> HostSectionsViewModel::ParsePid(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !std::all_of(trimmed.begin(), trimmed.end(),
                                          [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); })) {
        return std::nullopt;
    }
    bool ok = false;
    const int pid = trimmed.toInt(&ok);
    if (!ok || pid < 1) {
        return std::nullopt;
    }
    return pid;
}

void HostSectionsViewModel::openKill(int row)
{
    if (row < 0 || row >= m_sorted.size()) {
        return;
    }
    // The prompt names the tapped process; the id killed is the one typed.
    m_killPrompt = Text("detail.kill.prompt", {m_sorted.at(row).Name});
    m_killPid.clear();
    m_killPanelVisible = true;
    Q_EMIT killChanged();
}

void HostSectionsViewModel::cancelKill()
{
    m_killPanelVisible = false;
    m_killPid.clear();
    Q_EMIT killChanged();
}

void HostSectionsViewModel::setKillPid(const QString& text)
{
    if (text != m_killPid) {
        m_killPid = text;
        Q_EMIT killChanged();
    }
}

void HostSectionsViewModel::confirmKill() { Page().RunOnPage(ConfirmKillAsync()); }

QCoro::Task<> HostSectionsViewModel::ConfirmKillAsync()
{
    auto guard = Page().Alive();
    const auto pid = ParsePid(m_killPid);
    if (!pid) {
        // The panel stays open with what was typed; nothing is sent.
        co_await Page().Dialogs().AlertAsync(Text("detail.kill.title"), Text("detail.kill.invalidPid"),
                                             Text("common.ok"), guard.Token());
        co_return;
    }
    m_killPanelVisible = false;
    m_killPid.clear();
    Q_EMIT killChanged();
    const auto endpoint = Page().CurrentEndpoint();
    auto& service = endpoint.Type == EndpointType::WindowsSsh ? m_services.WindowsProcesses : m_services.LinuxProcesses;
    const QString action = Text("detail.kill.action", {QLocale().toString(*pid)});
    auto result = co_await service.KillProcessAsync(endpoint, *pid, guard.Token());
    if (!guard || !Page().IsPageShown()) {
        co_return;
    }
    qCInfo(appLog) << "detail page: process kill" << (Usable(result) ? "succeeded" : "failed");
    const QString message = Usable(result)
                                ? Text("detail.actionSucceeded", {action})
                                : Text("detail.actionFailed", {action, result.ErrorMessage.value_or(QString())});
    co_await Page().Dialogs().AlertAsync(Text("detail.kill.title"), message, Text("common.ok"), guard.Token());
    if (!guard) {
        co_return;
    }
    Page().RequestPoll();
}

} // namespace Tollgard::App::Pages::Detail
