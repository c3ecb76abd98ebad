#pragma once

#include "app/controls/HistoryCharts.h"
#include "app/framework/DialogService.h"
#include "app/pages/parts/guestssh/GuestSshPanelViewModel.h"
#include "app/pages/parts/objects/ObjectPageViewModel.h"
#include "app/pages/parts/PageRoutes.h"
#include "core/docker/IGuestDockerConfigStore.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/proxmox/ProxmoxTaskWait.h"
#include "core/proxmox/ProxmoxVeService.h"

#include <QList>
#include <QStringListModel>
#include <QVariantList>

#include <chrono>
#include <memory>
#include <optional>

namespace Tollgard::App::Pages {

// One guest (a virtual machine or a container) of a Proxmox VE endpoint:
// its state, address and usage polled every ten seconds while shown, with a
// usage history of the last ten minutes; start, shut down, stop and reboot;
// its console (VNC for a virtual machine, a terminal for a container), its
// configuration text on request, and the guest SSH panel that keeps the
// Docker host inside the guest and lists its containers after each poll.
class ProxmoxGuestViewModel : public ObjectPageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the shell")
    Q_PROPERTY(bool isContainer READ IsContainer CONSTANT)
    Q_PROPERTY(QString consoleCaption READ ConsoleCaption CONSTANT)
    Q_PROPERTY(QString stateText READ StateText NOTIFY displayChanged)
    Q_PROPERTY(int stateTone READ StateTone NOTIFY displayChanged)
    Q_PROPERTY(QString uptimeText READ UptimeText NOTIFY displayChanged)
    Q_PROPERTY(bool ipShown READ IpShown NOTIFY displayChanged)
    Q_PROPERTY(QString ipAddress READ IpAddress NOTIFY displayChanged)
    Q_PROPERTY(bool ipErrorShown READ IpErrorShown NOTIFY displayChanged)
    Q_PROPERTY(QString ipErrorText READ IpErrorText NOTIFY displayChanged)
    Q_PROPERTY(double cpuPercentage READ CpuPercentage NOTIFY displayChanged)
    Q_PROPERTY(QString cpuText READ CpuText NOTIFY displayChanged)
    Q_PROPERTY(double memoryPercentage READ MemoryPercentage NOTIFY displayChanged)
    Q_PROPERTY(QString memoryText READ MemoryText NOTIFY displayChanged)
    Q_PROPERTY(bool swapShown READ SwapShown NOTIFY displayChanged)
    Q_PROPERTY(double swapPercentage READ SwapPercentage NOTIFY displayChanged)
    Q_PROPERTY(QString swapText READ SwapText NOTIFY displayChanged)
    Q_PROPERTY(bool diskShown READ DiskShown NOTIFY displayChanged)
    Q_PROPERTY(double diskPercentage READ DiskPercentage NOTIFY displayChanged)
    Q_PROPERTY(QString diskText READ DiskText NOTIFY displayChanged)
    Q_PROPERTY(QVariantList chartSamples READ ChartSamples NOTIFY historyChanged)
    Q_PROPERTY(bool historyCollecting READ HistoryCollecting NOTIFY historyChanged)
    Q_PROPERTY(bool consoleEnabled READ ConsoleEnabled NOTIFY displayChanged)
    Q_PROPERTY(Tollgard::App::Pages::ObjectActionGroup* actions READ Actions CONSTANT)
    Q_PROPERTY(QStringListModel* configLines READ ConfigLines CONSTANT)
    Q_PROPERTY(bool configLoading READ ConfigLoading NOTIFY configChanged)
    Q_PROPERTY(Tollgard::App::Pages::GuestSshPanelViewModel* guestSsh READ GuestSsh CONSTANT)

public:
    using GuestType = Core::Proxmox::ProxmoxGuestType;
    using GuestAction = Core::Proxmox::ProxmoxGuestAction;

    // Ten minutes at the poll's interval.
    static constexpr qsizetype MaxUsageSamples = 60;
    // A demonstration guest's history starts with this many samples around
    // its first poll, so its chart shows a curve at once.
    static constexpr qsizetype DemoSeedSamples = 8;

    // The panel's services bring the dialogs and routes the page uses too.
    ProxmoxGuestViewModel(Core::Endpoints::EndpointConfig node, int32_t vmId, GuestType type, const QString& name,
                          Core::Proxmox::IProxmoxVeService& proxmox, Core::Docker::IGuestDockerConfigStore& guestDocker,
                          GuestSshPanelServices panel,
                          std::chrono::milliseconds settleDelay = ObjectActionGroup::DefaultSettleDelay,
                          Core::Proxmox::ProxmoxTaskWait taskWait = {});

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/proxmox/ProxmoxGuestPage.qml")); }

