#include "app/pages/parts/rows/HostRows.h"

#include "app/controls/DisplayFormat.h"
#include "app/localization/AppStrings.h"
#include "core/hyperv/HyperVCommands.h"
#include "core/iis/IisDemoData.h"
#include "core/mssql/MssqlDemoData.h"

#include <QLocale>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace Tollgard::App::Pages::HostRows {

using Controls::DisplayFormat::BytesAdaptive;
using Localization::Text;
using Theme::Tone;

namespace {

// The container card's lines.
const QString MemoryPrefixText = QStringLiteral("RAM ");
const QString RamPlaceholderText = QStringLiteral("RAM \u2014");
const QString NetworkPrefixText = QStringLiteral("Net \u2193 ");
const QString NetworkSeparator = QStringLiteral(" \u2191 ");
const QString NetworkPlaceholderText = QStringLiteral("Net \u2014");
const QString BlockIoPrefixText = QStringLiteral("I/O R ");
const QString BlockIoSeparator = QStringLiteral(" W ");
const QString BlockIoPlaceholderText = QStringLiteral("I/O \u2014");
// The IIS card's pool line: "Pool: name (state)".
const QString AppPoolPrefix = QStringLiteral("Pool: ");
const QString AppPoolSeparator = QStringLiteral(" (");
const QString AppPoolSuffix = QStringLiteral(")");

// The state words the services report for a running machine, a started
// site and an online database; anything else, in any other case, is not.
const QString HyperVRunning = QString::fromLatin1(Core::HyperV::HyperVRunningState);
const QString IisStarted = QString::fromLatin1(Core::Iis::IisDemoData::StartedState);
const QString MssqlOnline = QString::fromLatin1(Core::Mssql::MssqlDemoData::OnlineState);

QString Fixed(double value, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

} // namespace

QString GuestTag(Core::Proxmox::ProxmoxGuestType type, int32_t vmId)
{
    const QString word = type == Core::Proxmox::ProxmoxGuestType::Qemu ? QStringLiteral("VM") : QStringLiteral("CT");
    return word + QLatin1Char(' ') + QString::number(vmId);
}

QString Percent(double value) { return Fixed(value, 0); }

QString ProcessId(int32_t pid)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(pid);
}
QString Load(double value) { return Controls::DisplayFormat::LoadNumber(value); }
QString Latency(double value) { return Fixed(value, 1); }

int64_t ToInt64(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // The largest double below 2^63 is the last one that converts.
    constexpr double Limit = 9223372036854774784.0;
    if (value >= Limit) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value <= -Limit) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

CoreUsageRowViewModel CoreUsageRowViewModel::From(double percent, int position)
{
    const double fraction = std::isnan(percent) ? 0 : std::clamp(percent / 100, 0.0, 1.0);
    return {Text("detail.stats.core", {position}), fraction, Percent(percent) + QLatin1Char('%')};
}

QVariantMap CoreUsageRowViewModel::ToMap() const
{
    return {{QStringLiteral("label"), Label},
            {QStringLiteral("fraction"), Fraction},
            {QStringLiteral("percentText"), PercentText}};
}

ProcessRowViewModel ProcessRowViewModel::From(const Core::Host::ProcessInfo& process)
{
    return {ProcessId(process.Pid), process.Name, process.User, Latency(process.CpuPercent),
            BytesAdaptive(process.MemoryBytes)};
}

QVariantMap ProcessRowViewModel::ToMap() const
{
    return {{QStringLiteral("pid"), Pid},
            {QStringLiteral("name"), Name},
            {QStringLiteral("user"), User},
            {QStringLiteral("cpuText"), CpuText},
            {QStringLiteral("memText"), MemText}};
}

ContainerCardViewModel ContainerCardViewModel::From(const Core::Docker::DockerContainerSummary& summary,
                                                    std::optional<Core::Endpoints::EndpointConfig> source,
                                                    const QString& guestLabel)
{
    ContainerCardViewModel card;
    card.Id = summary.Id;
    card.Name = summary.Name;
    card.StatusText = summary.StatusText;
    card.StatusTone = summary.State == Core::Docker::DockerContainerState::Running ? Tone::Success : Tone::Neutral;
    card.CpuPercent = summary.CpuUsagePercent.value_or(0);
    if (summary.MemoryLimitBytes && *summary.MemoryLimitBytes > 0) {
        card.RamPercent = static_cast<double>(summary.MemoryUsageBytes.value_or(0)) * 100.0 /
                          static_cast<double>(*summary.MemoryLimitBytes);
    }
    card.RamText =
        summary.MemoryUsageBytes ? MemoryPrefixText + BytesAdaptive(*summary.MemoryUsageBytes) : RamPlaceholderText;
    card.NetworkText = summary.NetworkReceivedBytes && summary.NetworkSentBytes
                           ? NetworkPrefixText + BytesAdaptive(*summary.NetworkReceivedBytes) + NetworkSeparator +
                                 BytesAdaptive(*summary.NetworkSentBytes)
                           : NetworkPlaceholderText;
    card.BlockIoText = summary.BlockReadBytes && summary.BlockWrittenBytes
                           ? BlockIoPrefixText + BytesAdaptive(*summary.BlockReadBytes) + BlockIoSeparator +
                                 BytesAdaptive(*summary.BlockWrittenBytes)
                           : BlockIoPlaceholderText;
    card.GuestLabel = guestLabel;
    card.SourceEndpoint = std::move(source);
    return card;
}

