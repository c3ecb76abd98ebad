#include "core/esxi/EsxiOutputParser.h"

#include "core/common/Errors.h"
#include "core/common/InvariantNumbers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>

namespace Tollgard::Core::Esxi {

namespace {

using InvariantNumbers::ParseInt32;
using InvariantNumbers::ParseInt64;

// Property names as the host's VIM object dumps print them.
namespace Vim {
// Host summary (vim.host.Summary).
const QString MemorySize = QStringLiteral("memorySize");
const QString CpuMhz = QStringLiteral("cpuMhz");
const QString NumCpuCores = QStringLiteral("numCpuCores");
const QString OverallCpuUsage = QStringLiteral("overallCpuUsage");
const QString OverallMemoryUsage = QStringLiteral("overallMemoryUsage");
const QString CpuModel = QStringLiteral("cpuModel");
// Machine summary (vim.vm.Summary); its CPU usage shares the host's key.
const QString Name = QStringLiteral("name");
const QString PowerState = QStringLiteral("powerState");
// Consumed host memory, what the host's own client shows as memory in use.
const QString HostMemoryUsage = QStringLiteral("hostMemoryUsage");
const QString MemorySizeMb = QStringLiteral("memorySizeMB");
const QString UptimeSeconds = QStringLiteral("uptimeSeconds");
const QString NumCpu = QStringLiteral("numCpu");
// Machine configuration (vim.vm.ConfigInfo).
const QString GuestFullName = QStringLiteral("guestFullName");
const QString Version = QStringLiteral("version");
const QString ToolsVersion = QStringLiteral("toolsVersion");
const QString ToolsInstallType = QStringLiteral("toolsInstallType");
const QString Annotation = QStringLiteral("annotation");
const QString VmPathName = QStringLiteral("vmPathName");
const QString NumCpuConfig = QStringLiteral("numCPU");
const QString MemoryMb = QStringLiteral("memoryMB");
// Devices (vim.vm.device.*).
const QString Label = QStringLiteral("label");
const QString CapacityInBytes = QStringLiteral("capacityInBytes");
const QString FileName = QStringLiteral("fileName");
const QString Connected = QStringLiteral("connected");
const QString VideoRamSizeInKb = QStringLiteral("videoRamSizeInKB");
const QString MacAddress = QStringLiteral("macAddress");
// A standard port group's network, then a distributed port group's key.
const QString DeviceName = QStringLiteral("deviceName");
const QString PortgroupKey = QStringLiteral("portgroupKey");

const QString VirtualDisk = QStringLiteral("VirtualDisk");
const QString VirtualCdrom = QStringLiteral("VirtualCdrom");
const QString VideoCard = QStringLiteral("VirtualMachineVideoCard");
} // namespace Vim

// Column headers and block fields as esxcli prints them.
namespace Cli {
const QString NameColumn = QStringLiteral("name"); // normalised
const QString NameField = QStringLiteral("Name");
// NIC list.
const QString Driver = QStringLiteral("driver"); // normalised
const QString LinkStatus = QStringLiteral("Link Status");
const QString Speed = QStringLiteral("speed");   // normalised
const QString Duplex = QStringLiteral("duplex"); // normalised
// Both the NIC list's column and the VMkernel interface's field.
const QString MacAddress = QStringLiteral("MAC Address");
const QString LinkUpWord = QStringLiteral("Up");
// Standard switches.
const QString Mtu = QStringLiteral("MTU");
const QString Uplinks = QStringLiteral("Uplinks");
const QString Portgroups = QStringLiteral("Portgroups");
// Port groups.
const QString VirtualSwitch = QStringLiteral("Virtual Switch");
const QString VlanId = QStringLiteral("VLAN ID");
// VMkernel interfaces and their IPv4 table.
const QString Portset = QStringLiteral("Portset");
const QString Portgroup = QStringLiteral("Portgroup");
const QString Ipv4Address = QStringLiteral("IPv4 Address");
// Datastore CSV, normalised.
const QString VolumeName = QStringLiteral("volumename");
const QString Size = QStringLiteral("size");
const QString Free = QStringLiteral("free");
} // namespace Cli

// What a property's value must look like to be taken.
enum class ValueKind : uint8_t {
    Text,  // a quoted text; vim-cmd escapes a quote or backslash inside it
    Whole, // an optionally signed run of digits
    Word,  // a run of ASCII letters (true, false)
};

// One property asked of a VIM object dump, and the first value of its kind
// found for it (a text still escaped, digits or a word).
struct VimQuery {
    QStringView Key;
    ValueKind Kind;
    std::optional<QStringView> Found;
};

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The end of the quoted text that starts at `at` (just past its closing
// quote), or -1 when it does not close (a backslash escapes the character
// after it, a line break excepted).
qsizetype QuotedEnd(QStringView text, qsizetype at)
{
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            return i + 1;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= text.size() || text[i + 1] == QLatin1Char('\n')) {
                return -1;
            }
            ++i;
        }
    }
    return -1;
}

