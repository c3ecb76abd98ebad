#pragma once

#include "app/controls/HistoryCharts.h"
#include "app/framework/DialogService.h"
#include "app/pages/parts/guestssh/GuestSshPanelViewModel.h"
#include "app/pages/parts/objects/ObjectPageViewModel.h"
#include "app/pages/parts/PageRoutes.h"
#include "app/pages/parts/rows/RowListModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/esxi/EsxiConsoleTicketService.h"
#include "core/esxi/EsxiSshService.h"
#include "core/docker/IGuestDockerConfigStore.h"
#include "core/tls/ICertificateTrustStore.h"

#include <QVariantList>

#include <chrono>
#include <cstdint>

namespace Tollgard::App::Pages {

// One virtual machine of an ESXi host, keyed by the host's id for it: power
// state, CPU, memory and uptime polled every ten seconds while shown, with a
// chart of the last samples; its configured hardware, read each time the
// page appears; start, shut down, stop and reboot; and its web console once
// the host's certificate is trusted.
class EsxiVmViewModel : public ObjectPageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the shell")
    Q_PROPERTY(QString stateText READ StateText NOTIFY displayChanged)
    Q_PROPERTY(int stateTone READ StateTone NOTIFY displayChanged)
    Q_PROPERTY(QString cpuText READ CpuText NOTIFY displayChanged)
    Q_PROPERTY(QString memoryText READ MemoryText NOTIFY displayChanged)
    Q_PROPERTY(QString uptimeText READ UptimeText NOTIFY displayChanged)
    Q_PROPERTY(QVariantList usageSamples READ UsageSamplesForChart NOTIFY usageChanged)
    Q_PROPERTY(bool collecting READ Collecting NOTIFY usageChanged)
    Q_PROPERTY(QString guestOsText READ GuestOsText NOTIFY hardwareChanged)
    Q_PROPERTY(QString toolsText READ ToolsText NOTIFY hardwareChanged)
    Q_PROPERTY(QString vcpuText READ VcpuText NOTIFY hardwareChanged)
    Q_PROPERTY(QString configuredMemoryText READ ConfiguredMemoryText NOTIFY hardwareChanged)
    Q_PROPERTY(QString videoMemoryText READ VideoMemoryText NOTIFY hardwareChanged)
    Q_PROPERTY(QString vmPathText READ VmPathText NOTIFY hardwareChanged)
    Q_PROPERTY(bool vmPathShown READ VmPathShown NOTIFY hardwareChanged)
    Q_PROPERTY(QString notesText READ NotesText NOTIFY hardwareChanged)
    Q_PROPERTY(bool notesShown READ NotesShown NOTIFY hardwareChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* disks READ Disks CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* networkAdapters READ NetworkAdapters CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* cdromDrives READ CdromDrives CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::ObjectActionGroup* actions READ Actions CONSTANT)
    Q_PROPERTY(bool consoleBusy READ ConsoleBusy NOTIFY consoleBusyChanged)
    Q_PROPERTY(bool consoleEnabled READ ConsoleEnabled CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::GuestSshPanelViewModel* guestSsh READ GuestSsh CONSTANT)

public:
    static constexpr int MaxUsageSamples = 60;
    // The host's HTTPS port, where its web services and consoles answer.
    static constexpr int32_t ConsolePort = Core::Esxi::EsxiConsoleTicketService::DefaultApiPort;

    struct Services {
        Core::Esxi::IEsxiSshService& Esxi;
        Core::Esxi::IEsxiConsoleTicketService& ConsoleTickets;
        Core::Tls::ICertificateTrustStore& CertificateTrust;
        Framework::DialogService& Dialogs;
        PageRoutes& Routes;
        // The guest's Docker host: its connection (kept in the ESXi list), the
        // stores and probe its test and save use, and its containers.
        Core::Docker::IGuestDockerConfigStore& GuestDockerConfigs;
        Core::Credentials::ICredentialStore& Credentials;
        Core::Ssh::IHostKeyStore& HostKeys;
        Core::Ssh::IHostKeyVerificationService& HostKeyProbe;
        Core::Docker::IDockerSshService& Docker;
        // The add-new entries of the panel's credential pickers; may be empty.
        OpenGuestCredentialEditor OpenCredentialEditor;
    };

