#pragma once

#include "core/esxi/EsxiRecords.h"

#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::Esxi {

// Reads what the ESXi shell tools (esxcli, vim-cmd) print into the ESXi
// records. Pure functions, safe on any thread. A missing value is never an
// error (numbers read 0, texts stay absent); a number that is there but does
// not fit its type raises FormatError, which fails the poll that read it.
class EsxiOutputParser {
public:
    // ---- Record parsers ----

    // `vim-cmd hostsvc/hostsummary` and `esxcli system stats uptime get`.
    static EsxiHostStats ParseHostStats(const QString& summary, const QString& uptime);
    // `esxcli --formatter=csv storage filesystem list`.
    static QList<EsxiDatastoreSummary> ParseDatastores(const QString& csv);
    // Each machine's `vim-cmd vmsvc/get.summary` behind a marker line (GuestMarker).
    static QList<EsxiGuestSummary> ParseGuests(const QString& listing);

    // `esxcli network nic list`.
    static QList<EsxiNicSummary> ParseNics(const QString& table);
    // `esxcli network vswitch standard list`.
    static QList<EsxiVSwitchSummary> ParseVSwitches(const QString& blocks);
    // `esxcli network vswitch standard portgroup list`.
    static QList<EsxiPortGroupSummary> ParsePortGroups(const QString& table);
    // `esxcli network ip interface list` joined with `... ip interface ipv4 get`
    // by interface name.
    static QList<EsxiVmkernelAdapterSummary> ParseVmkernelAdapters(const QString& blocks, const QString& addressTable);

    // `vim-cmd vmsvc/get.config` and `vim-cmd vmsvc/device.getdevices`.
    static EsxiVmHardwareSummary ParseVmHardware(const QString& config, const QString& devices);

    // The marker the guest listing prints ahead of each machine's summary.
    static QString GuestMarker(const QString& vmId);

    // ---- Readers of the four output shapes ----

    // Normalised column name to trimmed cell.
    using TableRow = QMap<QString, QString>;
    struct Column {
        qsizetype Start = 0;
        qsizetype End = 0; // exclusive
        bool operator==(const Column&) const = default;
    };
    struct Block {
        QString Name;
        QMap<QString, QString> Fields;
        bool operator==(const Block&) const = default;
    };
    struct DeviceEntry {
        QString Type;
        QString Body;
        bool operator==(const DeviceEntry&) const = default;
    };

    // A header line, a separator of hyphen runs (one per column), then rows.
    static QList<TableRow> ParseFixedWidthTable(const QString& text);
    // The column's part of the line; the last column runs to the line's end.
    static QString Slice(const QString& line, Column column, bool isLast);
    // Spaces removed, lower-cased: "MAC Address" -> "macaddress".
    static QString NormalizeHeader(const QString& header);
    // Unindented lines name blocks; indented "key: value" lines fill them.
    static QList<Block> ParseNamedKeyValueBlocks(const QString& text);
    // One CSV line; quotes removed, doubled quotes kept as one; not trimmed.
    static QList<QString> SplitCsvLine(const QString& line);
    // Comma-separated names, trimmed, blanks dropped.
    static QList<QString> SplitCommaList(const std::optional<QString>& text);
    // The first `key = "value"` (or number, or boolean) of a VIM object dump.
    static std::optional<QString> ExtractString(const QString& text, const QString& key);
    // Raises FormatError when the number does not fit 64 bits.
    static std::optional<std::int64_t> ExtractLong(const QString& text, const QString& key);
    // True only for the word "true".
    static std::optional<bool> ExtractBool(const QString& text, const QString& key);
    // Every `(vim.vm.device.X) {` object with its body, in text order.
    static QList<DeviceEntry> ParseVimDeviceEntries(const QString& text);

    static const QRegularExpression& GuestSectionPattern();
};

} // namespace Tollgard::Core::Esxi
