#pragma once

#include "app/theme/Tone.h"
#include "core/docker/DockerContainerSummary.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/host/ProcessInfo.h"
#include "core/hyperv/HyperVVmSummary.h"
#include "core/iis/IisSiteSummary.h"
#include "core/mssql/MssqlDatabaseSummary.h"
#include "core/proxmox/ProxmoxGuests.h"

#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <cstdint>
#include <initializer_list>
#include <optional>

// The rows of a host's lists (processes, containers, IIS sites, databases,
// Hyper-V machines, processor cores), built once from one record each and
// replaced whole by the next poll. The detail page shows them, and so do the
// pages of a Hyper-V machine's guest and of a Proxmox guest. ToMap gives the
// row to a RowListModel under camelCase role names, the one place a row
// names them (RowRoles).
namespace Tollgard::App::Pages::HostRows {

// The placeholder of a figure a host did not give.
inline const QString MissingValueText = QStringLiteral("\u2014");

// Joins the parts of a line (a guest's tag and its name).
inline const QString ListSeparator = QStringLiteral(" \u00b7 ");
// A Proxmox guest as its lists name it: "VM 101", "CT 200".
QString GuestTag(Core::Proxmox::ProxmoxGuestType type, int32_t vmId);

// Number formats, each used wherever its kind of figure appears: whole
// percentages (gauges, core and VM percentages), load averages, and the
// one-decimal format of latencies and the process list's CPU column.
QString Percent(double value);
QString Load(double value);
QString Latency(double value);

// A process id as lists and messages show it: digits of the applied
// language without group separators, as the user types it into the kill
// panel ("2244", never "2,244").
QString ProcessId(int32_t pid);

// A figure turned into a whole number: NaN is 0 and the range is clamped.
int64_t ToInt64(double value);

struct CoreUsageRowViewModel {
    QString Label;
    // 0 to 1, the bar's fill.
    double Fraction = 0;
    QString PercentText;

    static CoreUsageRowViewModel From(double percent, int position);
    QVariantMap ToMap() const;
};

struct ProcessRowViewModel {
    QString Pid;
    QString Name;
    QString User;
    QString CpuText;
    QString MemText;

    static ProcessRowViewModel From(const Core::Host::ProcessInfo& process);
    QVariantMap ToMap() const;
};

struct ContainerCardViewModel {
    QString Id;
    QString Name;
    QString StatusText;
    Theme::Tone StatusTone = Theme::Tone::Neutral;
    double CpuPercent = 0;
    double RamPercent = 0;
    QString RamText;
    QString NetworkText;
    QString BlockIoText;
    // The guest the container runs in; empty for the page's own host.
    QString GuestLabel;
    // The SSH endpoint it was listed from; none for the page's own host.
    std::optional<Core::Endpoints::EndpointConfig> SourceEndpoint;

    bool HasGuestLabel() const { return !GuestLabel.isEmpty(); }
    static ContainerCardViewModel From(const Core::Docker::DockerContainerSummary& summary,
                                       std::optional<Core::Endpoints::EndpointConfig> source = std::nullopt,
                                       const QString& guestLabel = {});
    QVariantMap ToMap() const;
};

struct IisSiteCardViewModel {
    QString Name;
    QString StateText;
    Theme::Tone StateTone = Theme::Tone::Neutral;
    QString BindingsText;
    QString AppPoolText;

    static IisSiteCardViewModel From(const Core::Iis::IisSiteSummary& site);
    QVariantMap ToMap() const;
};

struct MssqlDatabaseRowViewModel {
    QString Name;
    QString StateText;
    Theme::Tone StateTone = Theme::Tone::Neutral;
    QString SizeText;

    static MssqlDatabaseRowViewModel From(const Core::Mssql::MssqlDatabaseSummary& database);
    QVariantMap ToMap() const;
};

struct HyperVVmRowViewModel {
    // What the machine's page follows it by; null when the host gave none.
    QUuid Id;
    QString Name;
    QString StateText;
    Theme::Tone StateTone = Theme::Tone::Neutral;
    QString CpuText;
    QString MemoryText;
    QString UptimeText;

    static HyperVVmRowViewModel From(const Core::HyperV::HyperVVmSummary& vm);
    QVariantMap ToMap() const;
};

// Rows to maps, in order.
template<typename Row>
QList<QVariantMap> ToMaps(const QList<Row>& rows)
{
    QList<QVariantMap> maps;
    maps.reserve(rows.size());
    for (const auto& row : rows) {
        maps.append(row.ToMap());
    }
    return maps;
}

} // namespace Tollgard::App::Pages::HostRows
