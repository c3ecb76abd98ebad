#include "app/pages/parts/rows/ProxmoxRows.h"

#include "app/controls/DisplayFormat.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/rows/HostRows.h"
#include "core/esxi/EsxiDemoData.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace Tollgard::App::Pages::ProxmoxRows {

using Controls::DisplayFormat::BytesAdaptive;
using Core::Proxmox::BackupTaskState;
using Core::Proxmox::ProxmoxGuestType;
using HostRows::ListSeparator;
using HostRows::MissingValueText;
using Localization::Text;
using Theme::Tone;

namespace {

// The health words with which the servers report a disk that passed its
// check (Proxmox VE: "PASSED", or "OK" for SAS and NVMe disks; the Backup
// Server: "passed"), compared lower-cased.
const QString PassedHealthWord = QStringLiteral("passed");
const QString OkHealthWord = QStringLiteral("ok");
const QString UnknownHealthWord = QStringLiteral("unknown");

// When a task started, in the device's time.
const QString TaskTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// The task log's guests: a backup log names each guest it backs up on the
// lines that start and end its part ("Starting Backup of VM 101 (qemu)").
const QRegularExpression TaskLogGuestIdPattern(QStringLiteral("Backup of VM (\\d+)"));
// Before the id of a guest the node's list does not know.
const QString MissingGuestPrefix = QStringLiteral("Guest #");
// After a log cut short.
const QString TruncationMark = QStringLiteral("\u2026");
// Between the guests the alert names.
const QString GuestListSeparator = QStringLiteral(", ");

// The glyphs (Icons) of a virtual machine and of a container.
const QString VmIcon = QStringLiteral("computer");
const QString ContainerIcon = QStringLiteral("server");

// The ESXi power states: running, and the one other state with its own text.
const QString EsxiRunningState = QString::fromLatin1(Core::Esxi::EsxiDemoData::PoweredOnState);
const QString EsxiSuspendedState = QStringLiteral("suspended");
// After a virtual machine's CPU clock.
const QString MegahertzSuffix = QStringLiteral(" MHz");
// Between the names of a switch's uplinks and port groups.
const QString NameListSeparator = QStringLiteral(", ");

// The task type codes of both servers with the key of their label. Two
// codes, the backup of either server, share one label.
struct TaskType {
    const char* Code;
    const char* Key;
};
const TaskType TaskTypes[] = {
    {"qmstart", "task.type.qmstart"},
    {"qmstop", "task.type.qmstop"},
    {"qmshutdown", "task.type.qmshutdown"},
    {"qmreboot", "task.type.qmreboot"},
    {"qmsuspend", "task.type.qmsuspend"},
    {"qmresume", "task.type.qmresume"},
    {"qmcreate", "task.type.qmcreate"},
    {"qmdestroy", "task.type.qmdestroy"},
    {"qmclone", "task.type.qmclone"},
    {"qmigrate", "task.type.qmigrate"},
    {"qmrestore", "task.type.qmrestore"},
    {"qmsnapshot", "task.type.qmsnapshot"},
    {"vzstart", "task.type.vzstart"},
    {"vzstop", "task.type.vzstop"},
    {"vzshutdown", "task.type.vzshutdown"},
    {"vzreboot", "task.type.vzreboot"},
    {"vzcreate", "task.type.vzcreate"},
    {"vzdestroy", "task.type.vzdestroy"},
    {"vzmigrate", "task.type.vzmigrate"},
    {"vzdump", "task.type.backup"},
    {"vncproxy", "task.type.vncproxy"},
    {"termproxy", "task.type.termproxy"},
    {"aptupdate", "task.type.aptupdate"},
    {"startall", "task.type.startall"},
    {"stopall", "task.type.stopall"},
    {"backup", "task.type.backup"},
    {"garbage_collection", "task.type.garbageCollection"},
    {"prune", "task.type.prune"},
    {"syncjob", "task.type.syncjob"},
    {"verificationjob", "task.type.verificationjob"},
};

// Codes are looked up in lower case: the servers write them so.
const QHash<QString, QString>& TaskTypeKeys()
{
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> table;
        for (const auto& type : TaskTypes) {
            table.insert(QString::fromLatin1(type.Code), QString::fromLatin1(type.Key));
        }
        return table;
    }();
    return keys;
}

QString WholeNumber(double value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(std::isfinite(value) ? std::round(value) : 0.0, 'f', 0);
}

