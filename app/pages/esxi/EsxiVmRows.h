#pragma once

#include "app/controls/HistoryCharts.h"
#include "app/theme/Tone.h"
#include "core/esxi/EsxiRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// What the ESXi virtual machine page shows of one machine: its power state,
// its usage as a chart sample, and the rows of its device lists, each row
// built once from one record and replaced whole by the next load.
namespace Tollgard::App::Pages::EsxiVmRows {

// The power states exactly as the host spells them; any other word (a
// suspended machine) is neither.
bool IsPoweredOn(const Core::Esxi::EsxiGuestSummary& vm);
bool IsPoweredOff(const Core::Esxi::EsxiGuestSummary& vm);

// One sample of the usage chart, both in percent from 0 to 100. CPU: the
// machine's MHz against its share of the host (the per-core clock times its
// virtual CPUs), 0 while it is not running or either count is unknown (no
// host figures: host is empty). Memory: used against configured, 0 while it
// is not running or none is configured.
Controls::UsageSample UsageOf(const Core::Esxi::EsxiGuestSummary& vm,
                              const std::optional<Core::Esxi::EsxiHostStats>& host);

// The display name of a guest-tools install type as the host reports it;
// an unknown code (in any other letter case too) is shown as it came.
QString FriendlyToolsType(const QString& code);

struct DiskRowViewModel {
    QString Label;
    QString SizeText;

    static DiskRowViewModel From(const Core::Esxi::EsxiVmDiskSummary& disk);
    QVariantMap ToMap() const;
};

struct NetworkAdapterRowViewModel {
    QString Label;
    QString PortGroup;
    QString StateText;
    Theme::Tone StateTone = Theme::Tone::Neutral;

    static NetworkAdapterRowViewModel From(const Core::Esxi::EsxiVmNetworkAdapterSummary& adapter);
    QVariantMap ToMap() const;
};

struct CdromRowViewModel {
    QString Label;
    QString MediaText;
    QString StateText;
    Theme::Tone StateTone = Theme::Tone::Neutral;

    static CdromRowViewModel From(const Core::Esxi::EsxiVmCdromSummary& drive);
    QVariantMap ToMap() const;
};

} // namespace Tollgard::App::Pages::EsxiVmRows
