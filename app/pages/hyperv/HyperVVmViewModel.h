#pragma once

#include "app/framework/DialogService.h"
#include "app/pages/parts/ObjectPageViewModel.h"
#include "app/pages/parts/PageRoutes.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/hyperv/HyperVSshService.h"

#include <chrono>

namespace Tollgard::App::Pages {

// One virtual machine of a Hyper-V host, keyed by its name: state, CPU,
// memory and uptime polled every ten seconds while shown; start, shut down,
// stop and reboot; its console as an RDP session through the host.
class HyperVVmViewModel : public ObjectPageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the shell")
    Q_PROPERTY(QString stateText READ StateText NOTIFY displayChanged)
    Q_PROPERTY(int stateTone READ StateTone NOTIFY displayChanged)
    Q_PROPERTY(QString cpuText READ CpuText NOTIFY displayChanged)
    Q_PROPERTY(QString memoryText READ MemoryText NOTIFY displayChanged)
    Q_PROPERTY(QString uptimeText READ UptimeText NOTIFY displayChanged)
    Q_PROPERTY(bool consoleEnabled READ ConsoleEnabled NOTIFY displayChanged)
    Q_PROPERTY(Tollgard::App::Pages::ObjectActionGroup* actions READ Actions CONSTANT)

public:
    // The host's VM-connect listener and the desktop a VM console asks for.
    static constexpr int32_t ConsolePort = 2179;
    static constexpr QSize ConsoleDesktop{1024, 768};

    HyperVVmViewModel(Core::Endpoints::EndpointConfig host, QString vmName, Core::HyperV::IHyperVSshService& hyperV,
                      Framework::DialogService& dialogs, PageRoutes& routes,
                      std::chrono::milliseconds settleDelay = ObjectActionGroup::DefaultSettleDelay);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/hyperv/HyperVVmPage.qml")); }

    QString StateText() const { return m_stateText; }
    int StateTone() const { return static_cast<int>(m_stateTone); }
    QString CpuText() const { return m_cpuText; }
    QString MemoryText() const { return m_memoryText; }
    QString UptimeText() const { return m_uptimeText; }
    bool ConsoleEnabled() const { return m_consoleEnabled; }
    ObjectActionGroup* Actions() { return &m_actions; }

    Q_INVOKABLE void start() { Run(ActAsync(Core::HyperV::HyperVVmAction::Start)); }
    Q_INVOKABLE void shutdown() { Run(ActAsync(Core::HyperV::HyperVVmAction::Shutdown)); }
    Q_INVOKABLE void stop() { Run(ActAsync(Core::HyperV::HyperVVmAction::Stop)); }
    Q_INVOKABLE void reboot() { Run(ActAsync(Core::HyperV::HyperVVmAction::Reboot)); }
    Q_INVOKABLE void openConsole() { Run(OpenConsoleAsync()); }

    QCoro::Task<> ActAsync(Core::HyperV::HyperVVmAction action);
    QCoro::Task<> OpenConsoleAsync();

Q_SIGNALS:
    void displayChanged();

protected:
    QCoro::Task<> PollObjectAsync(Framework::Guard guard) override;

private:
    void ShowVm(const Core::HyperV::HyperVVmSummary& vm);

    Core::Endpoints::EndpointConfig m_host;
    QString m_vmName;
    Core::HyperV::IHyperVSshService& m_hyperV;
    Framework::DialogService& m_dialogs;
    PageRoutes& m_routes;
    ObjectActionGroup m_actions;
    std::optional<QString> m_vmId;

    QString m_stateText;
    Theme::Tone m_stateTone = Theme::Tone::None;
    QString m_cpuText;
    QString m_memoryText;
    QString m_uptimeText;
    bool m_consoleEnabled = false;
};

} // namespace Tollgard::App::Pages
