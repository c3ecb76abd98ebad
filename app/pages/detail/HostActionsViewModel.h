#pragma once

#include "app/pages/detail/DetailBody.h"
#include "app/theme/Tone.h"
#include "core/esxi/EsxiSshService.h"
#include "core/host/HostStatsSshService.h"
#include "core/host/IHostSshConfigStore.h"
#include "core/host/PbsHostControlSshService.h"
#include "core/host/WindowsHostStatsSshService.h"
#include "core/proxmox/ProxmoxVeService.h"

#include <QObject>
#include <QSize>
#include <QtQmlIntegration>

#include <optional>

namespace Tollgard::App::Pages::Detail {

// The services behind the host actions card.
struct HostActionServices {
    Core::Proxmox::IProxmoxVeService& ProxmoxVe;
    Core::Host::IPbsHostControlSshService& PbsHostControl;
    Core::Host::IHostStatsSshService& LinuxStats;
    Core::Host::IWindowsHostStatsSshService& WindowsStats;
    Core::Esxi::IEsxiSshService& Esxi;
    Core::Host::IHostSshConfigStore& HostSshConfigs;
};

// The desktop sizes the RDP button offers, in the order of its choices: the
// client's own size, then two fixed ones.
enum class RdpDesktopPreset : int32_t { Automatic = 0, FullHd = 1, UltraHd = 2 };

// The card of every detail page with the console, RDP, restart and shut-down
// buttons: which of them a kind shows and enables, why one is disabled, the
// confirmed power action through the service of the kind, and the console
// and RDP launch. Prepared once, from the endpoint as the page got it.
class HostActionsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the detail page")
    Q_PROPERTY(bool consoleVisible READ ConsoleVisible CONSTANT)
    Q_PROPERTY(bool consoleEnabled READ ConsoleEnabled NOTIFY changed)
    Q_PROPERTY(QString consoleHint READ ConsoleHint NOTIFY changed)
    Q_PROPERTY(bool rdpVisible READ RdpVisible CONSTANT)
    Q_PROPERTY(bool rdpEnabled READ RdpEnabled CONSTANT)
    Q_PROPERTY(QString rdpHint READ RdpHint CONSTANT)
    Q_PROPERTY(bool powerVisible READ PowerVisible CONSTANT)
    Q_PROPERTY(bool powerEnabled READ PowerEnabled NOTIFY changed)
    Q_PROPERTY(bool actionRunning READ ActionRunning NOTIFY changed)
    Q_PROPERTY(QString powerHint READ PowerHint NOTIFY changed)
    Q_PROPERTY(QString actionStatusText READ ActionStatusText NOTIFY changed)
    Q_PROPERTY(int actionStatusTone READ ActionStatusToneValue NOTIFY changed)

public:
    HostActionsViewModel(DetailPage& page, HostActionServices services);

    bool ConsoleVisible() const { return m_consoleVisible; }
    bool ConsoleEnabled() const { return m_consoleEnabled; }
    // Empty: no hint shown.
    QString ConsoleHint() const { return m_consoleHint; }
    bool RdpVisible() const { return m_rdpVisible; }
    bool RdpEnabled() const { return m_rdpEnabled; }
    QString RdpHint() const { return m_rdpHint; }
    bool PowerVisible() const { return m_powerVisible; }
    // Whether the host takes power actions from here at all; while one runs
    // the buttons are busy (they keep the focus) rather than disabled.
    bool PowerEnabled() const { return m_powerEnabled; }
    bool ActionRunning() const { return m_actionRunning; }
    QString PowerHint() const { return m_powerHint; }
    QString ActionStatusText() const { return m_actionStatusText; }
    Theme::Tone ActionStatusTone() const { return m_actionStatusTone; }
    int ActionStatusToneValue() const { return static_cast<int>(m_actionStatusTone); }
    const std::optional<Core::Host::HostSshConfig>& StoredHostSshConfig() const { return m_storedHostSshConfig; }

    // Reads the host SSH access of a Proxmox endpoint (started by the
    // constructor for those kinds; tests await it).
    QCoro::Task<> LoadHostSshConfigAsync();
    // Asks, then restarts or shuts the host down and shows the outcome.
    QCoro::Task<> RunHostActionAsync(Core::Host::HostPowerAction action);
    QCoro::Task<> OpenConsoleAsync();

    Q_INVOKABLE void restartHost();
    Q_INVOKABLE void shutdownHost();
    Q_INVOKABLE void openConsole();
    // A choice of the RDP button's menu (RdpDesktopPreset).
    Q_INVOKABLE void openRdp(int preset);

    static std::optional<QSize> DesktopSize(RdpDesktopPreset preset);

Q_SIGNALS:
    void changed();

private:
    Core::Monitoring::PollTask<QString> CallPowerServiceAsync(Core::Host::HostPowerAction action,
                                                              Core::Async::CancellationToken token);
    void ShowActionStatus(const QString& text, Theme::Tone tone);

    DetailPage& m_page;
    HostActionServices m_services;
    Core::Endpoints::EndpointType m_kind;
    bool m_consoleVisible = false;
    bool m_consoleEnabled = true;
    QString m_consoleHint;
    bool m_rdpVisible = false;
    bool m_rdpEnabled = false;
    QString m_rdpHint;
    bool m_powerVisible = false;
    bool m_powerEnabled = true;
    QString m_powerHint;
    bool m_actionRunning = false;
    QString m_actionStatusText;
    Theme::Tone m_actionStatusTone = Theme::Tone::None;
    std::optional<Core::Host::HostSshConfig> m_storedHostSshConfig;
};

} // namespace Tollgard::App::Pages::Detail
