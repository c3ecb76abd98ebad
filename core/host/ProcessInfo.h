#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace Tollgard::Core::Host {

// One row of a host's process list, Linux or Windows alike.
struct ProcessInfo {
    std::int32_t Pid = 0;
    // Command line (Linux) or image name (Windows) as the host prints it.
    QString Name;
    // Owning user on Linux; always empty on Windows.
    QString User;
    double CpuPercent = 0;
    // Resident size (Linux) or working set (Windows), bytes.
    std::int64_t MemoryBytes = 0;

    bool operator==(const ProcessInfo&) const = default;
};

// The Linux list: one process per line, "pid cpu rss-KiB user command...",
// separated by spaces. Lines it cannot use (a header, blanks) are skipped;
// never fails.
namespace ProcessListParser {
QList<ProcessInfo> Parse(QStringView text);
}

} // namespace Tollgard::Core::Host
