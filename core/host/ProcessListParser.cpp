#include "core/host/ProcessInfo.h"

#include "core/common/InvariantNumbers.h"

namespace Tollgard::Core::Host::ProcessListParser {

QList<ProcessInfo> Parse(QStringView text)
{
    using namespace InvariantNumbers;
    QList<ProcessInfo> rows;
    for (const QStringView raw : text.split(u'\n')) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        const auto fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 5) {
            continue;
        }
        const auto pid = ParseInt32(fields[0]);
        if (!pid) {
            continue;
        }
        ProcessInfo row;
        row.Pid = *pid;
        row.CpuPercent = ReadInvariantDouble(fields[1]).value_or(0.0);
        row.MemoryBytes = WrapMul(ParseInt64(fields[2]).value_or(0), 1024);
        row.User = fields[3].toString();
        QString name = fields[4].toString();
        for (qsizetype i = 5; i < fields.size(); ++i) {
            name += QLatin1Char(' ');
            name += fields[i];
        }
        row.Name = std::move(name);
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace Tollgard::Core::Host::ProcessListParser
