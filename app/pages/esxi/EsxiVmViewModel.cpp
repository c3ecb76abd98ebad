#include "app/pages/esxi/EsxiVmViewModel.h"

#include "app/controls/DisplayFormat.h"
#include "app/framework/AppLog.h"
#include "app/framework/Failure.h"
#include "app/framework/IdentityFlows.h"
#include "app/localization/AppStrings.h"
#include "app/pages/esxi/EsxiVmRows.h"
#include "core/async/WhenAll.h"
#include "core/ssh/SshUrlParser.h"

#include <algorithm>
#include <limits>

namespace Tollgard::App::Pages {

using Core::Esxi::EsxiGuestAction;
using Core::Esxi::EsxiGuestSummary;
using Core::Esxi::EsxiHostStats;
using Core::Monitoring::ConnectivityState;
using Localization::Text;

namespace {

// Between the machine's id and its name in the title.
const QString TitleSeparator = QStringLiteral(" \u00b7 ");
const QString MhzSuffix = QStringLiteral(" MHz");
const QString VcpuSuffix = QStringLiteral(" vCPU");

QString Missing() { return Controls::DisplayFormat::Load(std::nullopt); }

QString TitleOf(int32_t vmId, const QString& name) { return QString::number(vmId) + TitleSeparator + name; }

QString UptimeOf(int64_t seconds)
{
    // Milliseconds must not overflow for a figure the host made up.
    const int64_t bounded = std::min<int64_t>(seconds, std::numeric_limits<int64_t>::max() / 1000);
    return Controls::DisplayFormat::Uptime(std::chrono::seconds(bounded));
}

QString Caption(EsxiGuestAction action)
{
    switch (action) {
    case EsxiGuestAction::Start:
        return Text("object.start");
    case EsxiGuestAction::Shutdown:
        return Text("hyperv.shutdown");
    case EsxiGuestAction::Stop:
        return Text("object.stop");
    case EsxiGuestAction::Reboot:
        return Text("hyperv.reboot");
    }
    return {};
}

} // namespace

EsxiVmViewModel::EsxiVmViewModel(Core::Endpoints::EndpointConfig host, int32_t vmId, QString vmName, Services services,
                                 std::chrono::milliseconds settleDelay)
    : m_host(std::move(host)), m_vmId(vmId), m_vmName(std::move(vmName)), m_services(services),
      m_actions(services.Dialogs, this, settleDelay), m_disks(RowRoles<EsxiVmRows::DiskRowViewModel>()),
      m_networkAdapters(RowRoles<EsxiVmRows::NetworkAdapterRowViewModel>()),
      m_cdromDrives(RowRoles<EsxiVmRows::CdromRowViewModel>())
{
    SetTitle(TitleOf(m_vmId, m_vmName));
    m_guestSsh =
        new GuestSshPanelViewModel(*this, PageLifetime(),
                                   {services.Credentials, services.HostKeys, services.HostKeyProbe, services.Dialogs,
                                    services.Routes, &services.Docker, services.OpenCredentialEditor},
                                   DockerGuestTarget(services.GuestDockerConfigs, m_host, m_vmId), this);
    if (m_host.IsDemo) {
        m_actions.Disable(Text("detail.actions.demoHint"));
    }
}

void EsxiVmViewModel::OnAppearing()
{
    ObjectPageViewModel::OnAppearing();
    // The configuration changes rarely: read on each appearing, not polled.
    Run(LoadHardwareAsync());
}

void EsxiVmViewModel::OnDisappearing()
{
    ObjectPageViewModel::OnDisappearing();
    m_hardwareLoads.Invalidate();
}

QVariantList EsxiVmViewModel::UsageSamplesForChart() const
{
    QVariantList samples;
    samples.reserve(m_usage.size());
    for (const auto& sample : m_usage) {
        samples.append(QVariant::fromValue(sample));
    }
    return samples;
}

QCoro::Task<> EsxiVmViewModel::PollObjectAsync(Framework::Guard guard)
{
    // Both requests run together; the host's figures only scale the CPU.
    auto guestsRequest = m_services.Esxi.GetGuestsAsync(m_host, guard.Token());
    auto statsRequest = m_services.Esxi.GetHostStatsAsync(m_host, guard.Token());
    auto together = Core::Async::WhenAll(std::move(guestsRequest), std::move(statsRequest));
    const auto results = co_await std::move(together);
    if (!guard) {
        co_return;
    }
    const auto& guests = std::get<0>(results);
    const auto& stats = std::get<1>(results);
    if (guests.State != ConnectivityState::Reachable) {
        ShowPollFailure(guests);
        co_return;
    }
    const auto vm = std::find_if(guests.Data.begin(), guests.Data.end(),
                                 [this](const EsxiGuestSummary& candidate) { return candidate.VmId == m_vmId; });
    if (vm == guests.Data.end()) {
        ShowMessage(Text("esxiVm.notFound"), Theme::Tone::Neutral);
        co_return;
    }
    std::optional<EsxiHostStats> host;
    if (stats.State == ConnectivityState::Reachable) {
        host = stats.Data;
    }
    ShowVm(*vm, host);
    // The guest's containers follow every poll that finds the machine,
    // beside it: a guest whose docker hangs never holds the machine's status.
    m_guestSsh->StartContainerPoll();
}

void EsxiVmViewModel::ShowVm(const EsxiGuestSummary& vm, const std::optional<EsxiHostStats>& host)
{
    ShowObject();
    if (vm.Name != m_vmName) {
        // The console asks for the machine by the name the host uses now.
        m_vmName = vm.Name;
    }
    SetTitle(TitleOf(vm.VmId, vm.Name));
    const bool running = EsxiVmRows::IsPoweredOn(vm);
    if (running) {
        m_stateText = Text("esxiVm.poweredOn");
    } else if (EsxiVmRows::IsPoweredOff(vm)) {
        m_stateText = Text("esxiVm.poweredOff");
    } else {
        m_stateText = Text("esxiVm.otherState", {vm.PowerState});
    }
    m_stateTone = running ? Theme::Tone::Success : Theme::Tone::Neutral;
    m_cpuText = running ? Controls::DisplayFormat::ByteRateNumber(vm.CpuUsageMhz) + MhzSuffix : Missing();
    m_memoryText =
        vm.MemoryConfiguredMb > 0 ? Controls::DisplayFormat::BytesAdaptive(vm.MemoryConfiguredMb * 1048576) : Missing();
    m_uptimeText = running && vm.UptimeSeconds > 0 ? UptimeOf(vm.UptimeSeconds) : Missing();
    m_actions.FollowState(running);
    Q_EMIT displayChanged();

    m_usage.append(EsxiVmRows::UsageOf(vm, host));
    while (m_usage.size() > MaxUsageSamples) {
        m_usage.removeFirst();
    }
    Q_EMIT usageChanged();
}

QCoro::Task<> EsxiVmViewModel::LoadHardwareAsync()
{
    auto guard = m_hardwareLoads.Next();
    const auto result = co_await m_services.Esxi.GetVmHardwareAsync(m_host, m_vmId, guard.Token());
    // A failure says nothing here: the status poll reports the host.
    if (!guard || result.State != ConnectivityState::Reachable) {
        co_return;
    }
    ShowHardware(result.Data);
}

void EsxiVmViewModel::ShowHardware(const Core::Esxi::EsxiVmHardwareSummary& hardware)
{
    m_guestOsText = hardware.GuestFullName.value_or(Missing());
    if (!hardware.ToolsInstallType) {
        m_toolsText = Missing();
    } else if (!hardware.ToolsVersion) {
        m_toolsText = EsxiVmRows::FriendlyToolsType(*hardware.ToolsInstallType);
    } else {
        m_toolsText = Text("esxiVm.toolsFormat",
                           {EsxiVmRows::FriendlyToolsType(*hardware.ToolsInstallType), *hardware.ToolsVersion});
    }
    m_vcpuText = hardware.NumCpu > 0 ? QString::number(hardware.NumCpu) + VcpuSuffix : Missing();
    m_configuredMemoryText = hardware.MemoryMb > 0
                                 ? Controls::DisplayFormat::BytesAdaptive(int64_t{hardware.MemoryMb} * 1048576)
                                 : Missing();
    m_videoMemoryText = hardware.VideoMemoryKB > 0
                            ? Controls::DisplayFormat::BytesAdaptive(int64_t{hardware.VideoMemoryKB} * 1024)
                            : Missing();
    m_vmPathText = hardware.VmPathName.value_or(QString());
    m_vmPathShown = !m_vmPathText.isEmpty();
    m_notesText = hardware.Notes.value_or(QString());
    m_notesShown = !m_notesText.trimmed().isEmpty();
    Q_EMIT hardwareChanged();

    QList<QVariantMap> disks;
    for (const auto& disk : hardware.Disks) {
        disks.append(EsxiVmRows::DiskRowViewModel::From(disk).ToMap());
    }
    m_disks.Replace(disks);
    QList<QVariantMap> adapters;
    for (const auto& adapter : hardware.NetworkAdapters) {
        adapters.append(EsxiVmRows::NetworkAdapterRowViewModel::From(adapter).ToMap());
    }
    m_networkAdapters.Replace(adapters);
    QList<QVariantMap> drives;
    for (const auto& drive : hardware.CdromDrives) {
        drives.append(EsxiVmRows::CdromRowViewModel::From(drive).ToMap());
    }
    m_cdromDrives.Replace(drives);
}

QCoro::Task<> EsxiVmViewModel::ActAsync(EsxiGuestAction action)
{
    ObjectActionGroup::Request request;
    request.Label = Caption(action);
    if (action == EsxiGuestAction::Stop || action == EsxiGuestAction::Reboot) {
        request.ConfirmTitle = Text("object.confirmTitle", {request.Label, Title()});
        request.ConfirmMessage = Text(action == EsxiGuestAction::Stop ? "hyperv.confirmStop" : "hyperv.confirmReboot");
    }
    request.Run = [this, action](Core::Async::CancellationToken token) {
        return m_services.Esxi.PerformGuestActionAsync(m_host, m_vmId, action, token);
    };
    co_await RunActionAsync(m_actions, std::move(request));
}

void EsxiVmViewModel::SetConsoleBusy(bool busy)
{
    if (busy != m_consoleBusy) {
        m_consoleBusy = busy;
        Q_EMIT consoleBusyChanged();
    }
}

QCoro::Task<> EsxiVmViewModel::OpenConsoleAsync()
{
    auto guard = Alive();
    // One probe and one question at a time: a second click while the first
    // is under way would ask twice for the same certificate.
    if (m_consoleBusy) {
        co_return;
    }
    SetConsoleBusy(true);
    Framework::ResetOnExit clear{guard, [this] { SetConsoleBusy(false); }};

    // A demonstration host does not exist: nothing may be probed or pinned.
    if (m_host.IsDemo) {
        co_await m_services.Dialogs.AlertAsync(Text("hyperv.console"), Text("esxiVm.consoleDemo"), Text("common.ok"),
                                               guard.Token());
        co_return;
    }
    if (m_host.Auth.Method != Core::Endpoints::AuthMethod::Identity || !m_host.Auth.CredentialId) {
        co_await m_services.Dialogs.AlertAsync(Text("hyperv.console"), Text("esxiVm.consoleNeedsIdentity"),
                                               Text("common.ok"), guard.Token());
        co_return;
    }
    const bool trusted = co_await TrustCertificateAsync(guard);
    if (!guard || !trusted) {
        co_return;
    }
    qCInfo(appLog).noquote() << QStringLiteral("ESXi VM page: opening the console of VM %1").arg(m_vmId);
    m_services.Routes.OpenEsxiConsole(m_host, m_vmId, m_vmName);
}

QCoro::Task<bool> EsxiVmViewModel::TrustCertificateAsync(Framework::Guard guard)
{
    // The probe meets the certificate the console's requests will meet: the
    // host's HTTPS port, whatever port the address names for SSH. It runs
    // with a pin too, so a changed certificate is asked about here, where the
    // user can accept it, rather than only refused by the console.
    const QString host = Core::Ssh::SshUrlParser::ParseHostPort(m_host.Url, ConsolePort).Host;
    auto& tickets = m_services.ConsoleTickets;
    Framework::TlsIdentityFlow::Probe probe = [&tickets, host](Core::Async::CancellationToken token) {
        return tickets.ProbeCertificateAsync(host, token);
    };
    Framework::CertificatePin pin(m_services.CertificateTrust, m_host.Id);
    Framework::TlsIdentityFlow flow(m_services.Dialogs);
    const auto outcome = co_await flow.RunAsync(guard, {Text("esxiVm.probeAction"), host}, std::move(probe), pin);
    if (!guard) {
        co_return false;
    }
    if (outcome.Problem) {
        const QString text = Framework::Failures::Sentence(*outcome.Problem);
        co_await m_services.Dialogs.AlertAsync(Text("hyperv.console"), text, Text("common.ok"), guard.Token());
        co_return false;
    }
    co_return true;
}

} // namespace Tollgard::App::Pages