// The value of the kind at `at`, without its quotes; none when something
// else stands there.
std::optional<QStringView> ValueAt(QStringView text, qsizetype at, ValueKind kind)
{
    const qsizetype size = text.size();
    if (at >= size) {
        return std::nullopt;
    }
    qsizetype end = at;
    switch (kind) {
    case ValueKind::Text: {
        if (text[at] != QLatin1Char('"')) {
            return std::nullopt;
        }
        end = QuotedEnd(text, at);
        if (end < 0) {
            return std::nullopt;
        }
        return text.sliced(at + 1, end - at - 2);
    }
    case ValueKind::Whole:
        if (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+')) {
            ++end;
        }
        {
            const qsizetype digits = end;
            while (end < size && text[end].isDigit()) {
                ++end;
            }
            if (end == digits) {
                return std::nullopt;
            }
        }
        break;
    case ValueKind::Word:
        while (end < size && text[end].unicode() < 128 && std::isalpha(text[end].unicode())) {
            ++end;
        }
        if (end == at) {
            return std::nullopt;
        }
        break;
    }
    return text.sliced(at, end - at);
}

// One pass over a VIM object dump for every query: a property is its key,
// not preceded by a letter, digit, underscore or dot, then "=", spaces
// allowed around it; each query keeps the first value of its kind, in text
// order. Quoted texts are values, never read for properties, so a key
// spelled inside a machine's name or notes is not taken for the property.
void FindVimValues(QStringView text, std::span<VimQuery> queries)
{
    std::size_t open = queries.size();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && open > 0) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            const qsizetype end = QuotedEnd(text, i);
            if (end < 0) {
                return;
            }
            i = end;
            continue;
        }
        if (!IsWordChar(c) && c != QLatin1Char('.')) {
            ++i;
            continue;
        }
        // A run of word characters and dots: only its start can begin a
        // property, so the rest of it is passed over at once (most of a
        // dump is names, values and the space between them).
        for (VimQuery& query : queries) {
            if (query.Found || query.Key.isEmpty() || query.Key.front() != c || !text.sliced(i).startsWith(query.Key)) {
                continue;
            }
            qsizetype at = i + query.Key.size();
            while (at < size && text[at].isSpace()) {
                ++at;
            }
            if (at >= size || text[at] != QLatin1Char('=')) {
                continue;
            }
            ++at;
            while (at < size && text[at].isSpace()) {
                ++at;
            }
            if ((query.Found = ValueAt(text, at, query.Kind))) {
                --open;
            }
        }
        ++i;
        while (i < size && (IsWordChar(text[i]) || text[i] == QLatin1Char('.'))) {
            ++i;
        }
    }
}

QString Unescaped(QStringView raw)
{
    if (!raw.contains(QLatin1Char('\\'))) {
        return raw.toString();
    }
    QString value;
    value.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
            ++i;
        }
        value += raw[i];
    }
    return value;
}

std::optional<QString> TextOf(const VimQuery& query)
{
    return query.Found ? std::optional<QString>(Unescaped(*query.Found)) : std::nullopt;
}

// Raises FormatError when the number does not fit 64 bits.
std::optional<std::int64_t> WholeOf(const VimQuery& query)
{
    if (!query.Found) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> value = ParseInt64(*query.Found);
    if (!value) {
        throw FormatError(FailureKind::ProtocolError,
                          QStringLiteral("The value of %1 is not a 64-bit integer.").arg(query.Key),
                          UserText::Reason("esxi.reply.notInt64", {query.Key.toString()}));
    }
    return value;
}

