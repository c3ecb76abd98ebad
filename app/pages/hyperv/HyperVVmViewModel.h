#pragma once

#include "app/framework/DialogService.h"
#include "app/pages/parts/guestssh/GuestSshPanelViewModel.h"
#include "app/pages/parts/objects/ObjectPageViewModel.h"
#include "app/pages/parts/PageRoutes.h"
#include "app/pages/parts/processes/ProcessListViewModel.h"
#include "app/pages/parts/rows/RowListModel.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/host/ProcessListSshService.h"
#include "core/hyperv/HyperVSshService.h"
#include "core/hyperv/IHyperVGuestSshConfigStore.h"
#include "core/iis/IisSshService.h"
#include "core/mssql/MssqlSshService.h"
#include "core/ssh/SshConnector.h"

#include <chrono>

namespace Tollgard::App::Pages {

// What the page needs of its machine's Windows guest: the SSH target stored
// for it (kept by the guest SSH panel) and what is listed over it.
struct HyperVGuestServices {
    Core::Host::IWindowsProcessListSshService& Processes;
    Core::Iis::IIisSshService& Iis;
    Core::Mssql::IMssqlSshService& Mssql;
    Core::HyperV::IHyperVGuestSshConfigStore& Configs;
    Core::Credentials::ICredentialStore& Credentials;
    Core::Ssh::IHostKeyStore& HostKeys;
    Core::Ssh::IHostKeyVerificationService& HostKeyProbe;
    // The add-new entries of the panel's credential pickers; may be empty.
    OpenGuestCredentialEditor OpenEditor;
};

// One virtual machine of a Hyper-V host, keyed by its id (names compare
// without regard to case and need not be unique, so a name could reach
// another machine; the name only titles the page): state, CPU,
// memory and uptime polled every ten seconds while shown; start, shut down,
// stop and reboot; its console as an RDP session through the host. Its
// Windows guest's SSH target is set up in the guest SSH panel; once one is
// stored, every poll that finds the machine also lists the guest's
// processes (sorted, with a kill), IIS sites and SQL Server databases.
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
    Q_PROPERTY(Tollgard::App::Pages::GuestSshPanelViewModel* guestSsh READ GuestSsh CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::ProcessListViewModel* guestProcesses READ GuestProcesses CONSTANT)
    Q_PROPERTY(bool guestSitesVisible READ GuestSitesVisible NOTIFY guestChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* guestSites READ GuestSites CONSTANT)
    Q_PROPERTY(bool guestDatabasesVisible READ GuestDatabasesVisible NOTIFY guestChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* guestDatabases READ GuestDatabases CONSTANT)
    Q_PROPERTY(QString guestMessage READ GuestMessage NOTIFY guestChanged)
    Q_PROPERTY(int guestMessageTone READ GuestMessageTone NOTIFY guestChanged)

public:
    // The host's VM-connect listener and the desktop a VM console asks for.
    static constexpr int32_t ConsolePort = 2179;
    static constexpr QSize ConsoleDesktop{1024, 768};

    // The guest's SSH target is stored under the machine's name as the page
    // was opened with it.
    HyperVVmViewModel(Core::Endpoints::EndpointConfig host, QUuid vmId, QString vmName,
                      Core::HyperV::IHyperVSshService& hyperV, HyperVGuestServices guest,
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
    GuestSshPanelViewModel* GuestSsh() { return m_guestSsh; }
    bool GuestConfigured() const { return GuestEndpoint().has_value(); }
    ProcessListViewModel* GuestProcesses() { return &m_guestProcesses; }
    bool GuestSitesVisible() const { return m_guestSitesVisible; }
    RowListModel* GuestSites() { return &m_guestSites; }
    bool GuestDatabasesVisible() const { return m_guestDatabasesVisible; }
    RowListModel* GuestDatabases() { return &m_guestDatabases; }
    QString GuestMessage() const { return m_guestMessage; }
    int GuestMessageTone() const { return static_cast<int>(m_guestMessageTone); }

    Q_INVOKABLE void start() { Run(ActAsync(Core::HyperV::HyperVVmAction::Start)); }
    Q_INVOKABLE void shutdown() { Run(ActAsync(Core::HyperV::HyperVVmAction::Shutdown)); }
    Q_INVOKABLE void stop() { Run(ActAsync(Core::HyperV::HyperVVmAction::Stop)); }
    Q_INVOKABLE void reboot() { Run(ActAsync(Core::HyperV::HyperVVmAction::Reboot)); }
    Q_INVOKABLE void openConsole() { Run(OpenConsoleAsync()); }

    QCoro::Task<> ActAsync(Core::HyperV::HyperVVmAction action);
    QCoro::Task<> OpenConsoleAsync();
    // The guest's processes, sites and databases, asked together, each within
    // its own bound (a read past it is told on its own line); a newer guest
    // poll supersedes an older one, and a hidden page applies none.
    QCoro::Task<> PollGuestAsync();
    // How long each guest read may take (tests shorten it).
    void SetGuestReadBudget(std::chrono::milliseconds budget) { m_guestReadBudget = budget; }

    // Each of the guest's reads: a connect and a PowerShell listing, which
    // may take a long read's time on a healthy guest.
    static constexpr std::chrono::seconds DefaultGuestReadBudget{60};
    static_assert(DefaultGuestReadBudget > Core::Ssh::ReadBudgetFloor(), "a read gets its whole bound");
    QCoro::Task<> ConfirmKillAsync();

Q_SIGNALS:
    void displayChanged();
    void guestChanged();

protected:
    QCoro::Task<> PollObjectAsync(Framework::Guard guard) override;
    void OnDisappearing() override;

private:
    void ShowVm(const Core::HyperV::HyperVVmSummary& vm);
    // The guest poll after a poll that found the machine, beside it: none
    // starts while one still runs.
    void StartGuestPoll();
    std::optional<Core::Endpoints::EndpointConfig> GuestEndpoint() const;
    // The panel loaded, saved or removed the guest's target: a target is
    // polled at once while the page is shown; without one, nothing more lands.
    void OnGuestConnectionChanged();

    Core::Endpoints::EndpointConfig m_host;
    QString m_vmName;
    Core::HyperV::IHyperVSshService& m_hyperV;
    HyperVGuestServices m_guest;
    Framework::DialogService& m_dialogs;
    PageRoutes& m_routes;
    ObjectActionGroup m_actions;
    // The machine this page follows and acts on; null when the host listed
    // it without one (the page then shows why and sends nothing).
    QUuid m_vmId;

    QString m_stateText;
    Theme::Tone m_stateTone = Theme::Tone::None;
    QString m_cpuText;
    QString m_memoryText;
    QString m_uptimeText;
    bool m_consoleEnabled = false;

    GuestSshPanelViewModel* m_guestSsh = nullptr;
    Framework::Generation m_guestPolls{PageLifetime()};
    int m_guestPollsRunning = 0;
    std::chrono::milliseconds m_guestReadBudget = DefaultGuestReadBudget;
    ProcessListViewModel m_guestProcesses;
    bool m_guestSitesVisible = false;
    RowListModel m_guestSites;
    bool m_guestDatabasesVisible = false;
    RowListModel m_guestDatabases;
    QString m_guestMessage;
    Theme::Tone m_guestMessageTone = Theme::Tone::None;
};

} // namespace Tollgard::App::Pages
