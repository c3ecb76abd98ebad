#include "core/esxi/EsxiSshService.h"

#include "core/async/Delay.h"
#include "core/common/Errors.h"
#include "core/common/InvariantNumbers.h"
#include "core/esxi/EsxiDemoData.h"
#include "core/esxi/EsxiOutputParser.h"
#include "core/host/HostPowerCommand.h"
#include "core/monitoring/DemoAnswer.h"

namespace Tollgard::Core::Esxi {

using Ssh::SshClient;
using Ssh::SshEndpointOperations;

namespace {

constexpr QLatin1StringView HostSummaryCommand{"vim-cmd hostsvc/hostsummary"};
constexpr QLatin1StringView UptimeCommand{"esxcli system stats uptime get"};
constexpr QLatin1StringView DatastoresCommand{"esxcli --formatter=csv storage filesystem list"};
constexpr QLatin1StringView NicsCommand{"esxcli network nic list"};
constexpr QLatin1StringView VSwitchesCommand{"esxcli network vswitch standard list"};
constexpr QLatin1StringView PortGroupsCommand{"esxcli network vswitch standard portgroup list"};
constexpr QLatin1StringView VmkernelCommand{"esxcli network ip interface list"};
constexpr QLatin1StringView VmkernelAddressCommand{"esxcli network ip interface ipv4 get"};
constexpr QLatin1StringView VmConfigPrefix{"vim-cmd vmsvc/get.config "};
constexpr QLatin1StringView VmDevicesPrefix{"vim-cmd vmsvc/device.getdevices "};
constexpr QLatin1StringView VmPowerPrefix{"vim-cmd vmsvc/"};
constexpr QLatin1StringView VmListCommand{"vim-cmd vmsvc/getallvms"};
constexpr QLatin1StringView VmStatePrefix{"vim-cmd vmsvc/power.getstate "};
constexpr QLatin1StringView VmShutdownPrefix{"vim-cmd vmsvc/power.shutdown "};
// Plain reboot and poweroff: esxcli's shutdown commands demand maintenance
// mode, which a host with registered machines need not be in.
constexpr QLatin1StringView HostRebootCommand{"reboot"};
constexpr QLatin1StringView HostPowerOffCommand{"poweroff"};

// What power.getstate prints after "Retrieved runtime info".
constexpr QLatin1StringView PoweredOnWord{"powered on"};
constexpr QLatin1StringView PoweredOffWord{"powered off"};
constexpr QLatin1StringView SuspendedWord{"suspended"};

// Every registered machine's summary behind its marker. The listing's own
// failure fails the poll; a machine whose summary cannot be read (being
// unregistered meanwhile) leaves an empty section, which the reader skips.
QString GuestListingCommand()
{
    return QStringLiteral("ids=$(") + VmListCommand +
           QStringLiteral(") || exit; for id in $(printf '%s\\n' \"$ids\" | awk '$1 ~ /^[0-9]+$/ && /\\.vmx/ "
                          "{print $1}'); do echo \"") +
           EsxiOutputParser::GuestMarker(QStringLiteral("$id")) +
           QStringLiteral("\"; vim-cmd vmsvc/get.summary \"$id\"; done; exit 0");
}

// The ids of the registered machines: getallvms prints a header, then one row
// per machine that starts with its id and holds its .vmx path; an
// annotation's continuation lines hold neither.
QList<std::int32_t> RegisteredIds(const QString& listing)
{
    QList<std::int32_t> ids;
    for (const QString& line : listing.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        const QString first = trimmed.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        const std::optional<std::int32_t> id = InvariantNumbers::ParseInt32(first);
        if (id && trimmed.contains(QLatin1String(".vmx"))) {
            ids.append(*id);
        }
    }
    return ids;
}

struct PowerState {
    bool Readable = false;
    bool On = false;
};

QCoro::Task<PowerState> QueryStateAsync(SshClient& client, std::int32_t vmId, Async::CancellationToken token)
{
    const Ssh::SshCommandResult result =
        co_await SshEndpointOperations::ExecuteAsync(client, VmStatePrefix + QString::number(vmId), token);
    const QString output = QString::fromUtf8(result.StandardOutput);
    const bool on = output.contains(PoweredOnWord, Qt::CaseInsensitive);
    const bool known = on || output.contains(PoweredOffWord, Qt::CaseInsensitive) ||
                       output.contains(SuspendedWord, Qt::CaseInsensitive);
    co_return PowerState{result.ExitStatus == 0 && known, on};
}

// One look at each machine: those powered on, or whose state could not be
// read (which must not count as off). Fails when not one state was readable.
QCoro::Task<QList<std::int32_t>> StillOnAsync(SshClient& client, QList<std::int32_t> ids, bool requestShutdown,
                                              Async::CancellationToken token)
{
    QList<std::int32_t> on;
    bool anyReadable = false;
    for (const std::int32_t id : ids) {
        const PowerState state = co_await QueryStateAsync(client, id, token);
        anyReadable = anyReadable || state.Readable;
        if (state.On || !state.Readable) {
            on.append(id);
            if (requestShutdown) {
                const QString ignored = co_await SshEndpointOperations::RunCommandAsync(
                    client, VmShutdownPrefix + QString::number(id), token);
            }
        }
    }
    if (!ids.isEmpty() && !anyReadable) {
        throw InvalidOperationError(FailureKind::ProtocolError, EsxiSshService::UnreadableStatesMessage(),
                                    UserText::Reason("esxi.reply.powerStatesUnreadable"));
    }
    co_return on;
}

QCoro::Task<> ShutdownRunningGuestsAsync(SshClient& client, EsxiSshService::Clock clock, Async::CancellationToken token)
{
    const QString listing = co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, VmListCommand, token);
    QList<std::int32_t> on = co_await StillOnAsync(client, RegisteredIds(listing), true, token);
    if (on.isEmpty()) {
        co_return;
    }
    // Machines still running at the deadline are left as they are: the host
    // command goes anyway, as the user asked.
    const QDateTime deadline = clock.Now().addSecs(EsxiSshService::GuestShutdownTimeout.count());
    while (clock.Now() < deadline && !on.isEmpty()) {
        co_await clock.Delay(EsxiSshService::GuestShutdownPollInterval, token);
        on = co_await StillOnAsync(client, on, false, token);
    }
}

QString GuestVerb(EsxiGuestAction action)
{
    switch (action) {
    case EsxiGuestAction::Start:
        return QStringLiteral("power.on");
    case EsxiGuestAction::Shutdown:
        return QStringLiteral("power.shutdown");
    case EsxiGuestAction::Stop:
        return QStringLiteral("power.off");
    case EsxiGuestAction::Reboot:
        return QStringLiteral("power.reboot");
    }
    throw ArgumentOutOfRangeError(
        FailureKind::InvalidInput,
        QStringLiteral("action: %1 is not a virtual machine action.").arg(static_cast<std::int32_t>(action)));
}

QCoro::Task<EsxiHostStats> ReadHostStats(SshClient& client, Async::CancellationToken token)
{
    const QString summary =
        co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, HostSummaryCommand, token);
    const QString uptime = co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, UptimeCommand, token);
    co_return EsxiOutputParser::ParseHostStats(summary, uptime);
}

