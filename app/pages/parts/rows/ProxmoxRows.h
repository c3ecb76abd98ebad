#pragma once

#include "app/theme/Tone.h"
#include "core/esxi/EsxiRecords.h"
#include "core/proxmox/ProxmoxDisks.h"
#include "core/proxmox/ProxmoxGuests.h"
#include "core/proxmox/ProxmoxStorage.h"
#include "core/proxmox/ProxmoxTasks.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

// The rows of the lists of a Proxmox VE node, a Backup Server and an ESXi
// host: storages and datastores, guests, disks, tasks, and the ESXi virtual
// machines and networking. Each is built once from one record, with every
// text, fallback and tone decided here, and replaced whole by the next poll.
// The detail page shows them, and so do the pages that list the same things
// (a guest's tasks, a disk's page). ToMap gives a row to a RowListModel
// under camelCase role names, the one place a row names them (RowRoles).
namespace Tollgard::App::Pages::ProxmoxRows {

// Between a used and a total figure, and between the three load averages.
inline const QString UsedTotalSeparator = QStringLiteral(" / ");

// The guests of one node by id. A list that names an id twice keeps the
// first guest of that id.
using GuestsById = QMap<int32_t, Core::Proxmox::ProxmoxGuestDetail>;
GuestsById IndexGuests(const QList<Core::Proxmox::ProxmoxGuestDetail>& guests);

// A guest as task rows and the task log name it: its tag, then its name.
QString GuestLabel(const Core::Proxmox::ProxmoxGuestDetail& guest);

// One storage or datastore: a name, its usage text and the bar's fill.
struct StorageRowViewModel {
    QString Name;
    // 0 to 1; 0 when the capacity is not above 0.
    double Fraction = 0;
    QString UsageText;

    static StorageRowViewModel From(const QString& name, int64_t usedBytes, int64_t totalBytes);
    static StorageRowViewModel From(const Core::Proxmox::ProxmoxStorageSummary& storage);
    static StorageRowViewModel From(const Core::Esxi::EsxiDatastoreSummary& datastore);
    QVariantMap ToMap() const;
};

struct GuestRowViewModel {
    int32_t VmId = 0;
    Core::Proxmox::ProxmoxGuestType Type = Core::Proxmox::ProxmoxGuestType::Qemu;
    // The name of the glyph (Icons) of the guest's kind.
    QString Icon;
    QString Name;
    QString IdText;
    QString StatusText;
    Theme::Tone StatusTone = Theme::Tone::Neutral;

    static GuestRowViewModel From(const Core::Proxmox::ProxmoxGuestDetail& guest);
    QVariantMap ToMap() const;
};

// A disk's health word as the disk list and the disk's page show it: as the
// server sent it, in the tone of its verdict (success for a word of a check
// that passed, neutral for "unknown", danger for a failed check or any word no
// server uses for a pass).
struct DiskHealthView {
    QString Text;
    Theme::Tone Tone = Theme::Tone::Neutral;
};
DiskHealthView DiskHealth(const QString& health);

struct DiskRowViewModel {
    QString DevicePath;
    QString ModelText;
    QString SizeText;
    QString HealthText;
    Theme::Tone HealthTone = Theme::Tone::Neutral;

    static DiskRowViewModel From(const Core::Proxmox::ProxmoxDiskSummary& disk);
    QVariantMap ToMap() const;
};

struct TaskRowViewModel {
    QString Upid;
    QString TypeText;
    QString StatusText;
    Theme::Tone StatusTone = Theme::Tone::Accent;
    QString MetaText;

    // The target names a guest of `guests` (when there are any) by the
    // guest's label; otherwise it shows as the server sent it.
    static TaskRowViewModel From(const Core::Proxmox::BackupTaskSummary& task, const std::optional<GuestsById>& guests);
    QVariantMap ToMap() const;
};

// A task's target as a guest id: a whole 32-bit number, blanks around it
// and a leading sign allowed (" +105 " is 105); none for anything else.
std::optional<int32_t> ParseTaskTarget(const QString& target);

// The readable label of a task type code: its localised label when the
// code is a known one (in any letter case), the code itself otherwise, the
// placeholder for none.
QString TaskTypeLabel(const std::optional<QString>& code);

// What the alert of a tapped task says of its log: the guests the log
// names (each by its label, or by id when `guests` does not know it), or
// else the log itself, cut after its first TaskLogPreviewLimit characters
// without splitting a character; an empty or blank log says so.
inline constexpr qsizetype TaskLogPreviewLimit = 2000;
QString TaskLogMessage(const QString& log, const std::optional<GuestsById>& guests);

struct EsxiGuestRowViewModel {
    int32_t VmId = 0;
    QString Name;
    QString StateText;
    Theme::Tone StateTone = Theme::Tone::Neutral;
    QString CpuText;
    QString MemoryText;
    QString UptimeText;

    static EsxiGuestRowViewModel From(const Core::Esxi::EsxiGuestSummary& guest);
    QVariantMap ToMap() const;
};

struct EsxiVSwitchRowViewModel {
    QString Name;
    QString DetailText;
    QString PortGroupsText;

    static EsxiVSwitchRowViewModel From(const Core::Esxi::EsxiVSwitchSummary& vSwitch);
    QVariantMap ToMap() const;
};

struct EsxiNicRowViewModel {
    QString Name;
    QString StateText;
    Theme::Tone StateTone = Theme::Tone::Neutral;
    QString DetailText;
    QString MacAddress;

    static EsxiNicRowViewModel From(const Core::Esxi::EsxiNicSummary& nic);
    QVariantMap ToMap() const;
};

struct EsxiVmkernelAdapterRowViewModel {
    QString Name;
    QString IpText;
    QString DetailText;

    static EsxiVmkernelAdapterRowViewModel From(const Core::Esxi::EsxiVmkernelAdapterSummary& adapter);
    QVariantMap ToMap() const;
};

} // namespace Tollgard::App::Pages::ProxmoxRows