std::optional<bool> TruthOf(const VimQuery& query)
{
    return query.Found ? std::optional<bool>(*query.Found == QLatin1String("true")) : std::nullopt;
}

// Every `(vim.vm.device.X) {` object, its type and its body (inside the
// braces), in text order; one left open at the end is not reported. The head
// is the device's own: nested objects such as a disk's backing
// (vim.vm.device.VirtualDisk.FlatVer2BackingInfo) carry a dot after the type.
template<class Visit>
void ForEachDeviceEntry(QStringView text, Visit visit)
{
    static constexpr QStringView Head = u"(vim.vm.device.";
    const qsizetype size = text.size();
    qsizetype from = 0;
    while ((from = text.indexOf(Head, from)) >= 0) {
        const qsizetype typeStart = from + Head.size();
        qsizetype at = typeStart;
        while (at < size && IsWordChar(text[at])) {
            ++at;
        }
        const QStringView type = text.sliced(typeStart, at - typeStart);
        from = at;
        if (type.isEmpty() || at >= size || text[at] != QLatin1Char(')')) {
            continue;
        }
        ++at;
        while (at < size && text[at].isSpace()) {
            ++at;
        }
        if (at >= size || text[at] != QLatin1Char('{')) {
            continue;
        }
        const qsizetype start = at + 1;
        int depth = 0;
        for (qsizetype i = at; i < size; ++i) {
            if (text[i] == QLatin1Char('{')) {
                ++depth;
            } else if (text[i] == QLatin1Char('}') && --depth == 0) {
                visit(type, text.sliced(start, i - start));
                break;
            }
        }
    }
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    for (QString piece : text.split(QLatin1Char('\n'))) {
        while (piece.endsWith(QLatin1Char('\r'))) {
            piece.chop(1);
        }
        if (!piece.isEmpty()) {
            lines.append(piece);
        }
    }
    return lines;
}

bool IsSeparator(const QString& line)
{
    bool hyphen = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('-')) {
            hyphen = true;
        } else if (c != QLatin1Char(' ')) {
            return false;
        }
    }
    return hyphen;
}