    bool IsContainer() const { return m_type != GuestType::Qemu; }
    QString ConsoleCaption() const;
    QString StateText() const { return m_stateText; }
    int StateTone() const { return static_cast<int>(m_stateTone); }
    QString UptimeText() const { return m_uptimeText; }
    bool IpShown() const { return m_ipAddress.has_value(); }
    QString IpAddress() const { return m_ipAddress.value_or(QString()); }
    bool IpErrorShown() const { return !m_ipAddress && !m_ipErrorText.isEmpty(); }
    QString IpErrorText() const { return m_ipErrorText; }
    double CpuPercentage() const { return m_cpuPercentage; }
    QString CpuText() const { return m_cpuText; }
    double MemoryPercentage() const { return m_memoryPercentage; }
    QString MemoryText() const { return m_memoryText; }
    bool SwapShown() const { return m_swapShown; }
    double SwapPercentage() const { return m_swapPercentage; }
    QString SwapText() const { return m_swapText; }
    bool DiskShown() const { return m_diskShown; }
    double DiskPercentage() const { return m_diskPercentage; }
    QString DiskText() const { return m_diskText; }
    // The history as polled (figures beyond 100 % kept), oldest first.
    const QList<Controls::UsageSample>& UsageHistory() const { return m_history; }
    // The history as the chart draws it: each figure within 0 to 100.
    QVariantList ChartSamples() const;
    bool HistoryCollecting() const { return m_history.size() < 2; }
    // A demonstration guest has no console to open.
    bool ConsoleEnabled() const { return m_consoleEnabled && !m_node.IsDemo; }
    // The guest's name as the last successful poll reported it.
    QString GuestName() const { return m_guestName; }
    ObjectActionGroup* Actions() { return &m_actions; }
    QStringListModel* ConfigLines() { return &m_configLines; }
    bool ConfigLoading() const { return m_configLoading; }
    GuestSshPanelViewModel* GuestSsh() const { return m_guestSsh; }
    QString ConfigText() const { return m_configText; }

    Q_INVOKABLE void start() { Run(ActAsync(GuestAction::Start)); }
    Q_INVOKABLE void shutdown() { Run(ActAsync(GuestAction::Shutdown)); }
    Q_INVOKABLE void stop() { Run(ActAsync(GuestAction::Stop)); }
    Q_INVOKABLE void reboot() { Run(ActAsync(GuestAction::Reboot)); }
    Q_INVOKABLE void openConsole();
    Q_INVOKABLE void loadConfig() { Run(LoadConfigAsync()); }

    QCoro::Task<> ActAsync(GuestAction action);
    QCoro::Task<> LoadConfigAsync();

Q_SIGNALS:
    void displayChanged();
    void historyChanged();
    void configChanged();

protected:
    QCoro::Task<> PollObjectAsync(Framework::Guard guard) override;

private:
    void ShowGuest(const Core::Proxmox::ProxmoxGuestStatus& status);
    void AddSamples(double cpuPercent, double ramPercent);
    void SetConfig(const QString& text, bool loading);
    // Sends the action and follows the task it started to its end. When the
    // node accepted it but the task's status could not be read, `unfollowed`
    // says why and the result is a success without an exit status.
    QCoro::Task<ObjectActionGroup::Result> RunTaskAsync(GuestAction action,
                                                        std::shared_ptr<std::optional<QString>> unfollowed,
                                                        Core::Async::CancellationToken token);

    Core::Endpoints::EndpointConfig m_node;
    int32_t m_vmId;
    GuestType m_type;
    Core::Proxmox::IProxmoxVeService& m_proxmox;
    PageRoutes& m_routes;
    ObjectActionGroup m_actions;
    Core::Proxmox::ProxmoxTaskWait m_taskWait;
    Framework::Generation m_configLoads{PageLifetime()};
    GuestSshPanelViewModel* m_guestSsh = nullptr;

    QString m_guestName;
    QString m_stateText;
    Theme::Tone m_stateTone = Theme::Tone::None;
    QString m_uptimeText;
    std::optional<QString> m_ipAddress;
    QString m_ipErrorText;
    double m_cpuPercentage = 0;
    QString m_cpuText;
    double m_memoryPercentage = 0;
    QString m_memoryText;
    bool m_swapShown = false;
    double m_swapPercentage = 0;
    QString m_swapText;
    bool m_diskShown = false;
    double m_diskPercentage = 0;
    QString m_diskText;
    bool m_consoleEnabled = true;
    QList<Controls::UsageSample> m_history;
    QStringListModel m_configLines;
    QString m_configText;
    bool m_configLoading = false;
};

} // namespace Tollgard::App::Pages
