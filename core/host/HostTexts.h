#pragma once

#include <QString>

namespace Tollgard::Core::Host {

// The system's fixed texts of host statistics, processes and power actions.
struct HostTexts {
    static QString UptimeOutOfRange() { return QStringLiteral("The host reported an uptime that is out of range."); }
    static QString WrongSectionCount(qsizetype found)
    {
        return QStringLiteral("The statistics output had %1 sections instead of the 12 expected.").arg(found);
    }
    static QString NotAProcessId(int pid)
    {
        return QStringLiteral("%1 is not a process id; nothing was sent to the host.").arg(pid);
    }
    static QString NoStatistics() { return QStringLiteral("The host printed no statistics."); }
};

} // namespace Tollgard::Core::Host