std::optional<QString> Cell(const EsxiOutputParser::TableRow& row, const QString& normalisedKey)
{
    const auto it = row.constFind(normalisedKey);
    if (it == row.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

std::optional<QString> Field(const EsxiOutputParser::Block& block, const QString& key)
{
    const auto it = block.Fields.constFind(key);
    if (it == block.Fields.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

QString BlockName(const EsxiOutputParser::Block& block) { return Field(block, Cli::NameField).value_or(block.Name); }

std::optional<QString> NonBlank(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

std::int32_t Int32Or0(const std::optional<QString>& text) { return text ? ParseInt32(*text).value_or(0) : 0; }

std::int64_t Checked(bool overflowed, std::int64_t value, const char* what, UserText reason)
{
    if (overflowed) {
        throw FormatError(FailureKind::ProtocolError,
                          QStringLiteral("The host reported a %1 too large to count.").arg(QLatin1String(what)),
                          std::move(reason));
    }
    return value;
}

} // namespace

const QRegularExpression& EsxiOutputParser::GuestSectionPattern()
{
    // A whole line of its own: a machine may be named anything, "@@vm 7@@"
    // included, but its name stands inside a quoted summary line.
    static const QRegularExpression pattern = [] {
        QRegularExpression p(QStringLiteral(R"(^@@vm ([^@\s]*)@@\r?$)"), QRegularExpression::MultilineOption);
        p.optimize();
        return p;
    }();
    return pattern;
}

QString EsxiOutputParser::GuestMarker(const QString& vmId)
{
    return QStringLiteral("@@vm ") + vmId + QStringLiteral("@@");
}

// ---- Readers ----

QString EsxiOutputParser::NormalizeHeader(const QString& header)
{
    QString text = header;
    text.remove(QLatin1Char(' '));
    return text.toLower();
}

QString EsxiOutputParser::Slice(const QString& line, Column column, bool isLast)
{
    if (column.Start >= line.size()) {
        return {};
    }
    const qsizetype end = isLast ? line.size() : std::min(column.End, line.size());
    return line.mid(column.Start, end - column.Start);
}

QList<EsxiOutputParser::TableRow> EsxiOutputParser::ParseFixedWidthTable(const QString& text)
{
    const QStringList lines = SplitLines(text);
    const auto separator = std::find_if(lines.begin(), lines.end(), IsSeparator);
    if (separator == lines.end() || separator == lines.begin()) {
        return {};
    }
    const QString& header = *(separator - 1);

    QList<Column> columns;
    const QString& rule = *separator;
    for (qsizetype i = 0; i < rule.size();) {
        if (rule[i] != QLatin1Char('-')) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < rule.size() && rule[i] == QLatin1Char('-')) {
            ++i;
        }
        columns.append({start, i});
    }
    if (columns.isEmpty()) {
        return {};
    }

    QStringList names;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        names.append(NormalizeHeader(Slice(header, columns[c], c == columns.size() - 1).trimmed()));
    }

    QList<TableRow> rows;
    for (auto line = separator + 1; line != lines.end(); ++line) {
        TableRow row;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            row.insert(names[c], Slice(*line, columns[c], c == columns.size() - 1).trimmed());
        }
        rows.append(row);
    }
    return rows;
}

QList<EsxiOutputParser::Block> EsxiOutputParser::ParseNamedKeyValueBlocks(const QString& text)
{
    QList<Block> blocks;
    for (const QString& line : SplitLines(text)) {
        if (!line.front().isSpace()) {
            blocks.append({line.trimmed(), {}});
            continue;
        }
        if (blocks.isEmpty()) {
            continue;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0) {
            blocks.last().Fields.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
    }
    return blocks;
}

QList<QString> EsxiOutputParser::SplitCsvLine(const QString& line)
{
    QList<QString> fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields.append(std::exchange(field, QString()));
        } else {
            field += c;
        }
    }
    fields.append(field);
    return fields;
}

QList<QString> EsxiOutputParser::SplitCommaList(const std::optional<QString>& text)
{
    QList<QString> entries;
    if (!text) {
        return entries;
    }
    for (const QString& piece : text->split(QLatin1Char(','))) {
        const QString entry = piece.trimmed();
        if (!entry.isEmpty()) {
            entries.append(entry);
        }
    }
    return entries;
}

std::optional<QString> EsxiOutputParser::ExtractString(const QString& text, const QString& key)
{
    VimQuery query{key, ValueKind::Text, std::nullopt};
    FindVimValues(text, {&query, 1});
    return TextOf(query);
}

std::optional<std::int64_t> EsxiOutputParser::ExtractLong(const QString& text, const QString& key)
{
    VimQuery query{key, ValueKind::Whole, std::nullopt};
    FindVimValues(text, {&query, 1});
    return WholeOf(query);
}

std::optional<bool> EsxiOutputParser::ExtractBool(const QString& text, const QString& key)
{
    VimQuery query{key, ValueKind::Word, std::nullopt};
    FindVimValues(text, {&query, 1});
    return TruthOf(query);
}

QList<EsxiOutputParser::DeviceEntry> EsxiOutputParser::ParseVimDeviceEntries(const QString& text)
{
    QList<DeviceEntry> entries;
    ForEachDeviceEntry(text, [&entries](QStringView type, QStringView body) {
        entries.append({type.toString(), body.toString()});
    });
    return entries;
}

// ---- Record parsers ----

