#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/parts/rows/RowListModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/proxmox/IProxmoxNodeReads.h"

namespace Tollgard::App::Pages {

// One physical disk of a Proxmox VE node or of a Backup Server, found by its
// device path in the node's disk list: health, size, identity, rotation
// speed, wear-out, partition table, what uses it and its partitions, polled
// each time the page is shown and on refresh; its SMART attributes (or the
// raw report) read when the user asks. Reads only: nothing on the server
// changes.
class ProxmoxDiskViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the shell")
    Q_PROPERTY(QString messageText READ MessageText NOTIFY displayChanged)
    Q_PROPERTY(int messageTone READ MessageTone NOTIFY displayChanged)
    Q_PROPERTY(bool diskShown READ DiskShown NOTIFY displayChanged)
    Q_PROPERTY(QString healthText READ HealthText NOTIFY displayChanged)
    Q_PROPERTY(int healthTone READ HealthTone NOTIFY displayChanged)
    Q_PROPERTY(QString sizeText READ SizeText NOTIFY displayChanged)
    Q_PROPERTY(QString modelText READ ModelText NOTIFY displayChanged)
    Q_PROPERTY(QString vendorText READ VendorText NOTIFY displayChanged)
    Q_PROPERTY(QString serialText READ SerialText NOTIFY displayChanged)
    Q_PROPERTY(QString typeText READ TypeText NOTIFY displayChanged)
    Q_PROPERTY(bool rpmShown READ RpmShown NOTIFY displayChanged)
    Q_PROPERTY(QString rpmText READ RpmText NOTIFY displayChanged)
    Q_PROPERTY(bool wearoutShown READ WearoutShown NOTIFY displayChanged)
    Q_PROPERTY(QString wearoutText READ WearoutText NOTIFY displayChanged)
    Q_PROPERTY(int wearoutTone READ WearoutTone NOTIFY displayChanged)
    Q_PROPERTY(QString gptText READ GptText NOTIFY displayChanged)
    Q_PROPERTY(QString usedByText READ UsedByText NOTIFY displayChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* partitions READ Partitions CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* smartAttributes READ SmartAttributes CONSTANT)
    Q_PROPERTY(bool smartBusy READ SmartBusy NOTIFY smartChanged)
    Q_PROPERTY(QString smartStatusText READ SmartStatusText NOTIFY smartChanged)
    Q_PROPERTY(int smartStatusTone READ SmartStatusTone NOTIFY smartChanged)
    Q_PROPERTY(QString smartRawText READ SmartRawText NOTIFY smartChanged)

public:
    // pve and pbs: the disk reads of the two kinds; a Backup Server endpoint
    // is read through pbs, every other through pve.
    ProxmoxDiskViewModel(Core::Endpoints::EndpointConfig endpoint, QString devicePath,
                         Core::Proxmox::IProxmoxNodeReads& pve, Core::Proxmox::IProxmoxNodeReads& pbs);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/proxmox/ProxmoxDiskPage.qml")); }

    QString MessageText() const { return m_messageText; }
    int MessageTone() const { return static_cast<int>(m_messageTone); }
    bool DiskShown() const { return m_diskShown; }
    QString HealthText() const { return m_healthText; }
    int HealthTone() const { return static_cast<int>(m_healthTone); }
    QString SizeText() const { return m_sizeText; }
    QString ModelText() const { return m_modelText; }
    QString VendorText() const { return m_vendorText; }
    QString SerialText() const { return m_serialText; }
    QString TypeText() const { return m_typeText; }
    bool RpmShown() const { return m_rpmShown; }
    QString RpmText() const { return m_rpmText; }
    bool WearoutShown() const { return m_wearoutShown; }
    QString WearoutText() const { return m_wearoutText; }
    int WearoutTone() const { return static_cast<int>(m_wearoutTone); }
    QString GptText() const { return m_gptText; }
    QString UsedByText() const { return m_usedByText; }
    RowListModel* Partitions() { return &m_partitions; }
    RowListModel* SmartAttributes() { return &m_smartAttributes; }
    bool SmartBusy() const { return m_smartBusy; }
    QString SmartStatusText() const { return m_smartStatusText; }
    int SmartStatusTone() const { return static_cast<int>(m_smartStatusTone); }
    QString SmartRawText() const { return m_smartRawText; }

    Q_INVOKABLE void refresh() { Run(PollAsync()); }
    Q_INVOKABLE void refreshSmart() { Run(ReadSmartAsync()); }

    QCoro::Task<> PollAsync();
    QCoro::Task<> ReadSmartAsync();

Q_SIGNALS:
    void displayChanged();
    void smartChanged();

protected:
    void OnAppearing() override;
    void OnDisappearing() override;

private:
    Core::Proxmox::IProxmoxNodeReads& Reads() const;
    void ShowMessage(const QString& text, Theme::Tone tone);
    void ShowDisk(const Core::Proxmox::ProxmoxDiskSummary& disk);
    void SetSmart(bool busy, const QString& text, Theme::Tone tone, const QString& raw);

    Core::Endpoints::EndpointConfig m_endpoint;
    QString m_devicePath;
    Core::Proxmox::IProxmoxNodeReads& m_pve;
    Core::Proxmox::IProxmoxNodeReads& m_pbs;
    Framework::Generation m_polls{PageLifetime()};
    Framework::Generation m_smartReads{PageLifetime()};

    QString m_messageText;
    Theme::Tone m_messageTone = Theme::Tone::None;
    bool m_diskShown = false;
    QString m_healthText;
    Theme::Tone m_healthTone = Theme::Tone::None;
    QString m_sizeText;
    QString m_modelText;
    QString m_vendorText;
    QString m_serialText;
    QString m_typeText;
    bool m_rpmShown = false;
    QString m_rpmText;
    bool m_wearoutShown = false;
    QString m_wearoutText;
    Theme::Tone m_wearoutTone = Theme::Tone::None;
    QString m_gptText;
    QString m_usedByText;
    RowListModel m_partitions;
    RowListModel m_smartAttributes;
    bool m_smartBusy = false;
    QString m_smartStatusText;
    Theme::Tone m_smartStatusTone = Theme::Tone::None;
    QString m_smartRawText;
};

} // namespace Tollgard::App::Pages
