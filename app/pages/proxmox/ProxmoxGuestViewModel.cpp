#include "app/pages/proxmox/ProxmoxGuestViewModel.h"

#include "app/controls/DisplayFormat.h"
#include "app/framework/Failure.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/objects/ObjectFigures.h"
#include "core/proxmox/ProxmoxWords.h"

#include <QRandomGenerator>

#include <algorithm>

namespace Tollgard::App::Pages {

using Core::Monitoring::ConnectivityState;
using Core::Proxmox::ProxmoxGuestStatus;
using Localization::PluralText;
using Localization::Text;

namespace {

QString Caption(ProxmoxGuestViewModel::GuestAction action)
{
    using Action = ProxmoxGuestViewModel::GuestAction;
    switch (action) {
    case Action::Start:
        return Text("object.start");
    case Action::Shutdown:
        return Text("proxmox.guest.shutdown");
    case Action::Stop:
        return Text("object.stop");
    case Action::Reboot:
        return Text("proxmox.guest.reboot");
    }
    return {};
}

// The guest id, then its name: ids stay apart from names that are numbers.
QString PageTitle(int32_t vmId, const QString& name)
{
    return QString::number(vmId) + QStringLiteral(" \u00B7 ") + name;
}

double Clamped(double percent) { return ObjectFigures::GaugePercentage(percent); }

// Used and total as a share, within 0 to 1: swap and disk never read past full.
double Share(int64_t used, int64_t total)
{
    return std::clamp(static_cast<double>(used) / static_cast<double>(total), 0.0, 1.0);
}

QString UsageText(double percent, int64_t used, int64_t total)
{
    return Text("proxmox.guest.usageOf", {ObjectFigures::Figure(percent), Controls::DisplayFormat::BytesAdaptive(used),
                                          Controls::DisplayFormat::BytesAdaptive(total)});
}

// Why the guest has no address: a failed request by its kind and reason,
// in the user's language; a guest agent's answer in its own words.
QString AddressFailureText(const ProxmoxGuestStatus& status)
{
    if (status.IpFetchFailure) {
        return Framework::Failures::Sentence(Framework::Failure(*status.IpFetchFailure));
    }
    return status.IpFetchError.value_or(QString());
}

} // namespace

ProxmoxGuestViewModel::ProxmoxGuestViewModel(Core::Endpoints::EndpointConfig node, int32_t vmId, GuestType type,
                                             const QString& name, Core::Proxmox::IProxmoxVeService& proxmox,
                                             Core::Docker::IGuestDockerConfigStore& guestDocker,
                                             GuestSshPanelServices panel, std::chrono::milliseconds settleDelay,
                                             Core::Proxmox::ProxmoxTaskWait taskWait)
    : m_node(std::move(node)), m_vmId(vmId), m_type(type), m_proxmox(proxmox), m_routes(panel.Routes),
      m_actions(panel.Dialogs, this, settleDelay), m_taskWait(taskWait)
{
    m_guestSsh = new GuestSshPanelViewModel(*this, PageLifetime(), std::move(panel),
                                            DockerGuestTarget(guestDocker, m_node, m_vmId), this);
    // The name from the row only titles the page until the guest itself
    // reports one.
    SetTitle(PageTitle(m_vmId, name));
    if (m_node.IsDemo) {
        m_actions.Disable(Text("detail.actions.demoHint"));
    }
}

QString ProxmoxGuestViewModel::ConsoleCaption() const
{
    return IsContainer() ? Text("proxmox.guest.terminal") : Text("proxmox.guest.vnc");
}

QVariantList ProxmoxGuestViewModel::ChartSamples() const
{
    QVariantList samples;
    samples.reserve(m_history.size());
    for (const auto& sample : m_history) {
        samples.append(
            QVariant::fromValue(Controls::UsageSample{Clamped(sample.CpuPercent), Clamped(sample.RamPercent)}));
    }
    return samples;
}

QCoro::Task<> ProxmoxGuestViewModel::PollObjectAsync(Framework::Guard guard)
{
    const auto result = co_await m_proxmox.GetGuestStatusAsync(m_node, m_vmId, m_type, guard.Token());
    if (!guard) {
        co_return;
    }
    if (result.State != ConnectivityState::Reachable) {
        ShowPollFailure(result);
        co_return;
    }
    ShowGuest(result.Data);
    // The guest's containers on the same rhythm, beside this poll: a guest
    // whose docker hangs never holds the guest's own status.
    if (result.Data.IpAddress) {
        m_guestSsh->SuggestHost(*result.Data.IpAddress);
    }
    m_guestSsh->StartContainerPoll();
}

void ProxmoxGuestViewModel::ShowGuest(const ProxmoxGuestStatus& status)
{
    ShowObject();
    m_guestName = status.Name;
    SetTitle(PageTitle(status.VmId, status.Name));

    const bool running = status.IsRunning;
    m_stateText = running ? Text("proxmox.guest.running") : Text("proxmox.guest.stopped");
    m_stateTone = running ? Theme::Tone::Success : Theme::Tone::Neutral;
    m_uptimeText =
        running ? Controls::DisplayFormat::Uptime(status.Uptime) : Controls::DisplayFormat::Load(std::nullopt);
    // An action's own poll sets the console with the power buttons once the
    // guest has settled.
    if (!m_actions.Running()) {
        m_consoleEnabled = running;
    }
    m_actions.FollowState(running);

    m_ipAddress = status.IpAddress;
    m_ipErrorText = status.IpFetchFailure || status.IpFetchError
                        ? Text("proxmox.guest.addressFailed", {AddressFailureText(status)})
                        : QString();

    // The figures as the node reports them; only the gauges stop at full.
    const double cpu = status.CpuUsageFraction * 100.0;
    m_cpuPercentage = Clamped(cpu);
    m_cpuText = status.CpuCoreCount > 0
                    ? PluralText("proxmox.guest.cpuOfCores", status.CpuCoreCount, {ObjectFigures::Figure(cpu)})
                    : ObjectFigures::Figure(cpu) + QLatin1Char('%');
    const double memory = status.MemoryTotalBytes > 0 ? static_cast<double>(status.MemoryUsedBytes) * 100.0 /
                                                            static_cast<double>(status.MemoryTotalBytes)
                                                      : 0.0;
    m_memoryPercentage = Clamped(memory);
    m_memoryText = UsageText(memory, status.MemoryUsedBytes, status.MemoryTotalBytes);

    // A row without a total keeps what it showed last, hidden.
    m_swapShown = status.SwapTotalBytes > 0;
    if (m_swapShown) {
        m_swapPercentage = Share(status.SwapUsedBytes, status.SwapTotalBytes) * 100.0;
        m_swapText = UsageText(m_swapPercentage, status.SwapUsedBytes, status.SwapTotalBytes);
    }
    // A virtual machine's disk figure is its disk image, not what the guest uses.
    m_diskShown = IsContainer() && status.DiskTotalBytes > 0;
    if (m_diskShown) {
        m_diskPercentage = Share(status.DiskUsedBytes, status.DiskTotalBytes) * 100.0;
        m_diskText = UsageText(m_diskPercentage, status.DiskUsedBytes, status.DiskTotalBytes);
    }
    Q_EMIT displayChanged();

    AddSamples(cpu, memory);
}

void ProxmoxGuestViewModel::AddSamples(double cpuPercent, double ramPercent)
{
    if (m_node.IsDemo && m_history.isEmpty()) {
        auto* random = QRandomGenerator::global();
        for (qsizetype i = 0; i < DemoSeedSamples; ++i) {
            const double cpuJitter = (random->generateDouble() - 0.5) * 10.0;
            const double ramJitter = (random->generateDouble() - 0.5) * 6.0;
            m_history.append({Clamped(cpuPercent + cpuJitter), Clamped(ramPercent + ramJitter)});
        }
    }
    m_history.append({cpuPercent, ramPercent});
    while (m_history.size() > MaxUsageSamples) {
        m_history.removeFirst();
    }
    Q_EMIT historyChanged();
}

QCoro::Task<> ProxmoxGuestViewModel::ActAsync(GuestAction action)
{
    ObjectActionGroup::Request request;
    request.Label = Caption(action);
    if (action == GuestAction::Stop || action == GuestAction::Reboot) {
        request.ConfirmTitle = Text("object.confirmTitle", {request.Label, Title()});
        request.ConfirmMessage =
            Text(action == GuestAction::Stop ? "proxmox.guest.confirmStop" : "proxmox.guest.confirmReboot");
    }
    const auto bound = std::chrono::ceil<std::chrono::seconds>(m_taskWait.Bound).count();
    request.RunningText = Text("proxmox.guest.taskRunning", {request.Label, QString::number(bound)});
    // Why the task of an accepted action could not be followed, once known.
    auto unfollowed = std::make_shared<std::optional<QString>>();
    request.Run = [this, action, unfollowed](Core::Async::CancellationToken token) {
        return RunTaskAsync(action, unfollowed, token);
    };
    // The task's exit status: "OK", or warnings the task ended with; none
    // while it still ran when the wait ended, or when its status could not be
    // read: the action was accepted all the same.
    request.Notice = [label = request.Label, bound,
                      unfollowed](const ObjectActionGroup::Result& result) -> std::optional<QString> {
        if (*unfollowed) {
            return Text("proxmox.guest.taskUnfollowed", {label, **unfollowed});
        }
        if (result.Data.isEmpty()) {
            return Text("proxmox.guest.taskStillRunning", {label, QString::number(bound)});
        }
        if (result.Data != QLatin1String(Core::Proxmox::TaskSuccessWord)) {
            return Text("proxmox.guest.taskWarnings", {label, result.Data});
        }
        return std::nullopt;
    };
    co_await RunActionAsync(m_actions, std::move(request));
}

QCoro::Task<ObjectActionGroup::Result> ProxmoxGuestViewModel::RunTaskAsync(
    GuestAction action, std::shared_ptr<std::optional<QString>> unfollowed, Core::Async::CancellationToken token)
{
    using Result = ObjectActionGroup::Result;
    // Keeps the page allocated until the task is followed to its end, also
    // once the page is closed; nothing here is gated on it.
    const auto held = Alive();
    const Result started = co_await m_proxmox.PerformGuestActionAsync(m_node, m_vmId, m_type, action, token);
    if (started.State != ConnectivityState::Reachable || started.Data.isEmpty()) {
        // Refused, or accepted without a task to follow.
        Result answered = started;
        if (answered.State == ConnectivityState::Reachable) {
            answered.Data = QString(Core::Proxmox::TaskSuccessWord);
        }
        co_return answered;
    }
    // The node runs the task whatever this page does: it is followed to its
    // end (within the bound) also when the page is left, so that its outcome,
    // a failure above all, is told.
    const auto status = co_await Core::Proxmox::WaitForTaskAsync(m_proxmox, m_node, started.Data, m_taskWait,
                                                                 Core::Async::CancellationToken::None());
    if (status.State != ConnectivityState::Reachable) {
        // The node took the action; only its outcome is unknown, and why.
        *unfollowed = Framework::Failures::Describe(Framework::Failures::FromPoll(status)).Text;
        co_return Result::Success(m_node, QString(), status.PolledAt, std::nullopt);
    }
    if (status.Data.Running) {
        co_return Result::Success(m_node, QString(), status.PolledAt, std::nullopt);
    }
    const QString exit = status.Data.ExitStatus.value_or(QString());
    const bool ok =
        exit == QLatin1String(Core::Proxmox::TaskSuccessWord) || exit.startsWith(Core::Proxmox::TaskWarningsPrefix);
    if (!ok) {
        // The task ran and the node says how it failed: the host's own error.
        co_return Result::Failed(
            m_node, status.PolledAt,
            Core::Failure(Core::FailureKind::HostError, exit.isEmpty() ? Text("proxmox.guest.taskNoStatus") : exit));
    }
    co_return Result::Success(m_node, exit, status.PolledAt, std::nullopt);
}

void ProxmoxGuestViewModel::openConsole()
{
    if (m_node.IsDemo) {
        return;
    }
    if (IsContainer()) {
        m_routes.OpenContainerConsole(m_node, m_vmId, m_guestName);
    } else {
        m_routes.OpenVirtualMachineConsole(m_node, m_vmId, m_guestName);
    }
}

QCoro::Task<> ProxmoxGuestViewModel::LoadConfigAsync()
{
    auto guard = m_configLoads.Next();
    SetConfig(Text("docker.loading"), true);
    const auto result = co_await m_proxmox.GetGuestConfigAsync(m_node, m_vmId, m_type, guard.Token());
    if (!guard) {
        co_return;
    }
    if (!IsShown()) {
        // Left meanwhile: the reply is dropped, and the button is free for
        // the next visit.
        SetConfig(m_configText, false);
        co_return;
    }
    if (result.State != ConnectivityState::Reachable) {
        SetConfig(
            Framework::Failures::Sentence(Framework::Failures::FromPoll(result, Text("proxmox.guest.configAction"))),
            false);
    } else if (result.Data.isEmpty()) {
        SetConfig(Text("docker.noOutput"), false);
    } else {
        SetConfig(result.Data, false);
    }
}

void ProxmoxGuestViewModel::SetConfig(const QString& text, bool loading)
{
    m_configText = text;
    m_configLoading = loading;
    auto lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty()) {
        lines.removeLast();
    }
    m_configLines.setStringList(lines);
    Q_EMIT configChanged();
}

} // namespace Tollgard::App::Pages