EsxiHostStats EsxiOutputParser::ParseHostStats(const QString& summary, const QString& uptime)
{
    const std::int64_t memorySize = ExtractLong(summary, Vim::MemorySize).value_or(0);
    const std::int64_t clock = ExtractLong(summary, Vim::CpuMhz).value_or(0);
    const std::int64_t cores = ExtractLong(summary, Vim::NumCpuCores).value_or(0);
    const std::int64_t cpuUsage = ExtractLong(summary, Vim::OverallCpuUsage).value_or(0);
    const std::int64_t memoryUsage = ExtractLong(summary, Vim::OverallMemoryUsage).value_or(0);

    static const QRegularExpression UptimePattern(QStringLiteral(R"(\d+)"));
    std::int64_t microseconds = 0;
    if (const QRegularExpressionMatch match = UptimePattern.match(uptime); match.hasMatch()) {
        const std::optional<std::int64_t> value = ParseInt64(match.capturedView(0));
        if (!value) {
            throw FormatError(FailureKind::ProtocolError, QStringLiteral("The host's uptime is not a 64-bit integer."),
                              UserText::Reason("esxi.reply.uptimeNotInt64"));
        }
        microseconds = *value;
    }

    // Figures from the host are multiplied without trusting their size:
    // signed overflow is undefined behaviour, so it is caught instead.
    std::int64_t totalMhz = 0;
    std::int64_t usedBytes = 0;
    const bool totalOverflow = __builtin_mul_overflow(clock, cores, &totalMhz);
    const bool usedOverflow = __builtin_mul_overflow(memoryUsage, std::int64_t{1} << 20, &usedBytes);

    EsxiHostStats stats;
    stats.CpuUsageMhz = static_cast<double>(cpuUsage);
    stats.CpuTotalMhz = static_cast<double>(
        Checked(totalOverflow, totalMhz, "CPU capacity", UserText::Reason("esxi.reply.cpuTooLarge")));
    stats.MemoryUsedBytes =
        Checked(usedOverflow, usedBytes, "memory usage", UserText::Reason("esxi.reply.memoryTooLarge"));
    stats.MemoryTotalBytes = memorySize;
    stats.UptimeSeconds = microseconds / 1000000;
    stats.CpuModel = ExtractString(summary, Vim::CpuModel);
    stats.CpuCoreCount = static_cast<std::int32_t>(cores);
    return stats;
}

QList<EsxiDatastoreSummary> EsxiOutputParser::ParseDatastores(const QString& csv)
{
    QStringList lines;
    for (const QString& line : csv.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            lines.append(trimmed);
        }
    }
    if (lines.size() < 2) {
        return {};
    }
    QStringList headers;
    for (const QString& field : SplitCsvLine(lines.first())) {
        headers.append(NormalizeHeader(field));
    }
    const qsizetype nameIndex = headers.indexOf(Cli::VolumeName);
    const qsizetype sizeIndex = headers.indexOf(Cli::Size);
    const qsizetype freeIndex = headers.indexOf(Cli::Free);
    if (nameIndex < 0 || sizeIndex < 0 || freeIndex < 0) {
        return {};
    }
    const qsizetype needed = std::max({nameIndex, sizeIndex, freeIndex});

    QList<EsxiDatastoreSummary> stores;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QString> fields = SplitCsvLine(lines[i]);
        if (fields.size() <= needed) {
            continue;
        }
        const std::optional<std::int64_t> size = ParseInt64(fields[sizeIndex]);
        const std::optional<std::int64_t> free = ParseInt64(fields[freeIndex]);
        std::int64_t used = 0;
        if (!size || !free || __builtin_sub_overflow(*size, *free, &used)) {
            continue;
        }
        stores.append({fields[nameIndex], std::max<std::int64_t>(0, used), *size});
    }
    return stores;
}