    EsxiVmViewModel(Core::Endpoints::EndpointConfig host, int32_t vmId, QString vmName, Services services,
                    std::chrono::milliseconds settleDelay = ObjectActionGroup::DefaultSettleDelay);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/esxi/EsxiVmPage.qml")); }

    int32_t VmId() const { return m_vmId; }
    QString VmName() const { return m_vmName; }

    QString StateText() const { return m_stateText; }
    int StateTone() const { return static_cast<int>(m_stateTone); }
    QString CpuText() const { return m_cpuText; }
    QString MemoryText() const { return m_memoryText; }
    QString UptimeText() const { return m_uptimeText; }
    const QList<Controls::UsageSample>& UsageSamples() const { return m_usage; }
    QVariantList UsageSamplesForChart() const;
    bool Collecting() const { return m_usage.size() < 2; }

    QString GuestOsText() const { return m_guestOsText; }
    QString ToolsText() const { return m_toolsText; }
    QString VcpuText() const { return m_vcpuText; }
    QString ConfiguredMemoryText() const { return m_configuredMemoryText; }
    QString VideoMemoryText() const { return m_videoMemoryText; }
    QString VmPathText() const { return m_vmPathText; }
    bool VmPathShown() const { return m_vmPathShown; }
    QString NotesText() const { return m_notesText; }
    bool NotesShown() const { return m_notesShown; }
    RowListModel* Disks() { return &m_disks; }
    RowListModel* NetworkAdapters() { return &m_networkAdapters; }
    RowListModel* CdromDrives() { return &m_cdromDrives; }

    ObjectActionGroup* Actions() { return &m_actions; }
    bool ConsoleBusy() const { return m_consoleBusy; }
    // A demonstration host has no console (the actions' line says why).
    bool ConsoleEnabled() const { return !m_host.IsDemo; }
    GuestSshPanelViewModel* GuestSsh() const { return m_guestSsh; }

    Q_INVOKABLE void start() { Run(ActAsync(Core::Esxi::EsxiGuestAction::Start)); }
    Q_INVOKABLE void shutdown() { Run(ActAsync(Core::Esxi::EsxiGuestAction::Shutdown)); }
    Q_INVOKABLE void stop() { Run(ActAsync(Core::Esxi::EsxiGuestAction::Stop)); }
    Q_INVOKABLE void reboot() { Run(ActAsync(Core::Esxi::EsxiGuestAction::Reboot)); }
    Q_INVOKABLE void openConsole() { Run(OpenConsoleAsync()); }

    QCoro::Task<> LoadHardwareAsync();
    QCoro::Task<> ActAsync(Core::Esxi::EsxiGuestAction action);
    QCoro::Task<> OpenConsoleAsync();

Q_SIGNALS:
    void displayChanged();
    void usageChanged();
    void hardwareChanged();
    void consoleBusyChanged();

protected:
    QCoro::Task<> PollObjectAsync(Framework::Guard guard) override;
    void OnAppearing() override;
    void OnDisappearing() override;

private:
    void ShowVm(const Core::Esxi::EsxiGuestSummary& vm, const std::optional<Core::Esxi::EsxiHostStats>& host);
    void ShowHardware(const Core::Esxi::EsxiVmHardwareSummary& hardware);
    void SetConsoleBusy(bool busy);
    QCoro::Task<bool> TrustCertificateAsync(Framework::Guard guard);

    Core::Endpoints::EndpointConfig m_host;
    int32_t m_vmId;
    QString m_vmName;
    Services m_services;
    ObjectActionGroup m_actions;
    Framework::Generation m_hardwareLoads{PageLifetime()};

    QString m_stateText;
    Theme::Tone m_stateTone = Theme::Tone::None;
    QString m_cpuText;
    QString m_memoryText;
    QString m_uptimeText;
    QList<Controls::UsageSample> m_usage;

    QString m_guestOsText;
    QString m_toolsText;
    QString m_vcpuText;
    QString m_configuredMemoryText;
    QString m_videoMemoryText;
    QString m_vmPathText;
    bool m_vmPathShown = false;
    QString m_notesText;
    bool m_notesShown = false;
    RowListModel m_disks;
    RowListModel m_networkAdapters;
    RowListModel m_cdromDrives;

    bool m_consoleBusy = false;
    // A child of the page: shown whatever the host's poll finds.
    GuestSshPanelViewModel* m_guestSsh = nullptr;
};

} // namespace Tollgard::App::Pages
