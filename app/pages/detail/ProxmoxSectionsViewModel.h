#pragma once

#include "app/pages/detail/DetailBody.h"
#include "app/pages/parts/rows/HostRows.h"
#include "app/pages/parts/rows/ProxmoxRows.h"
#include "app/pages/parts/rows/RowListModel.h"
#include "core/docker/DockerSshService.h"
#include "core/docker/IGuestDockerConfigStore.h"
#include "core/proxmox/PbsService.h"
#include "core/proxmox/ProxmoxVeService.h"

namespace Tollgard::App::Pages::Detail {

// What a Proxmox VE node and a Backup Server show alike: the overview
// card's figures, the disks (a tap opens the disk's page) and the recent
// tasks (a tap shows the task's log in an alert). The overview card stands
// until a poll whose node status fails hides it; the lists keep their rows
// then, and each list that a successful poll could not read shows empty.
class ProxmoxNodeSections : public DetailBody {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of the Proxmox bodies")
    Q_PROPERTY(bool overviewVisible READ OverviewVisible NOTIFY overviewChanged)
    Q_PROPERTY(QString uptimeText READ UptimeText NOTIFY overviewChanged)
    Q_PROPERTY(QString versionText READ VersionText NOTIFY overviewChanged)
    Q_PROPERTY(QString loadText READ LoadText NOTIFY overviewChanged)
    Q_PROPERTY(QString memoryText READ MemoryText NOTIFY overviewChanged)
    Q_PROPERTY(double cpuPercent READ CpuPercent NOTIFY overviewChanged)
    Q_PROPERTY(double memoryPercent READ MemoryPercent NOTIFY overviewChanged)
    Q_PROPERTY(double swapPercent READ SwapPercent NOTIFY overviewChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* disks READ Disks CONSTANT)
    Q_PROPERTY(bool disksEmpty READ DisksEmpty NOTIFY listsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* tasks READ Tasks CONSTANT)
    Q_PROPERTY(bool tasksEmpty READ TasksEmpty NOTIFY listsChanged)

public:
    ProxmoxNodeSections(DetailPage& page, Core::Proxmox::IProxmoxNodeReads& node);

    bool OverviewVisible() const { return m_overviewVisible; }
    QString UptimeText() const { return m_uptimeText; }
    QString VersionText() const { return m_versionText; }
    QString LoadText() const { return m_loadText; }
    QString MemoryText() const { return m_memoryText; }
    double CpuPercent() const { return m_cpuPercent; }
    double MemoryPercent() const { return m_memoryPercent; }
    double SwapPercent() const { return m_swapPercent; }
    RowListModel* Disks() { return &m_diskModel; }
    bool DisksEmpty() const { return m_disksEmpty; }
    const QList<ProxmoxRows::DiskRowViewModel>& DiskRows() const { return m_diskRows; }
    RowListModel* Tasks() { return &m_taskModel; }
    bool TasksEmpty() const { return m_tasksEmpty; }
    const QList<ProxmoxRows::TaskRowViewModel>& TaskRows() const { return m_taskRows; }

    // A tap on a disk row opens the disk's page; on a task row, the task's
    // log (tests await OpenTaskLogAsync).
    Q_INVOKABLE void openDisk(int row);
    Q_INVOKABLE void openTask(int row);
    QCoro::Task<> OpenTaskLogAsync(ProxmoxRows::TaskRowViewModel row);

Q_SIGNALS:
    void overviewChanged();
    void listsChanged();

protected:
    // The figures both kinds show, from one node status; shows the card.
    void ApplyNodeStatus(const Core::Proxmox::ProxmoxNodeStatus& status);
    void HideOverview();
    void SetVersionText(const QString& text) { m_versionText = text; }
    void SetMemoryText(const QString& text) { m_memoryText = text; }
    void ApplyDisks(const Core::Monitoring::EndpointPollResult<QList<Core::Proxmox::ProxmoxDiskSummary>>& result);
    // One task list from its result: its rows, and whether it is empty.
    static void ApplyTasks(const Core::Monitoring::EndpointPollResult<QList<Core::Proxmox::BackupTaskSummary>>& result,
                           const std::optional<ProxmoxRows::GuestsById>& guests,
                           QList<ProxmoxRows::TaskRowViewModel>& rows, RowListModel& model, bool& empty);
    void ApplyRecentTasks(const Core::Monitoring::EndpointPollResult<QList<Core::Proxmox::BackupTaskSummary>>& result,
                          const std::optional<ProxmoxRows::GuestsById>& guests);
    // The guests that a task log's ids are named by: the node's guests of
    // the last poll that showed them; none on a Backup Server.
    virtual std::optional<ProxmoxRows::GuestsById> GuestsForLog() const { return std::nullopt; }
    void OpenTaskRow(const QList<ProxmoxRows::TaskRowViewModel>& rows, int row);

private:
    Core::Proxmox::IProxmoxNodeReads& m_node;
    // Shown once the node's status came.
    bool m_overviewVisible = false;
    QString m_uptimeText;
    QString m_versionText;
    QString m_loadText;
    QString m_memoryText;
    double m_cpuPercent = 0;
    double m_memoryPercent = 0;
    double m_swapPercent = 0;
    QList<ProxmoxRows::DiskRowViewModel> m_diskRows;
    RowListModel m_diskModel;
    bool m_disksEmpty = false;
    QList<ProxmoxRows::TaskRowViewModel> m_taskRows;
    RowListModel m_taskModel;
    bool m_tasksEmpty = false;
};

struct ProxmoxVeSectionServices {
    Core::Proxmox::IProxmoxVeService& Node;
    Core::Docker::IGuestDockerConfigStore& GuestDockerConfigs;
    Core::Docker::IDockerSshService& Docker;
};

// A Proxmox VE node: its overview card with the storages under it, the
// Docker containers of its guests, and the guests (a tap opens the guest's
// page), disks, recent tasks and backup tasks, each in its own panel.
class ProxmoxVeSectionsViewModel : public ProxmoxNodeSections {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the detail page's router")
    Q_PROPERTY(QString guestCountsText READ GuestCountsText NOTIFY overviewChanged)
    Q_PROPERTY(bool storageVisible READ StorageVisible NOTIFY listsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* storage READ Storage CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* guests READ Guests CONSTANT)
    Q_PROPERTY(bool guestsEmpty READ GuestsEmpty NOTIFY listsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* backups READ Backups CONSTANT)
    Q_PROPERTY(bool backupsEmpty READ BackupsEmpty NOTIFY listsChanged)
    Q_PROPERTY(bool containersVisible READ ContainersVisible NOTIFY listsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* containers READ Containers CONSTANT)
    Q_PROPERTY(bool noContainers READ NoContainers NOTIFY listsChanged)

public:
    static constexpr int32_t TaskLimit = 20;