QList<EsxiGuestSummary> EsxiOutputParser::ParseGuests(const QString& listing)
{
    QList<QRegularExpressionMatch> markers;
    auto it = GuestSectionPattern().globalMatch(listing);
    while (it.hasNext()) {
        markers.append(it.next());
    }

    QList<EsxiGuestSummary> guests;
    for (qsizetype k = 0; k < markers.size(); ++k) {
        const std::optional<std::int32_t> vmId = ParseInt32(markers[k].capturedView(1));
        if (!vmId) {
            throw FormatError(FailureKind::ProtocolError,
                              QStringLiteral("A virtual machine id in the guest listing is not a 32-bit integer."),
                              UserText::Reason("esxi.reply.vmIdNotInt32"));
        }
        const qsizetype start = markers[k].capturedEnd(0);
        const qsizetype end = k + 1 < markers.size() ? markers[k + 1].capturedStart(0) : listing.size();
        const QStringView section = QStringView(listing).sliced(start, end - start);

        std::array<VimQuery, 7> found{{{Vim::Name, ValueKind::Text, {}},
                                       {Vim::PowerState, ValueKind::Text, {}},
                                       {Vim::OverallCpuUsage, ValueKind::Whole, {}},
                                       {Vim::HostMemoryUsage, ValueKind::Whole, {}},
                                       {Vim::MemorySizeMb, ValueKind::Whole, {}},
                                       {Vim::UptimeSeconds, ValueKind::Whole, {}},
                                       {Vim::NumCpu, ValueKind::Whole, {}}}};
        FindVimValues(section, found);
        const auto& [name, power, cpu, memoryUsed, memorySize, uptime, cpus] = found;
        if (!name.Found || !power.Found) {
            continue;
        }
        EsxiGuestSummary guest;
        guest.VmId = *vmId;
        guest.Name = *TextOf(name);
        guest.PowerState = *TextOf(power);
        guest.CpuUsageMhz = static_cast<double>(WholeOf(cpu).value_or(0));
        guest.MemoryUsedMb = WholeOf(memoryUsed).value_or(0);
        guest.MemoryConfiguredMb = WholeOf(memorySize).value_or(0);
        guest.UptimeSeconds = WholeOf(uptime).value_or(0);
        guest.NumCpu = static_cast<std::int32_t>(WholeOf(cpus).value_or(0));
        guests.append(guest);
    }
    return guests;
}

QList<EsxiNicSummary> EsxiOutputParser::ParseNics(const QString& table)
{
    QList<EsxiNicSummary> nics;
    for (const TableRow& row : ParseFixedWidthTable(table)) {
        const std::optional<QString> name = Cell(row, Cli::NameColumn);
        if (!name || name->isEmpty()) {
            continue;
        }
        const std::optional<QString> link = Cell(row, NormalizeHeader(Cli::LinkStatus));
        EsxiNicSummary nic;
        nic.Name = *name;
        nic.Driver = Cell(row, Cli::Driver).value_or(QString());
        nic.LinkUp = link && link->compare(Cli::LinkUpWord, Qt::CaseInsensitive) == 0;
        nic.SpeedMbit = Int32Or0(Cell(row, Cli::Speed));
        nic.Duplex = NonBlank(Cell(row, Cli::Duplex));
        nic.MacAddress = Cell(row, NormalizeHeader(Cli::MacAddress)).value_or(QString());
        nics.append(nic);
    }
    return nics;
}

QList<EsxiVSwitchSummary> EsxiOutputParser::ParseVSwitches(const QString& blocks)
{
    QList<EsxiVSwitchSummary> switches;
    for (const Block& block : ParseNamedKeyValueBlocks(blocks)) {
        switches.append({BlockName(block), Int32Or0(Field(block, Cli::Mtu)), SplitCommaList(Field(block, Cli::Uplinks)),
                         SplitCommaList(Field(block, Cli::Portgroups))});
    }
    return switches;
}

QList<EsxiPortGroupSummary> EsxiOutputParser::ParsePortGroups(const QString& table)
{
    QList<EsxiPortGroupSummary> groups;
    for (const TableRow& row : ParseFixedWidthTable(table)) {
        const std::optional<QString> name = Cell(row, Cli::NameColumn);
        if (!name || name->isEmpty()) {
            continue;
        }
        groups.append({*name, Cell(row, NormalizeHeader(Cli::VirtualSwitch)).value_or(QString()),
                       Int32Or0(Cell(row, NormalizeHeader(Cli::VlanId)))});
    }
    return groups;
}

QList<EsxiVmkernelAdapterSummary> EsxiOutputParser::ParseVmkernelAdapters(const QString& blocks,
                                                                          const QString& addressTable)
{
    // A blank row (a trailing line of spaces) names no interface, and a name
    // printed twice keeps its first row: neither may cost the whole poll.
    QMap<QString, TableRow> addresses;
    for (const TableRow& row : ParseFixedWidthTable(addressTable)) {
        const std::optional<QString> name = Cell(row, Cli::NameColumn);
        if (name && !name->isEmpty() && !addresses.contains(*name)) {
            addresses.insert(*name, row);
        }
    }

    QList<EsxiVmkernelAdapterSummary> adapters;
    for (const Block& block : ParseNamedKeyValueBlocks(blocks)) {
        EsxiVmkernelAdapterSummary adapter;
        adapter.Name = BlockName(block);
        adapter.MacAddress = Field(block, Cli::MacAddress).value_or(QString());
        adapter.VSwitchName = Field(block, Cli::Portset);
        adapter.PortGroupName = Field(block, Cli::Portgroup);
        const auto row = addresses.constFind(adapter.Name);
        if (row != addresses.constEnd()) {
            adapter.IpAddress = NonBlank(Cell(*row, NormalizeHeader(Cli::Ipv4Address)));
        }
        adapters.append(adapter);
    }
    return adapters;
}

