#include "app/pages/detail/ProxmoxSectionsViewModel.h"

#include "app/controls/DisplayFormat.h"
#include "app/framework/AppLog.h"
#include "app/localization/AppStrings.h"
#include "app/pages/detail/GuestContainers.h"

namespace Tollgard::App::Pages::Detail {

using Controls::DisplayFormat::BytesAdaptive;
using Controls::DisplayFormat::Load;
using Core::Endpoints::EndpointConfig;
using Core::Monitoring::ConnectivityState;
using Core::Monitoring::EndpointPollResult;
using Core::Proxmox::BackupTaskSummary;
using Core::Proxmox::ProxmoxDiskSummary;
using Core::Proxmox::ProxmoxNodeStatus;
using Core::Proxmox::ProxmoxStorageSummary;
using Localization::Text;
using namespace ProxmoxRows;

namespace {

// The node's memory line: "RAM 2.0 GB / 8.0 GB · Swap 0.0 MB / 1.0 GB".
const QString MemoryPrefixText = QStringLiteral("RAM ");
const QString SwapPrefixText = QStringLiteral("Swap ");
// After the IO wait figure.
const QString IoWaitSuffix = QStringLiteral("%");

template<typename T>
bool Usable(const EndpointPollResult<T>& result)
{
    return result.State == ConnectivityState::Reachable;
}

double Share(int64_t used, int64_t total)
{
    return total > 0 ? static_cast<double>(used) * 100.0 / static_cast<double>(total) : 0.0;
}

template<typename Row>
void Show(RowListModel& model, const QList<Row>& rows)
{
    model.Replace(HostRows::ToMaps(rows));
}

} // namespace

// ---- what both kinds share ----

ProxmoxNodeSections::ProxmoxNodeSections(DetailPage& page, Core::Proxmox::IProxmoxNodeReads& node)
    : DetailBody(page), m_node(node), m_diskModel(RowRoles<DiskRowViewModel>()),
      m_taskModel(RowRoles<TaskRowViewModel>())
{
}

void ProxmoxNodeSections::ApplyNodeStatus(const ProxmoxNodeStatus& status)
{
    m_overviewVisible = true;
    m_uptimeText = Controls::DisplayFormat::Uptime(status.Uptime);
    m_loadText = Load(status.LoadAverage1m) + UsedTotalSeparator + Load(status.LoadAverage5m) + UsedTotalSeparator +
                 Load(status.LoadAverage15m);
    // Not clamped: the gauge draws what it can of a figure above 100.
    m_cpuPercent = status.CpuUsageFraction * 100.0;
    m_memoryPercent = Share(status.MemoryUsedBytes, status.MemoryTotalBytes);
    m_swapPercent = Share(status.SwapUsedBytes, status.SwapTotalBytes);
}

void ProxmoxNodeSections::HideOverview()
{
    m_overviewVisible = false;
    Q_EMIT overviewChanged();
}

void ProxmoxNodeSections::ApplyDisks(const EndpointPollResult<QList<ProxmoxDiskSummary>>& result)
{
    m_diskRows.clear();
    if (Usable(result)) {
        for (const auto& disk : result.Data) {
            m_diskRows.append(DiskRowViewModel::From(disk));
        }
    }
    Show(m_diskModel, m_diskRows);
    m_disksEmpty = m_diskRows.isEmpty();
}

void ProxmoxNodeSections::ApplyTasks(const EndpointPollResult<QList<BackupTaskSummary>>& result,
                                     const std::optional<GuestsById>& guests, QList<TaskRowViewModel>& rows,
                                     RowListModel& model, bool& empty)
{
    rows.clear();
    if (Usable(result)) {
        rows.reserve(result.Data.size());
        for (const auto& task : result.Data) {
            rows.append(TaskRowViewModel::From(task, guests));
        }
    }
    Show(model, rows);
    empty = rows.isEmpty();
}

void ProxmoxNodeSections::ApplyRecentTasks(const EndpointPollResult<QList<BackupTaskSummary>>& result,
                                           const std::optional<GuestsById>& guests)
{
    ApplyTasks(result, guests, m_taskRows, m_taskModel, m_tasksEmpty);
}

void ProxmoxNodeSections::openDisk(int row)
{
    if (row < 0 || row >= m_diskRows.size()) {
        return;
    }
    const auto& disk = m_diskRows.at(row);
    Page().Routes().OpenProxmoxDisk(Page().CurrentEndpoint(), disk.DevicePath, disk.ModelText);
}

void ProxmoxNodeSections::openTask(int row) { OpenTaskRow(m_taskRows, row); }

void ProxmoxNodeSections::OpenTaskRow(const QList<TaskRowViewModel>& rows, int row)
{
    if (row < 0 || row >= rows.size()) {
        return;
    }
    // The row as tapped: a poll that replaces the list meanwhile does not
    // change what the alert is about.
    Page().RunOnPage(OpenTaskLogAsync(rows.at(row)));
}

QCoro::Task<> ProxmoxNodeSections::OpenTaskLogAsync(TaskRowViewModel row)
{
    auto guard = Page().Alive();
    const auto endpoint = Page().CurrentEndpoint();
    auto result = co_await m_node.GetTaskLogAsync(endpoint, row.Upid, guard.Token());
    if (!guard || !Page().IsPageShown()) {
        co_return;
    }
    const QString message = Usable(result) ? TaskLogMessage(result.Data, GuestsForLog())
                                           : Framework::Failures::Sentence(Framework::Failures::FromPoll(
                                                 result, Text("detail.tasks.logAction"), endpoint.DisplayName));
    co_await Page().Dialogs().AlertAsync(row.TypeText, message, Text("common.ok"), guard.Token());
}

// ---- Proxmox VE ----

ProxmoxVeSectionsViewModel::ProxmoxVeSectionsViewModel(DetailPage& page, ProxmoxVeSectionServices services)
    : ProxmoxNodeSections(page, services.Node), m_services(services), m_storageModel(RowRoles<StorageRowViewModel>()),
      m_guestModel(RowRoles<GuestRowViewModel>()), m_backupModel(RowRoles<TaskRowViewModel>()),
      m_containerModel(RowRoles<HostRows::ContainerCardViewModel>())
{
}

QCoro::Task<DetailStatus> ProxmoxVeSectionsViewModel::PollAsync(EndpointConfig endpoint, Framework::Guard guard)
{
    const auto token = guard.Token();
    auto& node = m_services.Node;
    std::exception_ptr error;
    // All six start now, in this order; the poll takes as long as the slowest.
    auto statusTask = node.GetNodeStatusAsync(endpoint, token);
    auto guestsTask = node.GetGuestsAsync(endpoint, token);
    auto storageTask = node.GetStorageAsync(endpoint, token);
    auto disksTask = node.GetDisksAsync(endpoint, token);
    auto tasksTask = node.GetRecentTasksAsync(endpoint, TaskLimit, token);
    auto backupsTask = node.GetRecentBackupTasksAsync(endpoint, TaskLimit, token);
    auto requests = CatchInto(Core::Async::WhenAll(std::move(statusTask), std::move(guestsTask), std::move(storageTask),
                                                   std::move(disksTask), std::move(tasksTask), std::move(backupsTask)),
                              error);
    const auto answers = co_await std::move(requests);
    if (!guard) {
        co_return DetailStatus{};
    }
    const auto& [status, guests, storage, disks, tasks, backups] = answers;
    if (error || !Usable(status)) {
        // The lists keep what they showed; the card, the storages and the
        // containers go until the node answers again.
        HideOverview();
        m_storageVisible = false;
        m_containersVisible = false;
        Q_EMIT listsChanged();
        if (error) {
            std::rethrow_exception(error);
        }
        co_return DetailStatus{Framework::Failures::FromPoll(status), {}, {}};
    }
    ApplyNodeStatus(status.Data);
    SetVersionText(status.Data.PveVersion.value_or(HostRows::MissingValueText));
    SetMemoryText(MemoryPrefixText + BytesAdaptive(status.Data.MemoryUsedBytes) + UsedTotalSeparator +
                  BytesAdaptive(status.Data.MemoryTotalBytes) + HostRows::ListSeparator + SwapPrefixText +
                  BytesAdaptive(status.Data.SwapUsedBytes) + UsedTotalSeparator +
                  BytesAdaptive(status.Data.SwapTotalBytes));

    m_guestRows.clear();
    if (Usable(guests)) {
        const auto& summary = guests.Data;
        m_guestCountsText = Text("detail.proxmox.guestCounts",
                                 {summary.RunningVms, summary.TotalVms, summary.RunningLxcs, summary.TotalLxcs});
        m_guestRows.reserve(summary.Guests.size());
        for (const auto& guest : summary.Guests) {
            m_guestRows.append(GuestRowViewModel::From(guest));
        }
    } else {
        m_guestCountsText = HostRows::MissingValueText;
    }
    Show(m_guestModel, m_guestRows);
    m_guestsEmpty = m_guestRows.isEmpty();
    Q_EMIT overviewChanged();

    // A node without storages shows no storage section; the hidden list
    // keeps its rows until a poll brings storages again.
    m_storageVisible = Usable(storage) && !storage.Data.isEmpty();
    if (m_storageVisible) {
        QList<StorageRowViewModel> rows;
        for (const auto& entry : storage.Data) {
            rows.append(StorageRowViewModel::From(entry));
        }
        Show(m_storageModel, rows);
    }
    ApplyDisks(disks);
    m_guestsById = Usable(guests) ? std::optional(IndexGuests(guests.Data.Guests)) : std::nullopt;
    ApplyRecentTasks(tasks, m_guestsById);
    ApplyTasks(backups, m_guestsById, m_backupRows, m_backupModel, m_backupsEmpty);
    Q_EMIT listsChanged();

    auto containersTask =
        GuestContainers::PollAsync(m_services.GuestDockerConfigs, m_services.Docker, endpoint.Id, m_guestsById, token);
    auto cards = co_await std::move(containersTask);
    if (!guard) {
        co_return DetailStatus{};
    }
    m_containersVisible = cards.has_value();
    if (cards) {
        m_containerCards = *cards;
        Show(m_containerModel, m_containerCards);
    }
    Q_EMIT listsChanged();
    co_return DetailStatus{};
}

void ProxmoxVeSectionsViewModel::openGuest(int row)
{
    if (row < 0 || row >= m_guestRows.size()) {
        return;
    }
    const auto& guest = m_guestRows.at(row);
    Page().Routes().OpenProxmoxGuest(Page().CurrentEndpoint(), guest.VmId, guest.Type, guest.Name);
}

void ProxmoxVeSectionsViewModel::openBackup(int row) { OpenTaskRow(m_backupRows, row); }

void ProxmoxVeSectionsViewModel::openContainer(int row)
{
    if (row < 0 || row >= m_containerCards.size()) {
        return;
    }
    const auto& card = m_containerCards.at(row);
    Page().Routes().OpenDockerContainer(card.SourceEndpoint.value_or(Page().CurrentEndpoint()), card.Id, card.Name);
}

// ---- Backup Server ----

PbsSectionsViewModel::PbsSectionsViewModel(DetailPage& page, Core::Proxmox::IPbsService& server)
    : ProxmoxNodeSections(page, server), m_server(server), m_datastoreModel(RowRoles<StorageRowViewModel>())
{
}

QCoro::Task<DetailStatus> PbsSectionsViewModel::PollAsync(EndpointConfig endpoint, Framework::Guard guard)
{
    const auto token = guard.Token();
    std::exception_ptr error;
    auto statusTask = m_server.GetNodeStatusAsync(endpoint, token);
    auto versionTask = m_server.GetVersionAsync(endpoint, token);
    auto datastoresTask = m_server.GetDatastoresAsync(endpoint, token);
    auto disksTask = m_server.GetDisksAsync(endpoint, token);
    auto tasksTask = m_server.GetRecentTasksAsync(endpoint, TaskLimit, token);
    auto requests =
        CatchInto(Core::Async::WhenAll(std::move(statusTask), std::move(versionTask), std::move(datastoresTask),
                                       std::move(disksTask), std::move(tasksTask)),
                  error);
    const auto answers = co_await std::move(requests);
    if (!guard) {
        co_return DetailStatus{};
    }
    const auto& [status, version, datastores, disks, tasks] = answers;
    if (error || !Usable(status)) {
        // The datastores under the card stay as they are, as do the lists.
        HideOverview();
        if (error) {
            std::rethrow_exception(error);
        }
        co_return DetailStatus{Framework::Failures::FromPoll(status), {}, {}};
    }
    const auto& node = status.Data;
    ApplyNodeStatus(node);
    SetVersionText(Usable(version) && !version.Data.isEmpty() ? version.Data : HostRows::MissingValueText);
    m_ioWaitText = node.IoWaitFraction
                       ? Controls::DisplayFormat::LoadNumber(*node.IoWaitFraction * 100.0) + IoWaitSuffix
                       : HostRows::MissingValueText;
    SetMemoryText(
        Text("detail.pbs.memoryLine", {BytesAdaptive(node.MemoryUsedBytes), BytesAdaptive(node.MemoryTotalBytes),
                                       BytesAdaptive(node.SwapUsedBytes), BytesAdaptive(node.SwapTotalBytes)}));
    Q_EMIT overviewChanged();

    QList<StorageRowViewModel> rows;
    if (Usable(datastores)) {
        for (const auto& datastore : datastores.Data) {
            rows.append(StorageRowViewModel::From(datastore));
        }
    }
    Show(m_datastoreModel, rows);
    m_datastoreRowCount = rows.size();
    m_datastoresEmpty = rows.isEmpty();
    ApplyDisks(disks);
    // The Backup Server knows no guests: targets show as sent.
    ApplyRecentTasks(tasks, std::nullopt);
    Q_EMIT listsChanged();
    co_return DetailStatus{};
}

} // namespace Tollgard::App::Pages::Detail
