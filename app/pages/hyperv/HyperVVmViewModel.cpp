#include "app/pages/hyperv/HyperVVmViewModel.h"

#include "app/controls/DisplayFormat.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/ObjectFigures.h"

namespace Tollgard::App::Pages {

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

} // namespace

HyperVVmViewModel::HyperVVmViewModel(Core::Endpoints::EndpointConfig host, QString vmName,
                                     Core::HyperV::IHyperVSshService& hyperV, Framework::DialogService& dialogs,
                                     PageRoutes& routes, std::chrono::milliseconds settleDelay)
    : m_host(std::move(host)), m_vmName(std::move(vmName)), m_hyperV(hyperV), m_dialogs(dialogs), m_routes(routes),
      m_actions(dialogs, this, settleDelay)
{
    SetTitle(m_vmName);
}

QCoro::Task<> HyperVVmViewModel::PollObjectAsync(Framework::Guard guard)
{
    const auto result = co_await m_hyperV.GetVmsAsync(m_host, guard.Token());
    if (!guard) {
        co_return;
    }
    if (result.State != ConnectivityState::Reachable) {
        const auto view = Framework::Failures::Describe(Framework::Failures::FromPoll(result));
        ShowMessage(view.Text, view.Tone);
        co_return;
    }
    // The name exactly as the host lists it: another letter case or
    // surrounding spaces make another machine.
    for (const auto& vm : result.Data) {
        if (vm.Name == m_vmName) {
            ShowVm(vm);
            co_return;
        }
    }
    ShowMessage(Text("hyperv.notListed"), Theme::Tone::Neutral);
}

void HyperVVmViewModel::ShowVm(const Core::HyperV::HyperVVmSummary& vm)
{
    ShowObject();
    m_vmId = vm.Id;
    m_consoleEnabled = !m_host.IsDemo && vm.Id && !vm.Id->isEmpty();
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
        request.ConfirmTitle = Text("object.confirmTitle", {request.Label});
        request.ConfirmMessage = Text(action == HyperVVmAction::Stop ? "hyperv.confirmStop" : "hyperv.confirmReboot");
    }
    request.Run = [this, action](Core::Async::CancellationToken token) {
        return m_hyperV.PerformVmActionAsync(m_host, m_vmName, action, token);
    };
    co_await RunActionAsync(m_actions, std::move(request));
}

QCoro::Task<> HyperVVmViewModel::OpenConsoleAsync()
{
    auto guard = Alive();
    if (!m_vmId || m_vmId->isEmpty()) {
        co_await m_dialogs.AlertAsync(Text("hyperv.console"), Text("hyperv.noVmId"), Text("common.ok"), guard.Token());
        co_return;
    }
    RdpConsoleRequest request;
    request.DesktopSize = ConsoleDesktop;
    request.PortOverride = ConsolePort;
    request.PreconnectionBlob = *m_vmId;
    m_routes.OpenRdpConsole(m_host, request);
}

} // namespace Tollgard::App::Pages