EsxiVmHardwareSummary EsxiOutputParser::ParseVmHardware(const QString& config, const QString& devices)
{
    EsxiVmHardwareSummary hardware;
    std::int64_t videoMemory = 0;
    ForEachDeviceEntry(devices, [&](QStringView type, QStringView body) {
        std::array<VimQuery, 8> found{{{Vim::Label, ValueKind::Text, {}},
                                       {Vim::CapacityInBytes, ValueKind::Whole, {}},
                                       {Vim::FileName, ValueKind::Text, {}},
                                       {Vim::Connected, ValueKind::Word, {}},
                                       {Vim::VideoRamSizeInKb, ValueKind::Whole, {}},
                                       {Vim::DeviceName, ValueKind::Text, {}},
                                       {Vim::PortgroupKey, ValueKind::Text, {}},
                                       {Vim::MacAddress, ValueKind::Text, {}}}};
        FindVimValues(body, found);
        const auto& [label, capacity, fileName, connected, videoRam, deviceName, portgroupKey, macAddress] = found;
        const QString name = label.Found ? Unescaped(*label.Found) : type.toString();
        if (type == Vim::VirtualDisk) {
            hardware.Disks.append({name, WholeOf(capacity).value_or(0), TextOf(fileName)});
        } else if (type == Vim::VirtualCdrom) {
            hardware.CdromDrives.append({name, TextOf(fileName), TruthOf(connected).value_or(false)});
        } else if (type == Vim::VideoCard) {
            videoMemory = WholeOf(videoRam).value_or(0);
        } else if (body.contains(Vim::MacAddress)) {
            std::optional<QString> portGroup = TextOf(deviceName);
            if (!portGroup) {
                portGroup = TextOf(portgroupKey);
            }
            hardware.NetworkAdapters.append({name, portGroup.value_or(QString()),
                                             TextOf(macAddress).value_or(QString()),
                                             TruthOf(connected).value_or(false)});
        }
    });

    std::array<VimQuery, 8> found{{{Vim::GuestFullName, ValueKind::Text, {}},
                                   {Vim::Version, ValueKind::Text, {}},
                                   {Vim::ToolsVersion, ValueKind::Whole, {}},
                                   {Vim::ToolsInstallType, ValueKind::Text, {}},
                                   {Vim::Annotation, ValueKind::Text, {}},
                                   {Vim::VmPathName, ValueKind::Text, {}},
                                   {Vim::NumCpuConfig, ValueKind::Whole, {}},
                                   {Vim::MemoryMb, ValueKind::Whole, {}}}};
    FindVimValues(config, found);
    const auto& [guestFullName, version, toolsVersion, toolsInstallType, annotation, vmPathName, cpus, memory] = found;
    hardware.GuestFullName = TextOf(guestFullName);
    hardware.VmxVersion = TextOf(version);
    if (const std::optional<std::int64_t> tools = WholeOf(toolsVersion)) {
        hardware.ToolsVersion = QString::number(*tools);
    }
    hardware.ToolsInstallType = TextOf(toolsInstallType);
    hardware.Notes = TextOf(annotation);
    hardware.VmPathName = TextOf(vmPathName);
    hardware.NumCpu = static_cast<std::int32_t>(WholeOf(cpus).value_or(0));
    hardware.MemoryMb = static_cast<std::int32_t>(WholeOf(memory).value_or(0));
    hardware.VideoMemoryKB = static_cast<std::int32_t>(videoMemory);
    return hardware;
}

} // namespace Tollgard::Core::Esxi