    ProxmoxVeSectionsViewModel(DetailPage& page, ProxmoxVeSectionServices services);

    QUrl BodyUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/detail/ProxmoxVeSections.qml")); }
    QCoro::Task<DetailStatus> PollAsync(Core::Endpoints::EndpointConfig endpoint, Framework::Guard guard) override;

    QString GuestCountsText() const { return m_guestCountsText; }
    bool StorageVisible() const { return m_storageVisible; }
    RowListModel* Storage() { return &m_storageModel; }
    RowListModel* Guests() { return &m_guestModel; }
    bool GuestsEmpty() const { return m_guestsEmpty; }
    const QList<ProxmoxRows::GuestRowViewModel>& GuestRows() const { return m_guestRows; }
    RowListModel* Backups() { return &m_backupModel; }
    bool BackupsEmpty() const { return m_backupsEmpty; }
    const QList<ProxmoxRows::TaskRowViewModel>& BackupRows() const { return m_backupRows; }
    bool ContainersVisible() const { return m_containersVisible; }
    RowListModel* Containers() { return &m_containerModel; }
    bool NoContainers() const { return m_containersVisible && m_containerCards.isEmpty(); }
    // The guests of the last poll that read the node, by id; none when that
    // poll could not read the guest list.
    const std::optional<ProxmoxRows::GuestsById>& GuestsById() const { return m_guestsById; }

    Q_INVOKABLE void openGuest(int row);
    Q_INVOKABLE void openBackup(int row);
    Q_INVOKABLE void openContainer(int row);

protected:
    std::optional<ProxmoxRows::GuestsById> GuestsForLog() const override { return m_guestsById; }

private:
    ProxmoxVeSectionServices m_services;
    QString m_guestCountsText;
    bool m_storageVisible = false;
    RowListModel m_storageModel;
    QList<ProxmoxRows::GuestRowViewModel> m_guestRows;
    RowListModel m_guestModel;
    bool m_guestsEmpty = false;
    QList<ProxmoxRows::TaskRowViewModel> m_backupRows;
    RowListModel m_backupModel;
    bool m_backupsEmpty = false;
    std::optional<ProxmoxRows::GuestsById> m_guestsById;
    bool m_containersVisible = false;
    QList<HostRows::ContainerCardViewModel> m_containerCards;
    RowListModel m_containerModel;
};

// A Proxmox Backup Server: its overview card with the datastores under it,
// and its datastores, disks and recent tasks, each in its own panel.
class PbsSectionsViewModel : public ProxmoxNodeSections {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the detail page's router")
    Q_PROPERTY(QString ioWaitText READ IoWaitText NOTIFY overviewChanged)
    Q_PROPERTY(bool datastoreSectionVisible READ DatastoreSectionVisible NOTIFY listsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* datastores READ Datastores CONSTANT)
    Q_PROPERTY(bool datastoresEmpty READ DatastoresEmpty NOTIFY listsChanged)

public:
    static constexpr int32_t TaskLimit = 20;

    PbsSectionsViewModel(DetailPage& page, Core::Proxmox::IPbsService& server);

    QUrl BodyUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/detail/PbsSections.qml")); }
    QCoro::Task<DetailStatus> PollAsync(Core::Endpoints::EndpointConfig endpoint, Framework::Guard guard) override;

    QString IoWaitText() const { return m_ioWaitText; }
    // The overview's datastore section: shown exactly when the last applied
    // datastore list has rows; a failed node status leaves it as it is.
    bool DatastoreSectionVisible() const { return m_datastoreRowCount > 0; }
    // One list of rows for the overview and the datastores panel.
    RowListModel* Datastores() { return &m_datastoreModel; }
    bool DatastoresEmpty() const { return m_datastoresEmpty; }

private:
    Core::Proxmox::IPbsService& m_server;
    QString m_ioWaitText;
    RowListModel m_datastoreModel;
    qsizetype m_datastoreRowCount = 0;
    bool m_datastoresEmpty = false;
};

} // namespace Tollgard::App::Pages::Detail
