#pragma once

#include "app/pages/detail/DetailBody.h"
#include "app/pages/parts/rows/ProxmoxRows.h"
#include "app/pages/parts/rows/RowListModel.h"
#include "core/esxi/EsxiSshService.h"

namespace Tollgard::App::Pages::Detail {

// An ESXi host: its overview (the host card, the datastores and the
// networking: virtual switches, physical NICs and VMkernel adapters) and
// its virtual machines (a tap opens the machine's page). A poll whose host
// figures fail changes nothing here: the card keeps the figures of the last
// poll that read them, and the lists their rows.
class EsxiSectionsViewModel : public DetailBody {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the detail page's router")
    Q_PROPERTY(bool overviewVisible READ OverviewVisible NOTIFY hostChanged)
    Q_PROPERTY(QString cpuModelText READ CpuModelText NOTIFY hostChanged)
    Q_PROPERTY(double cpuPercent READ CpuPercent NOTIFY hostChanged)
    Q_PROPERTY(double memoryPercent READ MemoryPercent NOTIFY hostChanged)
    Q_PROPERTY(QString memoryText READ MemoryText NOTIFY hostChanged)
    Q_PROPERTY(QString uptimeText READ UptimeText NOTIFY hostChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* datastores READ Datastores CONSTANT)
    Q_PROPERTY(bool datastoresEmpty READ DatastoresEmpty NOTIFY listsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* vSwitches READ VSwitches CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* nics READ Nics CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* vmkernelAdapters READ VmkernelAdapters CONSTANT)
    Q_PROPERTY(bool networkingEmpty READ NetworkingEmpty NOTIFY listsChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* guests READ Guests CONSTANT)
    Q_PROPERTY(bool guestsEmpty READ GuestsEmpty NOTIFY listsChanged)

public:
    EsxiSectionsViewModel(DetailPage& page, Core::Esxi::IEsxiSshService& host);

    QUrl BodyUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/detail/EsxiSections.qml")); }
    QCoro::Task<DetailStatus> PollAsync(Core::Endpoints::EndpointConfig endpoint, Framework::Guard guard) override;

    bool OverviewVisible() const { return m_overviewVisible; }
    QString CpuModelText() const { return m_cpuModelText; }
    double CpuPercent() const { return m_cpuPercent; }
    double MemoryPercent() const { return m_memoryPercent; }
    QString MemoryText() const { return m_memoryText; }
    QString UptimeText() const { return m_uptimeText; }
    RowListModel* Datastores() { return &m_datastoreModel; }
    bool DatastoresEmpty() const { return m_datastoresEmpty; }
    RowListModel* VSwitches() { return &m_vSwitchModel; }
    RowListModel* Nics() { return &m_nicModel; }
    RowListModel* VmkernelAdapters() { return &m_vmkernelModel; }
    bool NetworkingEmpty() const { return m_networkingEmpty; }
    RowListModel* Guests() { return &m_guestModel; }
    bool GuestsEmpty() const { return m_guestsEmpty; }
    const QList<ProxmoxRows::EsxiGuestRowViewModel>& GuestRows() const { return m_guestRows; }

    Q_INVOKABLE void openGuest(int row);

Q_SIGNALS:
    void hostChanged();
    void listsChanged();

private:
    Core::Esxi::IEsxiSshService& m_host;
    // Shown once figures came.
    bool m_overviewVisible = false;
    QString m_cpuModelText;
    double m_cpuPercent = 0;
    double m_memoryPercent = 0;
    QString m_memoryText;
    QString m_uptimeText;
    RowListModel m_datastoreModel;
    bool m_datastoresEmpty = false;
    RowListModel m_vSwitchModel;
    RowListModel m_nicModel;
    RowListModel m_vmkernelModel;
    bool m_networkingEmpty = false;
    QList<ProxmoxRows::EsxiGuestRowViewModel> m_guestRows;
    RowListModel m_guestModel;
    bool m_guestsEmpty = false;
};

} // namespace Tollgard::App::Pages::Detail