QString NamesOrPlaceholder(const QList<QString>& names)
{
    return names.isEmpty() ? MissingValueText : QStringList(names).join(NameListSeparator);
}

} // namespace

GuestsById IndexGuests(const QList<Core::Proxmox::ProxmoxGuestDetail>& guests)
{
    GuestsById byId;
    for (const auto& guest : guests) {
        if (!byId.contains(guest.VmId)) {
            byId.insert(guest.VmId, guest);
        }
    }
    return byId;
}

QString GuestLabel(const Core::Proxmox::ProxmoxGuestDetail& guest)
{
    return HostRows::GuestTag(guest.Type, guest.VmId) + ListSeparator + guest.Name;
}

// ---- storage ----

StorageRowViewModel StorageRowViewModel::From(const QString& name, int64_t usedBytes, int64_t totalBytes)
{
    StorageRowViewModel row;
    row.Name = name;
    if (totalBytes > 0) {
        row.Fraction = std::clamp(static_cast<double>(usedBytes) / static_cast<double>(totalBytes), 0.0, 1.0);
    }
    row.UsageText = BytesAdaptive(usedBytes) + UsedTotalSeparator + BytesAdaptive(totalBytes);
    return row;
}

StorageRowViewModel StorageRowViewModel::From(const Core::Proxmox::ProxmoxStorageSummary& storage)
{
    return From(storage.Name, storage.UsedBytes, storage.TotalBytes);
}

StorageRowViewModel StorageRowViewModel::From(const Core::Esxi::EsxiDatastoreSummary& datastore)
{
    return From(datastore.Name, datastore.UsedBytes, datastore.TotalBytes);
}

QVariantMap StorageRowViewModel::ToMap() const
{
    return {{QStringLiteral("name"), Name},
            {QStringLiteral("fraction"), Fraction},
            {QStringLiteral("usageText"), UsageText}};
}

// ---- guests ----

GuestRowViewModel GuestRowViewModel::From(const Core::Proxmox::ProxmoxGuestDetail& guest)
{
    GuestRowViewModel row;
    row.VmId = guest.VmId;
    row.Type = guest.Type;
    row.Icon = guest.Type == ProxmoxGuestType::Qemu ? VmIcon : ContainerIcon;
    row.Name = guest.Name;
    row.IdText = HostRows::GuestTag(guest.Type, guest.VmId);
    row.StatusText = Text(guest.IsRunning ? "detail.guest.running" : "detail.guest.stopped");
    row.StatusTone = guest.IsRunning ? Tone::Success : Tone::Neutral;
    return row;
}

QVariantMap GuestRowViewModel::ToMap() const
{
    return {{QStringLiteral("vmId"), VmId},
            {QStringLiteral("glyph"), Icon},
            {QStringLiteral("name"), Name},
            {QStringLiteral("idText"), IdText},
            {QStringLiteral("statusText"), StatusText},
            {QStringLiteral("statusTone"), static_cast<int>(StatusTone)}};
}

// ---- disks ----

DiskHealthView DiskHealth(const QString& health)
{
    // The word as the server sent it; only its tone is the page's.
    const QString word = health.trimmed().toLower();
    if (word == PassedHealthWord || word == OkHealthWord) {
        return {health, Tone::Success};
    }
    if (word == UnknownHealthWord) {
        return {health, Tone::Neutral};
    }
    return {health, Tone::Danger}; // the disk's health, not a failure
}

DiskRowViewModel DiskRowViewModel::From(const Core::Proxmox::ProxmoxDiskSummary& disk)
{
    DiskRowViewModel row;
    row.DevicePath = disk.DevicePath;
    row.ModelText = disk.Model ? *disk.Model : Text("detail.disks.noModel");
    row.SizeText = BytesAdaptive(disk.SizeBytes);
    if (!disk.Health) {
        // No health word is no data: neither good nor bad.
        row.HealthText = MissingValueText;
        row.HealthTone = Tone::Neutral;
    } else {
        const auto health = DiskHealth(*disk.Health);
        row.HealthText = health.Text;
        row.HealthTone = health.Tone;
    }
    return row;
}

QVariantMap DiskRowViewModel::ToMap() const
{
    return {{QStringLiteral("devicePath"), DevicePath},
            {QStringLiteral("modelText"), ModelText},
            {QStringLiteral("sizeText"), SizeText},
            {QStringLiteral("healthText"), HealthText},
            {QStringLiteral("healthTone"), static_cast<int>(HealthTone)}};
}

