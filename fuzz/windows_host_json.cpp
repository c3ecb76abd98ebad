// The JSON readers of Windows hosts (statistics object and process array) on
// arbitrary text: they either give a record or raise the documented errors.
#include "core/common/Errors.h"
#include "core/host/WindowsHostStats.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Host;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const HostSystemStats s = WindowsHostStatsParser::ToStats(WindowsHostStatsParser::Parse(text));
        if (s.CpuUsagePercent > 100 || s.MemoryUsedBytes < 0 || s.DiskUsedBytes < 0)
            std::abort();
    } catch (const FormatError&) {
    } catch (const InvalidOperationError&) {
    }
    try {
        for (const ProcessInfo& row : WindowsProcessListParser::Parse(text)) {
            if (row.CpuPercent > 100 || !row.User.isEmpty())
                std::abort();
        }
    } catch (const FormatError&) {
    }
    return 0;
}