QVariantMap ContainerCardViewModel::ToMap() const
{
    return {{QStringLiteral("containerId"), Id},
            {QStringLiteral("name"), Name},
            {QStringLiteral("statusText"), StatusText},
            {QStringLiteral("statusTone"), static_cast<int>(StatusTone)},
            {QStringLiteral("cpuPercent"), CpuPercent},
            {QStringLiteral("ramPercent"), RamPercent},
            {QStringLiteral("ramText"), RamText},
            {QStringLiteral("networkText"), NetworkText},
            {QStringLiteral("blockIoText"), BlockIoText},
            {QStringLiteral("guestLabel"), GuestLabel},
            {QStringLiteral("hasGuestLabel"), HasGuestLabel()}};
}

IisSiteCardViewModel IisSiteCardViewModel::From(const Core::Iis::IisSiteSummary& site)
{
    return {site.Name, site.State, site.State == IisStarted ? Tone::Success : Tone::Neutral,
            site.Bindings.isEmpty() ? MissingValueText : site.Bindings,
            AppPoolPrefix + site.AppPoolName + AppPoolSeparator + site.AppPoolState + AppPoolSuffix};
}

QVariantMap IisSiteCardViewModel::ToMap() const
{
    return {{QStringLiteral("name"), Name},
            {QStringLiteral("stateText"), StateText},
            {QStringLiteral("stateTone"), static_cast<int>(StateTone)},
            {QStringLiteral("bindingsText"), BindingsText},
            {QStringLiteral("appPoolText"), AppPoolText}};
}

MssqlDatabaseRowViewModel MssqlDatabaseRowViewModel::From(const Core::Mssql::MssqlDatabaseSummary& database)
{
    // The state word as the server wrote it (sys.databases' state_desc).
    return {database.Name, database.StateDescription,
            database.StateDescription == MssqlOnline ? Tone::Success : Tone::Neutral,
            BytesAdaptive(ToInt64(database.SizeMegabytes * 1024 * 1024))};
}

QVariantMap MssqlDatabaseRowViewModel::ToMap() const
{
    return {{QStringLiteral("name"), Name},
            {QStringLiteral("stateText"), StateText},
            {QStringLiteral("stateTone"), static_cast<int>(StateTone)},
            {QStringLiteral("sizeText"), SizeText}};
}

HyperVVmRowViewModel HyperVVmRowViewModel::From(const Core::HyperV::HyperVVmSummary& vm)
{
    const bool running = vm.State == HyperVRunning;
    HyperVVmRowViewModel row;
    row.Id = QUuid(vm.Id.value_or(QString()));
    row.Name = vm.Name;
    row.StateText = vm.State;
    row.StateTone = running ? Tone::Success : Tone::Neutral;
    row.CpuText = running ? Percent(vm.CpuUsagePercent) + QLatin1Char('%') : MissingValueText;
    row.MemoryText = vm.MemoryAssignedBytes > 0 ? BytesAdaptive(vm.MemoryAssignedBytes) : MissingValueText;
    row.UptimeText = vm.UptimeSeconds > 0 ? Controls::DisplayFormat::Uptime(std::chrono::seconds(std::min<int64_t>(
                                                vm.UptimeSeconds, std::numeric_limits<int64_t>::max() / 1000)))
                                          : MissingValueText;
    return row;
}

QVariantMap HyperVVmRowViewModel::ToMap() const
{
    return {{QStringLiteral("name"), Name},
            {QStringLiteral("stateText"), StateText},
            {QStringLiteral("stateTone"), static_cast<int>(StateTone)},
            {QStringLiteral("cpuText"), CpuText},
            {QStringLiteral("memoryText"), MemoryText},
            {QStringLiteral("uptimeText"), UptimeText}};
}

} // namespace Tollgard::App::Pages::HostRows
