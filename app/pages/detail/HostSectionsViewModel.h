#pragma once

#include "app/pages/detail/DetailBody.h"
#include "app/pages/detail/HostStatsViewModel.h"
#include "app/pages/parts/HostRows.h"
#include "app/pages/parts/RowListModel.h"
#include "core/docker/DockerSshService.h"
#include "core/host/HostStatsSshService.h"
#include "core/host/ProcessListSshService.h"
#include "core/host/WindowsHostStatsSshService.h"
#include "core/hyperv/HyperVSshService.h"
#include "core/iis/IisSshService.h"
#include "core/mssql/MssqlSshService.h"
#include "core/rdp/RdpCertificateProbeService.h"

#include <QStringList>

namespace Tollgard::App::Pages::Detail {

struct HostSectionServices {
    Core::Host::IHostStatsSshService& LinuxStats;
    Core::Host::IWindowsHostStatsSshService& WindowsStats;
    Core::Host::IProcessListSshService& LinuxProcesses;
    Core::Host::IWindowsProcessListSshService& WindowsProcesses;
    Core::Docker::IDockerSshService& Docker;
    Core::Iis::IIisSshService& Iis;
    Core::Mssql::IMssqlSshService& Mssql;
    Core::HyperV::IHyperVSshService& HyperV;
    Core::Rdp::IRdpCertificateProbeService& RdpProbe;
};

// The columns the process list sorts by, in header order.
enum class ProcessSortColumn : int32_t { Pid = 0, Name = 1, User = 2, Cpu = 3, Mem = 4 };

// The sections of a host the page reaches itself: a Linux or Windows host
// over SSH (statistics, processes with sort and kill, containers, and on
// Windows IIS sites, SQL Server databases and Hyper-V machines), and a
// Windows host reached by RDP only (whether its RDP service answers).
class HostSectionsViewModel : public DetailBody {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the detail page's router")
    Q_PROPERTY(Tollgard::App::Pages::Detail::HostStatsViewModel* stats READ Stats CONSTANT)
    Q_PROPERTY(bool processesVisible READ ProcessesVisible NOTIFY sectionsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* processes READ Processes CONSTANT)
    Q_PROPERTY(QStringList processHeaders READ ProcessHeaders NOTIFY sortChanged)
    Q_PROPERTY(int sortColumn READ SortColumnValue NOTIFY sortChanged)
    Q_PROPERTY(bool containersVisible READ ContainersVisible NOTIFY sectionsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* containers READ Containers CONSTANT)
    Q_PROPERTY(bool iisSitesVisible READ IisSitesVisible NOTIFY sectionsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* iisSites READ IisSites CONSTANT)
    Q_PROPERTY(bool databasesVisible READ DatabasesVisible NOTIFY sectionsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* databases READ Databases CONSTANT)
    Q_PROPERTY(bool hyperVVisible READ HyperVVisible NOTIFY sectionsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* hyperVVms READ HyperVVms CONSTANT)
    Q_PROPERTY(bool killPanelVisible READ KillPanelVisible NOTIFY killChanged)
    Q_PROPERTY(QString killPrompt READ KillPrompt NOTIFY killChanged)
    Q_PROPERTY(QString killPid READ KillPid WRITE setKillPid NOTIFY killChanged)
    Q_PROPERTY(bool killConfirmEnabled READ KillConfirmEnabled NOTIFY killChanged)

public:
    HostSectionsViewModel(DetailPage& page, HostSectionServices services);

    QUrl BodyUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/detail/HostSections.qml")); }
    QCoro::Task<DetailStatus> PollAsync(Core::Endpoints::EndpointConfig endpoint, Framework::Guard guard) override;

    HostStatsViewModel* Stats() { return &m_stats; }
    bool ProcessesVisible() const { return m_processesVisible; }
    RowListModel* Processes() { return &m_processRows; }
    QStringList ProcessHeaders() const;
    ProcessSortColumn SortColumn() const { return m_sortBy; }
    int SortColumnValue() const { return static_cast<int>(m_sortBy); }
    bool SortDescending() const { return m_sortDescending; }
    const QList<Core::Host::ProcessInfo>& SortedProcesses() const { return m_sorted; }
    bool ContainersVisible() const { return m_containersVisible; }
    RowListModel* Containers() { return &m_containerRows; }
    bool IisSitesVisible() const { return m_iisVisible; }
    RowListModel* IisSites() { return &m_iisRows; }
    bool DatabasesVisible() const { return m_databasesVisible; }
    RowListModel* Databases() { return &m_databaseRows; }
    bool HyperVVisible() const { return m_hyperVVisible; }
    RowListModel* HyperVVms() { return &m_hyperVRows; }
    bool KillPanelVisible() const { return m_killPanelVisible; }
    QString KillPrompt() const { return m_killPrompt; }
    QString KillPid() const { return m_killPid; }
    void setKillPid(const QString& text);
    bool KillConfirmEnabled() const { return !m_killPid.trimmed().isEmpty(); }

    // The processes in the order of a column and direction: stable, so equal
    // keys keep the host's order ascending and the reverse descending.
    static QList<Core::Host::ProcessInfo> SortProcesses(QList<Core::Host::ProcessInfo> processes,
                                                        ProcessSortColumn column, bool descending);
    // A process id as the kill panel accepts it: 1 to the largest 32-bit
    // number, blanks around it allowed, nothing else.
    static std::optional<int32_t> ParsePid(const QString& text);

    QCoro::Task<> ConfirmKillAsync();

    // A header tap: the same column turns the order round; another column
    // sorts by it, largest first for CPU and memory.
    Q_INVOKABLE void sortBy(int column);
    // A row tap opens the kill panel for that process.
    Q_INVOKABLE void openKill(int row);
    Q_INVOKABLE void cancelKill();
    Q_INVOKABLE void confirmKill();
    // A card tap opens the container's page on the host it was listed from,
    // or the page of the site or virtual machine on this host.
    Q_INVOKABLE void openContainer(int row);
    Q_INVOKABLE void openIisSite(int row);
    Q_INVOKABLE void openHyperVVm(int row);

Q_SIGNALS:
    void sectionsChanged();
    void sortChanged();
    void killChanged();

private:
    QCoro::Task<DetailStatus> PollHostAsync(Core::Endpoints::EndpointConfig endpoint, Framework::Guard guard);
    QCoro::Task<DetailStatus> PollRdpOnlyAsync(Core::Endpoints::EndpointConfig endpoint, Framework::Guard guard);
    void ApplyProcessSort();
    void HideWorkloads();

    HostSectionServices m_services;
    HostStatsViewModel m_stats;
    bool m_processesVisible = false;
    bool m_containersVisible = false;
    bool m_iisVisible = false;
    bool m_databasesVisible = false;
    bool m_hyperVVisible = false;
    QList<Core::Host::ProcessInfo> m_lastProcesses;
    QList<Core::Host::ProcessInfo> m_sorted;
    ProcessSortColumn m_sortBy = ProcessSortColumn::Cpu;
    bool m_sortDescending = true;
    RowListModel m_processRows;
    RowListModel m_containerRows;
    QList<HostRows::ContainerCardViewModel> m_containerCards;
    QList<HostRows::IisSiteCardViewModel> m_iisCards;
    QList<HostRows::HyperVVmRowViewModel> m_hyperVRowsShown;
    RowListModel m_iisRows;
    RowListModel m_databaseRows;
    RowListModel m_hyperVRows;
    bool m_killPanelVisible = false;
    QString m_killPrompt;
    QString m_killPid;
};

} // namespace Tollgard::App::Pages::Detail