// ---- tasks ----

std::optional<int32_t> ParseTaskTarget(const QString& target)
{
    QStringView digits = QStringView(target).trimmed();
    bool negative = false;
    if (!digits.isEmpty() && (digits.front() == QLatin1Char('+') || digits.front() == QLatin1Char('-'))) {
        negative = digits.front() == QLatin1Char('-');
        digits = digits.mid(1);
    }
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(),
                                         [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); })) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const QChar c : digits) {
        value = value * 10 + (c.unicode() - '0');
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

QString TaskTypeLabel(const std::optional<QString>& code)
{
    if (!code) {
        return MissingValueText;
    }
    const auto key = TaskTypeKeys().constFind(code->toLower());
    if (key == TaskTypeKeys().constEnd()) {
        return *code;
    }
    return Localization::AppStrings::Get(*key);
}

TaskRowViewModel TaskRowViewModel::From(const Core::Proxmox::BackupTaskSummary& task,
                                        const std::optional<GuestsById>& guests)
{
    TaskRowViewModel row;
    row.Upid = task.Id;
    row.TypeText = TaskTypeLabel(task.Type);
    switch (task.State) {
    case BackupTaskState::Ok:
        row.StatusText = QStringLiteral("Ok");
        row.StatusTone = Tone::Success;
        break;
    case BackupTaskState::Failed:
        row.StatusText = QStringLiteral("Failed");
        row.StatusTone = Tone::Danger; // the task's own outcome, not a failure of this page
        break;
    case BackupTaskState::Running:
        row.StatusText = QStringLiteral("Running");
        row.StatusTone = Tone::Accent;
        break;
    default:
        // A state this version does not know: its number, still in progress.
        row.StatusText = QString::number(static_cast<int32_t>(task.State));
        row.StatusTone = Tone::Accent;
        break;
    }
    QStringList parts;
    if (task.Target && !task.Target->isEmpty()) {
        const auto id = ParseTaskTarget(*task.Target);
        if (id && guests && guests->contains(*id)) {
            parts.append(GuestLabel(guests->value(*id)));
        } else {
            parts.append(*task.Target);
        }
    }
    parts.append(QLocale().toString(task.StartedAt.toLocalTime(), TaskTimeFormat));
    if (task.User && !task.User->isEmpty()) {
        parts.append(*task.User);
    }
    row.MetaText = parts.join(ListSeparator);
    return row;
}

QVariantMap TaskRowViewModel::ToMap() const
{
    return {{QStringLiteral("upid"), Upid},
            {QStringLiteral("typeText"), TypeText},
            {QStringLiteral("statusText"), StatusText},
            {QStringLiteral("statusTone"), static_cast<int>(StatusTone)},
            {QStringLiteral("metaText"), MetaText}};
}

QString TaskLogMessage(const QString& log, const std::optional<GuestsById>& guests)
{
    QList<int32_t> ids;
    auto matches = TaskLogGuestIdPattern.globalMatch(log);
    while (matches.hasNext()) {
        const auto match = matches.next();
        bool ok = false;
        const int32_t id = match.capturedView(1).toInt(&ok);
        // An id too long for a guest id names no guest.
        if (ok && !ids.contains(id)) {
            ids.append(id);
        }
    }
    if (!ids.isEmpty()) {
        QStringList labels;
        for (const int32_t id : ids) {
            labels.append(guests && guests->contains(id) ? GuestLabel(guests->value(id))
                                                         : MissingGuestPrefix + QString::number(id));
        }
        return labels.join(GuestListSeparator);
    }
    QString message = log;
    if (message.size() > TaskLogPreviewLimit) {
        qsizetype cut = TaskLogPreviewLimit;
        // Never half a character: a pair cut after its first half loses it.
        if (message.at(cut - 1).isHighSurrogate() && message.at(cut).isLowSurrogate()) {
            --cut;
        }
        message = message.left(cut) + TruncationMark;
    }
    if (message.trimmed().isEmpty()) {
        return Text("detail.tasks.emptyLog");
    }
    return message;
}

// ---- ESXi ----

EsxiGuestRowViewModel EsxiGuestRowViewModel::From(const Core::Esxi::EsxiGuestSummary& guest)
{
    const bool running = guest.PowerState == EsxiRunningState;
    EsxiGuestRowViewModel row;
    row.VmId = guest.VmId;
    row.Name = guest.Name;
    if (running) {
        row.StateText = Text("detail.guest.running");
    } else if (guest.PowerState == EsxiSuspendedState) {
        row.StateText = Text("detail.guest.suspended");
    } else {
        row.StateText = Text("detail.guest.stopped");
    }
    row.StateTone = running ? Tone::Success : Tone::Neutral;
    row.CpuText = running ? WholeNumber(guest.CpuUsageMhz) + MegahertzSuffix : MissingValueText;
    row.MemoryText = guest.MemoryConfiguredMb > 0
                         ? BytesAdaptive(HostRows::ToInt64(static_cast<double>(guest.MemoryConfiguredMb) * 1048576.0))
                         : MissingValueText;
    row.UptimeText = running && guest.UptimeSeconds > 0
                         ? Controls::DisplayFormat::Uptime(std::chrono::seconds(
                               std::min<int64_t>(guest.UptimeSeconds, std::numeric_limits<int64_t>::max() / 1000)))
                         : MissingValueText;
    return row;
}

QVariantMap EsxiGuestRowViewModel::ToMap() const
{
    return {{QStringLiteral("vmId"), VmId},
            {QStringLiteral("name"), Name},
            {QStringLiteral("stateText"), StateText},
            {QStringLiteral("stateTone"), static_cast<int>(StateTone)},
            {QStringLiteral("cpuText"), CpuText},
            {QStringLiteral("memoryText"), MemoryText},
            {QStringLiteral("uptimeText"), UptimeText}};
}

EsxiVSwitchRowViewModel EsxiVSwitchRowViewModel::From(const Core::Esxi::EsxiVSwitchSummary& vSwitch)
{
    return {vSwitch.Name,
            Text("detail.esxi.vswitchDetail", {QString::number(vSwitch.Mtu), NamesOrPlaceholder(vSwitch.Uplinks)}),
            Text("detail.esxi.portGroups", {NamesOrPlaceholder(vSwitch.PortGroups)})};
}

QVariantMap EsxiVSwitchRowViewModel::ToMap() const
{
    return {{QStringLiteral("name"), Name},
            {QStringLiteral("detailText"), DetailText},
            {QStringLiteral("portGroupsText"), PortGroupsText}};
}

EsxiNicRowViewModel EsxiNicRowViewModel::From(const Core::Esxi::EsxiNicSummary& nic)
{
    EsxiNicRowViewModel row;
    row.Name = nic.Name;
    row.StateText = Text(nic.LinkUp ? "detail.esxi.linkUp" : "detail.esxi.linkDown");
    row.StateTone = nic.LinkUp ? Tone::Success : Tone::Neutral;
    // Only what the host gave: a link that is down has no speed or duplex.
    QStringList parts{nic.Driver};
    if (nic.SpeedMbit > 0) {
        parts.append(Text("detail.esxi.nicSpeed", {QString::number(nic.SpeedMbit)}));
    }
    if (nic.Duplex && !nic.Duplex->isEmpty()) {
        parts.append(*nic.Duplex);
    }
    parts.removeAll(QString());
    row.DetailText = parts.join(HostRows::ListSeparator);
    row.MacAddress = nic.MacAddress;
    return row;
}

QVariantMap EsxiNicRowViewModel::ToMap() const
{
    return {{QStringLiteral("name"), Name},
            {QStringLiteral("stateText"), StateText},
            {QStringLiteral("stateTone"), static_cast<int>(StateTone)},
            {QStringLiteral("detailText"), DetailText},
            {QStringLiteral("macAddress"), MacAddress}};
}

EsxiVmkernelAdapterRowViewModel EsxiVmkernelAdapterRowViewModel::From(
    const Core::Esxi::EsxiVmkernelAdapterSummary& adapter)
{
    return {adapter.Name, adapter.IpAddress.value_or(MissingValueText),
            Text("detail.esxi.vmkernelDetail",
                 {adapter.VSwitchName.value_or(MissingValueText), adapter.PortGroupName.value_or(MissingValueText)})};
}

QVariantMap EsxiVmkernelAdapterRowViewModel::ToMap() const
{
    return {
        {QStringLiteral("name"), Name}, {QStringLiteral("ipText"), IpText}, {QStringLiteral("detailText"), DetailText}};
}

} // namespace Tollgard::App::Pages::ProxmoxRows
