#pragma once

#include "app/pages/detail/DetailBody.h"
#include "app/pages/detail/HostStatsViewModel.h"
#include "app/pages/parts/rows/HostRows.h"
#include "app/pages/parts/processes/ProcessListViewModel.h"
#include "app/pages/parts/rows/RowListModel.h"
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

// The sections of a host the page reaches itself: a Linux or Windows host
// over SSH (statistics, processes with sort and kill, containers, and on
// Windows IIS sites, SQL Server databases and Hyper-V machines), and a
// Windows host reached by RDP only (whether its RDP service answers).
class HostSectionsViewModel : public DetailBody {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the detail page's router")
    Q_PROPERTY(Tollgard::App::Pages::Detail::HostStatsViewModel* stats READ Stats CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::ProcessListViewModel* processList READ ProcessList CONSTANT)
    Q_PROPERTY(bool containersVisible READ ContainersVisible NOTIFY sectionsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* containers READ Containers CONSTANT)
    Q_PROPERTY(bool iisSitesVisible READ IisSitesVisible NOTIFY sectionsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* iisSites READ IisSites CONSTANT)
    Q_PROPERTY(bool databasesVisible READ DatabasesVisible NOTIFY sectionsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* databases READ Databases CONSTANT)
    Q_PROPERTY(bool hyperVVisible READ HyperVVisible NOTIFY sectionsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* hyperVVms READ HyperVVms CONSTANT)

public:
    HostSectionsViewModel(DetailPage& page, HostSectionServices services);

    QUrl BodyUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/detail/HostSections.qml")); }
    QCoro::Task<DetailStatus> PollAsync(Core::Endpoints::EndpointConfig endpoint, Framework::Guard guard) override;

    HostStatsViewModel* Stats() { return &m_stats; }
    ProcessListViewModel* ProcessList() { return &m_processList; }
    bool ContainersVisible() const { return m_containersVisible; }
    RowListModel* Containers() { return &m_containerRows; }
    bool IisSitesVisible() const { return m_iisVisible; }
    RowListModel* IisSites() { return &m_iisRows; }
    bool DatabasesVisible() const { return m_databasesVisible; }
    RowListModel* Databases() { return &m_databaseRows; }
    bool HyperVVisible() const { return m_hyperVVisible; }
    RowListModel* HyperVVms() { return &m_hyperVRows; }

    QCoro::Task<> ConfirmKillAsync();

    // A card tap opens the container's page on the host it was listed from,
    // or the page of the site or virtual machine on this host.
    Q_INVOKABLE void openContainer(int row);
    Q_INVOKABLE void openIisSite(int row);
    Q_INVOKABLE void openHyperVVm(int row);

Q_SIGNALS:
    void sectionsChanged();

private:
    QCoro::Task<DetailStatus> PollHostAsync(Core::Endpoints::EndpointConfig endpoint, Framework::Guard guard);
    QCoro::Task<DetailStatus> PollRdpOnlyAsync(Core::Endpoints::EndpointConfig endpoint, Framework::Guard guard);
    void HideWorkloads();

    HostSectionServices m_services;
    HostStatsViewModel m_stats;
    bool m_containersVisible = false;
    bool m_iisVisible = false;
    bool m_databasesVisible = false;
    bool m_hyperVVisible = false;
    ProcessListViewModel m_processList;
    RowListModel m_containerRows;
    QList<HostRows::ContainerCardViewModel> m_containerCards;
    QList<HostRows::IisSiteCardViewModel> m_iisCards;
    QList<HostRows::HyperVVmRowViewModel> m_hyperVRowsShown;
    RowListModel m_iisRows;
    RowListModel m_databaseRows;
    RowListModel m_hyperVRows;
};

} // namespace Tollgard::App::Pages::Detail
