#include "core/docker/DockerOutputParser.h"

#include "core/common/InvariantNumbers.h"

#include <array>
#include <cmath>
#include <utility>

namespace Tollgard::Core::Docker {

namespace {

// The CLI's state words, lower case; the index is the enumeration value.
const std::array<QString, 4> StateWords{QStringLiteral("running"), QStringLiteral("exited"), QStringLiteral("paused"),
                                        QStringLiteral("restarting")};

using Figure = std::optional<std::int64_t>;
using FactorOf = double (*)(QStringView unitUpper);

template<typename T>
QList<T> ParseJsonLines(const QString& text)
{
    QList<T> records;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView piece = line.trimmed();
        if (piece.isEmpty()) {
            continue;
        }
        auto record = Json::FromJson<std::optional<T>>(Json::Parse(piece.toUtf8()));
        if (record) {
            records.append(std::move(*record));
        }
    }
    return records;
}

bool MatchesId(const QString& listingId, const std::optional<QString>& candidate)
{
    if (!candidate || candidate->isEmpty()) {
        return false;
    }
    return listingId.startsWith(*candidate) || candidate->startsWith(listingId);
}

bool MatchesContainer(const QString& listingId, const DockerStatsRaw& row)
{
    return MatchesId(listingId, row.Id) || MatchesId(listingId, row.Container);
}

DockerContainerState MapState(const std::optional<QString>& word)
{
    if (!word) {
        return DockerContainerState::Unknown;
    }
    const QString normal = word->trimmed().toLower();
    for (std::size_t i = 0; i < StateWords.size(); ++i) {
        if (normal == StateWords[i]) {
            return static_cast<DockerContainerState>(i);
        }
    }
    return DockerContainerState::Unknown;
}

double BinaryFactor(QStringView unit)
{
    constexpr double Ki = 1024.0;
    if (unit == u"B") {
        return 1;
    }
    if (unit == u"KB" || unit == u"KIB") {
        return Ki;
    }
    if (unit == u"MB" || unit == u"MIB") {
        return Ki * Ki;
    }
    if (unit == u"GB" || unit == u"GIB") {
        return Ki * Ki * Ki;
    }
    if (unit == u"TB" || unit == u"TIB") {
        return Ki * Ki * Ki * Ki;
    }
    return 0;
}

double DecimalFactor(QStringView unit)
{
    if (unit == u"B") {
        return 1;
    }
    if (unit == u"KB") {
        return 1e3;
    }
    if (unit == u"MB") {
        return 1e6;
    }
    if (unit == u"GB") {
        return 1e9;
    }
    if (unit == u"TB") {
        return 1e12;
    }
    return 0;
}

bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool IsNumberChar(QChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; }

// The whole text must be: a number of digits and points, optional white
// space, a unit of ASCII letters, and at most one final line feed.
Figure ParseSize(QStringView text, FactorOf factorOf)
{
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    qsizetype pos = 0;
    while (pos < text.size() && IsNumberChar(text[pos])) {
        ++pos;
    }
    const QStringView number = text.first(pos);
    while (pos < text.size() && text[pos].isSpace()) {
        ++pos;
    }
    const QStringView unit = text.sliced(pos);
    if (number.isEmpty() || unit.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : unit) {
        if (!IsAsciiLetter(c)) {
            return std::nullopt;
        }
    }
    const auto value = ReadInvariantDouble(number);
    if (!value) {
        return std::nullopt;
    }
    const double factor = factorOf(unit.toString().toUpper());
    if (factor == 0) {
        return std::nullopt;
    }
    return TruncateToInt64(*value * factor);
}

std::pair<Figure, Figure> ParsePair(const std::optional<QString>& text, FactorOf factorOf)
{
    if (!text) {
        return {};
    }
    const qsizetype slash = text->indexOf(u'/');
    if (slash < 0) {
        return {};
    }
    const QStringView whole(*text);
    return {ParseSize(whole.first(slash).trimmed(), factorOf), ParseSize(whole.sliced(slash + 1).trimmed(), factorOf)};
}

std::optional<double> ParseCpu(const std::optional<QString>& text)
{
    if (!text || !text->endsWith(u'%')) {
        return std::nullopt;
    }
    return ReadInvariantDouble(QStringView(*text).chopped(1));
}

void FillStatistics(DockerContainerSummary& summary, const DockerStatsRaw& row)
{
    summary.CpuUsagePercent = ParseCpu(row.CpuPerc);
    std::tie(summary.MemoryUsageBytes, summary.MemoryLimitBytes) = ParsePair(row.MemUsage, BinaryFactor);
    std::tie(summary.NetworkReceivedBytes, summary.NetworkSentBytes) = ParsePair(row.NetIO, DecimalFactor);
    std::tie(summary.BlockReadBytes, summary.BlockWrittenBytes) = ParsePair(row.BlockIO, DecimalFactor);
}

QString DisplayName(const DockerPsRaw& row)
{
    const QString& name = row.Names ? *row.Names : *row.Id;
    qsizetype start = 0;
    while (start < name.size() && name[start] == u'/') {
        ++start;
    }
    return name.sliced(start);
}

} // namespace

std::optional<std::int64_t> DockerOutputParser::ParseBinarySize(QStringView text)
{
    return ParseSize(text, BinaryFactor);
}

std::optional<std::int64_t> DockerOutputParser::ParseDecimalSize(QStringView text)
{
    return ParseSize(text, DecimalFactor);
}

QList<DockerContainerSummary> DockerOutputParser::Parse(const QString& listing, const QString& statistics)
{
    const auto rows = ParseJsonLines<DockerPsRaw>(listing);
    auto samples = ParseJsonLines<DockerStatsRaw>(statistics);
    samples.removeIf([](const DockerStatsRaw& row) {
        return (!row.Id || row.Id->isEmpty()) && (!row.Container || row.Container->isEmpty());
    });

    QList<DockerContainerSummary> summaries;
    summaries.reserve(rows.size());
    for (const DockerPsRaw& row : rows) {
        if (!row.Id || row.Id->isEmpty()) {
            continue;
        }
        DockerContainerSummary summary;
        summary.Id = *row.Id;
        summary.Name = DisplayName(row);
        summary.Image = row.Image ? *row.Image : QStringLiteral("unknown");
        summary.State = MapState(row.State);
        summary.StatusText = row.Status.value_or(QString());
        for (const DockerStatsRaw& sample : samples) {
            if (MatchesContainer(summary.Id, sample)) {
                FillStatistics(summary, sample);
                break;
            }
        }
        summaries.append(std::move(summary));
    }
    return summaries;
}

} // namespace Tollgard::Core::Docker
