#pragma once

#include "core/host/HostSystemStats.h"

#include <QString>
#include <QStringView>

#include <chrono>

// The one command that gathers a Linux host's statistics: twelve sub-commands
// whose outputs a marker line separates, the counters sampled twice one
// second apart inside the same command, so one poll yields rates without
// keeping anything between polls.
namespace Tollgard::Core::Host::LinuxStatsScript {

// The pause between the two samples, and the divisor of every rate.
inline constexpr std::chrono::seconds SampleInterval{1};

// What each separator prints; never part of a /proc file or df output.
inline constexpr QLatin1StringView SectionMarker{"::tollgard-section-7c1e::"};

// The twelve sub-commands joined by separators: POSIX shell syntax.
const QString& StatsScript();

// The command sent: StatsScript itself, which the SSH layer hands to sh
// whatever the login shell of the account is.
const QString& Command();

// Reads the command's output. Raises InvalidOperationError when the output
// is not twelve sections, and FormatError for an uptime a duration cannot
// hold; anything else missing or malformed leaves its members at the
// readers' defaults.
HostSystemStats Read(QStringView output);

} // namespace Tollgard::Core::Host::LinuxStatsScript