QCoro::Task<EsxiNetworkingSummary> ReadNetworking(SshClient& client, Async::CancellationToken token)
{
    const QString nics = co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, NicsCommand, token);
    const QString switches =
        co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, VSwitchesCommand, token);
    const QString groups =
        co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, PortGroupsCommand, token);
    const QString vmkernel =
        co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, VmkernelCommand, token);
    const QString addresses =
        co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, VmkernelAddressCommand, token);
    co_return EsxiNetworkingSummary{EsxiOutputParser::ParseNics(nics), EsxiOutputParser::ParseVSwitches(switches),
                                    EsxiOutputParser::ParsePortGroups(groups),
                                    EsxiOutputParser::ParseVmkernelAdapters(vmkernel, addresses)};
}

QCoro::Task<QList<EsxiDatastoreSummary>> ReadDatastores(SshClient& client, Async::CancellationToken token)
{
    const QString csv = co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, DatastoresCommand, token);
    co_return EsxiOutputParser::ParseDatastores(csv);
}

QCoro::Task<QList<EsxiGuestSummary>> ReadGuests(SshClient& client, Async::CancellationToken token)
{
    // One summary after another, a few hundred milliseconds each on a real
    // host: with many machines that takes a long read's time.
    QString command = GuestListingCommand();
    const QString listing = co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, std::move(command),
                                                                                          Ssh::ReadLength::Long, token);
    co_return EsxiOutputParser::ParseGuests(listing);
}

QCoro::Task<EsxiVmHardwareSummary> ReadVmHardware(SshClient& client, QString id, Async::CancellationToken token)
{
    const QString config =
        co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, VmConfigPrefix + id, token);
    const QString devices =
        co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, VmDevicesPrefix + id, token);
    co_return EsxiOutputParser::ParseVmHardware(config, devices);
}

// The host command only once the guests are down (or given up on), and never
// after a phase that failed.
QCoro::Task<QString> HostPowerFlowAsync(SshClient& client, EsxiSshService::Clock clock, QString command,
                                        Host::HostPowerAction action, Async::CancellationToken token)
{
    co_await ShutdownRunningGuestsAsync(client, std::move(clock), token);
    const QString output = co_await Host::RunPowerCommandAsync(client, std::move(command), action, false, token);
    co_return output;
}

} // namespace

