#include "app/pages/hyperv/HyperVVmViewModel.h"

#include "app/controls/DisplayFormat.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/rows/HostRows.h"
#include "app/pages/parts/objects/ObjectFigures.h"
#include "core/async/CancellationToken.h"

namespace Tollgard::App::Pages {

using Core::Endpoints::EndpointConfig;
using Core::HyperV::HyperVVmAction;
using Core::Monitoring::ConnectivityState;
using Localization::Text;

namespace {

QString Missing() { return Controls::DisplayFormat::Load(std::nullopt); }

QString Caption(HyperVVmAction action)
{
    switch (action) {
    case HyperVVmAction::Start:
        return Text("object.start");
    case HyperVVmAction::Shutdown:
        return Text("hyperv.shutdown");
    case HyperVVmAction::Stop:
        return Text("object.stop");
    case HyperVVmAction::Reboot:
        return Text("hyperv.reboot");
    }
    return {};
}

// The action as the action group reads it: a reset in place of a reboot
// carries the page's notice, picked by the outcome.
QCoro::Task<ObjectActionGroup::Result> VmActionAsync(Core::HyperV::IHyperVSshService& hyperV, EndpointConfig host,
                                                     QUuid vmId, HyperVVmAction action,
                                                     Core::Async::CancellationToken token)
{
    using Result = ObjectActionGroup::Result;
    const auto done = co_await hyperV.PerformVmActionAsync(std::move(host), vmId, action, std::move(token));
    if (done.State != ConnectivityState::Reachable) {
        co_return Result::CarryFailure(done);
    }
    const bool reset = done.Data == Core::HyperV::HyperVActionOutcome::HardReset;
    co_return Result::Success(done.Endpoint, reset ? Text("hyperv.hardReset") : QString(), done.PolledAt, done.Latency);
}

} // namespace

HyperVVmViewModel::HyperVVmViewModel(Core::Endpoints::EndpointConfig host, QUuid vmId, QString vmName,
                                     Core::HyperV::IHyperVSshService& hyperV, HyperVGuestServices guest,
                                     Framework::DialogService& dialogs, PageRoutes& routes,
                                     std::chrono::milliseconds settleDelay)
    : m_host(std::move(host)), m_vmName(std::move(vmName)), m_hyperV(hyperV), m_guest(guest), m_dialogs(dialogs),
      m_routes(routes), m_actions(dialogs, this, settleDelay), m_vmId(vmId),
      m_guestProcesses([this] { Run(ConfirmKillAsync()); }), m_guestSites(RowRoles<HostRows::IisSiteCardViewModel>()),
      m_guestDatabases(RowRoles<HostRows::MssqlDatabaseRowViewModel>())
{
    SetTitle(m_vmName);
    GuestSshPanelServices panel{guest.Credentials, guest.HostKeys,  guest.HostKeyProbe, dialogs, routes,
                                nullptr,           guest.OpenEditor};
    m_guestSsh = new GuestSshPanelViewModel(*this, PageLifetime(), std::move(panel),
                                            HyperVGuestTarget(guest.Configs, m_host, m_vmName), this);
    connect(m_guestSsh, &GuestSshPanelViewModel::connectionChanged, this, &HyperVVmViewModel::OnGuestConnectionChanged);
    if (m_host.IsDemo) {
        m_actions.Disable(Text("detail.actions.demoHint"));
        m_guestProcesses.Disable(Text("detail.actions.demoHint"));
    }
}

void HyperVVmViewModel::OnDisappearing()
{
    ObjectPageViewModel::OnDisappearing();
    m_guestPolls.Invalidate();
}

QCoro::Task<> HyperVVmViewModel::PollObjectAsync(Framework::Guard guard)
{
    if (m_vmId.isNull()) {
        ShowMessage(Text("hyperv.noVmId"), Theme::Tone::Neutral);
        co_return;
    }
    const auto result = co_await m_hyperV.GetVmsAsync(m_host, guard.Token());
    if (!guard) {
        co_return;
    }
    if (result.State != ConnectivityState::Reachable) {
        ShowPollFailure(result);
        co_return;
    }
    for (const auto& vm : result.Data) {
        if (QUuid(vm.Id.value_or(QString())) == m_vmId) {
            ShowVm(vm);
            // Whatever its state: a guest that is down says so itself. Its
            // reads run beside this poll, so a slow guest never holds the
            // machine's own state and buttons.
            StartGuestPoll();
            co_return;
        }
    }
    ShowMessage(Text("hyperv.notListed"), Theme::Tone::Neutral);
}

void HyperVVmViewModel::ShowVm(const Core::HyperV::HyperVVmSummary& vm)
{
    ShowObject();
    // A machine renamed meanwhile keeps its page, under its new name.
    SetTitle(vm.Name);
    m_consoleEnabled = !m_host.IsDemo;
    const bool running = vm.State == QLatin1String(Core::HyperV::HyperVRunningState);
    m_stateText = vm.State;
    m_stateTone = running ? Theme::Tone::Success : Theme::Tone::Neutral;
    m_cpuText = running ? ObjectFigures::Figure(vm.CpuUsagePercent) + QLatin1Char('%') : Missing();
    m_memoryText =
        vm.MemoryAssignedBytes > 0 ? Controls::DisplayFormat::BytesAdaptive(vm.MemoryAssignedBytes) : Missing();
    m_uptimeText =
        vm.UptimeSeconds > 0 ? Controls::DisplayFormat::Uptime(std::chrono::seconds(vm.UptimeSeconds)) : Missing();
    m_actions.FollowState(running);
    Q_EMIT displayChanged();
}

QCoro::Task<> HyperVVmViewModel::ActAsync(HyperVVmAction action)
{
    ObjectActionGroup::Request request;
    request.Label = Caption(action);
    if (action == HyperVVmAction::Stop || action == HyperVVmAction::Reboot) {
        request.ConfirmTitle = Text("object.confirmTitle", {request.Label, Title()});
        request.ConfirmMessage = Text(action == HyperVVmAction::Stop ? "hyperv.confirmStop" : "hyperv.confirmReboot");
    }
    request.Run = [this, action](Core::Async::CancellationToken token) {
        if (m_vmId.isNull()) {
            return ObjectActionGroup::Ready(ObjectActionGroup::Result::Failed(
                m_host, QDateTime::currentDateTimeUtc(),
                Core::Failure(Core::FailureKind::InvalidInput, Text("hyperv.noVmId"))));
        }
        return VmActionAsync(m_hyperV, m_host, m_vmId, action, token);
    };
    if (action == HyperVVmAction::Reboot) {
        request.Notice = [](const ObjectActionGroup::Result& result) -> std::optional<QString> {
            return result.Data.isEmpty() ? std::nullopt : std::optional(result.Data);
        };
    }
    co_await RunActionAsync(m_actions, std::move(request));
}

QCoro::Task<> HyperVVmViewModel::OpenConsoleAsync()
{
    auto guard = Alive();
    if (m_vmId.isNull()) {
        co_await m_dialogs.AlertAsync(Text("hyperv.console"), Text("hyperv.noVmId"), Text("common.ok"), guard.Token());
        co_return;
    }
    RdpConsoleRequest request;
    request.DesktopSize = ConsoleDesktop;
    request.PortOverride = ConsolePort;
    request.PreconnectionBlob = m_vmId.toString(QUuid::WithoutBraces);
    m_routes.OpenRdpConsole(m_host, request);
}

// ---- the Windows guest ----

std::optional<EndpointConfig> HyperVVmViewModel::GuestEndpoint() const
{
    // Under the target's own id: the guest's host key is pinned apart from
    // the Hyper-V host's. A demonstration host has a demonstration guest.
    return m_guestSsh->ConnectionEndpoint();
}

void HyperVVmViewModel::OnGuestConnectionChanged()
{
    Q_EMIT guestChanged();
    if (!GuestEndpoint()) {
        // What a removed target's last poll brings is no longer wanted.
        m_guestPolls.Invalidate();
        return;
    }
    if (IsShown()) {
        Run(PollGuestAsync());
    }
}

namespace {

// One guest read within its own bound: its answer, or nothing when it was
// cancelled (its bound ran out, or the poll's own guard was cancelled, which
// the caller tells apart).
template<typename Result>
QCoro::Task<std::optional<Result>> WithinBound(QCoro::Task<Result> read)
{
    try {
        auto result = co_await std::move(read);
        co_return result;
    } catch (const Core::Async::OperationCanceledError&) {
    }
    co_return std::nullopt;
}

} // namespace

void HyperVVmViewModel::StartGuestPoll()
{
    if (m_guestPollsRunning > 0 || !GuestEndpoint()) {
        return;
    }
    Run(PollGuestAsync());
}

QCoro::Task<> HyperVVmViewModel::PollGuestAsync()
{
    auto guard = m_guestPolls.Next();
    const auto endpoint = GuestEndpoint();
    if (!endpoint) {
        co_return;
    }
    const Framework::RunningCount running(Alive(), m_guestPollsRunning);
    // Three connections to the guest at once, each read within its own bound.
    auto processesBound = Core::Async::CancellationTokenSource::CreateLinked({guard.Token()});
    auto sitesBound = Core::Async::CancellationTokenSource::CreateLinked({guard.Token()});
    auto databasesBound = Core::Async::CancellationTokenSource::CreateLinked({guard.Token()});
    processesBound.CancelAfter(m_guestReadBudget);
    sitesBound.CancelAfter(m_guestReadBudget);
    databasesBound.CancelAfter(m_guestReadBudget);
    auto processesTask = WithinBound(m_guest.Processes.GetProcessesAsync(*endpoint, processesBound.Token()));
    auto sitesTask = WithinBound(m_guest.Iis.GetSitesAsync(*endpoint, sitesBound.Token()));
    auto databasesTask = WithinBound(m_guest.Mssql.GetDatabasesAsync(*endpoint, databasesBound.Token()));
    auto processesAnswer = co_await std::move(processesTask);
    auto sitesAnswer = co_await std::move(sitesTask);
    auto databasesAnswer = co_await std::move(databasesTask);
    // A newer guest poll or the page's end, not a bound, ends this one.
    guard.Token().ThrowIfCancellationRequested();
    if (!guard || !IsShown()) {
        co_return;
    }
    // A read that ran out of time says so on its own line, whatever the others brought.
    QStringList lateReads;
    Theme::Tone lateTone = Theme::Tone::None;
    const auto late = [&](const char* actionKey) {
        const auto view = Framework::Failures::Describe({Framework::Outcome::TimedOut, {}, Text(actionKey), {}});
        lateReads.append(view.Text);
        lateTone = view.Tone;
    };
    auto processes = processesAnswer.value_or(decltype(processesAnswer)::value_type{});
    auto sites = sitesAnswer.value_or(decltype(sitesAnswer)::value_type{});
    auto databases = databasesAnswer.value_or(decltype(databasesAnswer)::value_type{});
    if (!processesAnswer) {
        late("hyperv.guest.processesAction");
        processes.State = ConnectivityState::Unreachable;
    }
    if (!sitesAnswer) {
        late("hyperv.guest.sitesAction");
        sites.State = ConnectivityState::Unreachable;
    }
    if (!databasesAnswer) {
        late("hyperv.guest.databasesAction");
        databases.State = ConnectivityState::Unreachable;
    }
    // An empty process list still shows its titles; sites and databases
    // show only when there is one.
    if (processes.State == ConnectivityState::Reachable) {
        m_guestProcesses.Show(processes.Data);
    } else {
        m_guestProcesses.Hide();
    }
    m_guestSitesVisible = sites.State == ConnectivityState::Reachable && !sites.Data.isEmpty();
    if (m_guestSitesVisible) {
        QList<HostRows::IisSiteCardViewModel> cards;
        for (const auto& site : sites.Data) {
            cards.append(HostRows::IisSiteCardViewModel::From(site));
        }
        m_guestSites.Replace(HostRows::ToMaps(cards));
    }
    m_guestDatabasesVisible = databases.State == ConnectivityState::Reachable && !databases.Data.isEmpty();
    if (m_guestDatabasesVisible) {
        QList<HostRows::MssqlDatabaseRowViewModel> rows;
        for (const auto& database : databases.Data) {
            rows.append(HostRows::MssqlDatabaseRowViewModel::From(database));
        }
        m_guestDatabases.Replace(HostRows::ToMaps(rows));
    }
    // Only the process request's failure is told (a process list, even an
    // empty one, shows whenever it came), and only when nothing else shows:
    // a guest without IIS or SQL Server is no failure.
    if (!lateReads.isEmpty()) {
        m_guestMessage = lateReads.join(QLatin1Char('\n'));
        m_guestMessageTone = lateTone;
    } else if (m_guestProcesses.Visible() || m_guestSitesVisible || m_guestDatabasesVisible) {
        m_guestMessage.clear();
        m_guestMessageTone = Theme::Tone::None;
    } else {
        const auto view = Framework::Failures::Describe(Framework::Failures::FromPoll(processes));
        m_guestMessage = view.Text;
        m_guestMessageTone = view.Tone;
    }
    Q_EMIT guestChanged();
}

QCoro::Task<> HyperVVmViewModel::ConfirmKillAsync()
{
    auto guard = Alive();
    ProcessListViewModel::Kill kill;
    if (const auto endpoint = GuestEndpoint()) {
        kill = [this, endpoint = *endpoint](int32_t pid, Core::Async::CancellationToken token) {
            return m_guest.Processes.KillProcessAsync(endpoint, pid, std::move(token));
        };
    }
    auto confirming = m_guestProcesses.ConfirmKillAsync(
        m_dialogs, guard, [this] { return IsShown(); }, kill);
    const bool answered = co_await std::move(confirming);
    if (answered && guard) {
        co_await PollGuestAsync();
    }
}

} // namespace Tollgard::App::Pages