EsxiSshService::EsxiSshService(Ssh::ISshConnector& connector, Clock clock)
    : Ssh::SshServiceBase(connector), m_clock(std::move(clock))
{
    if (!m_clock.Now) {
        m_clock.Now = &QDateTime::currentDateTimeUtc;
    }
    if (!m_clock.Delay) {
        m_clock.Delay = [](std::chrono::milliseconds delay, Async::CancellationToken token) {
            return Async::Delay(delay, std::move(token));
        };
    }
}

QString EsxiSshService::UnreadableStatesMessage()
{
    return QStringLiteral("The power states of the host's virtual machines could not be read, so the host was "
                          "left running rather than powered off under them.");
}

Monitoring::PollTask<EsxiHostStats> EsxiSshService::GetHostStatsAsync(Endpoints::EndpointConfig endpoint,
                                                                      Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        co_return Monitoring::DemoAnswer(std::move(endpoint), EsxiDemoData::HostStats());
    }
    SshEndpointOperations::Work<EsxiHostStats> work = ReadHostStats;
    co_return co_await RunAsync<EsxiHostStats>(std::move(endpoint), std::move(work), std::move(token));
}

Monitoring::PollTask<QList<EsxiDatastoreSummary>> EsxiSshService::GetDatastoresAsync(Endpoints::EndpointConfig endpoint,
                                                                                     Async::CancellationToken token)
{
    using Stores = QList<EsxiDatastoreSummary>;
    if (endpoint.IsDemo) {
        co_return Monitoring::DemoAnswer(std::move(endpoint), EsxiDemoData::Datastores());
    }
    SshEndpointOperations::Work<Stores> work = ReadDatastores;
    co_return co_await RunAsync<Stores>(std::move(endpoint), std::move(work), std::move(token));
}

Monitoring::PollTask<QList<EsxiGuestSummary>> EsxiSshService::GetGuestsAsync(Endpoints::EndpointConfig endpoint,
                                                                             Async::CancellationToken token)
{
    using Guests = QList<EsxiGuestSummary>;
    if (endpoint.IsDemo) {
        co_return Monitoring::DemoAnswer(std::move(endpoint), EsxiDemoData::Guests());
    }
    SshEndpointOperations::Work<Guests> work = ReadGuests;
    co_return co_await RunAsync<Guests>(std::move(endpoint), std::move(work), std::move(token));
}

Monitoring::PollTask<EsxiNetworkingSummary> EsxiSshService::GetNetworkingAsync(Endpoints::EndpointConfig endpoint,
                                                                               Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        co_return Monitoring::DemoAnswer(std::move(endpoint), EsxiDemoData::Networking());
    }
    SshEndpointOperations::Work<EsxiNetworkingSummary> work = ReadNetworking;
    co_return co_await RunAsync<EsxiNetworkingSummary>(std::move(endpoint), std::move(work), std::move(token));
}

Monitoring::PollTask<EsxiVmHardwareSummary> EsxiSshService::GetVmHardwareAsync(Endpoints::EndpointConfig endpoint,
                                                                               std::int32_t vmId,
                                                                               Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        co_return Monitoring::DemoAnswer(std::move(endpoint), EsxiDemoData::VmHardware(vmId));
    }
    const QString id = QString::number(vmId);
    SshEndpointOperations::Work<EsxiVmHardwareSummary> work = [id](SshClient& client, Async::CancellationToken token) {
        return ReadVmHardware(client, id, std::move(token));
    };
    co_return co_await RunAsync<EsxiVmHardwareSummary>(std::move(endpoint), std::move(work), std::move(token));
}

Monitoring::PollTask<QString> EsxiSshService::PerformGuestActionAsync(Endpoints::EndpointConfig endpoint,
                                                                      std::int32_t vmId, EsxiGuestAction action,
                                                                      Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        co_return Monitoring::DemoAnswer(std::move(endpoint), QString());
    }
    const QString command = VmPowerPrefix + GuestVerb(action) + QLatin1Char(' ') + QString::number(vmId);
    co_return co_await RunActionRequiringSuccessAsync(std::move(endpoint), command, std::move(token));
}

Monitoring::PollTask<QString> EsxiSshService::PerformHostActionAsync(Endpoints::EndpointConfig endpoint,
                                                                     Host::HostPowerAction action,
                                                                     Async::CancellationToken token)
{
    if (endpoint.IsDemo) {
        co_return Monitoring::DemoAnswer(std::move(endpoint), QString());
    }
    const QString command =
        action == Host::HostPowerAction::Restart ? QString(HostRebootCommand) : QString(HostPowerOffCommand);
    SshEndpointOperations::Work<QString> work = [clock = m_clock, command, action](SshClient& client,
                                                                                   Async::CancellationToken token) {
        return HostPowerFlowAsync(client, clock, command, action, std::move(token));
    };
    // Guests shut down and then the host not restarted would be the worst of
    // both: once sent, the whole flow runs.
    co_return co_await RunActionAsync<QString>(std::move(endpoint), std::move(work), std::move(token));
}

} // namespace Tollgard::Core::Esxi
