// The Linux statistics output on arbitrary text: the section splitter, every
// counter reader and the rate arithmetic. Only the two documented failures
// may escape; percentages must stay within 0..100 and rates non-negative.
#include "core/common/Errors.h"
#include "core/host/HostStatsParser.h"
#include "core/host/LinuxStatsScript.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Host;

namespace {
void CheckPercent(double v)
{
    if (!(v >= 0 && v <= 100))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Each reader on the whole input as one section, as a short output could present it.
    (void)HostStatsParser::ParseCpuCoreCount(text);
    (void)HostStatsParser::ParseMemory(text);
    (void)HostStatsParser::ParseCpuModelName(text);
    (void)HostStatsParser::ParseLoadAverage(text);
    (void)HostStatsParser::ParseDiskUsage(text);
    (void)HostStatsParser::ParseNetDev(text);
    (void)HostStatsParser::ParseDiskStats(text);
    try {
        (void)HostStatsParser::ParseUptime(text);
    } catch (const FormatError&) {
    }
    // The whole output, with '|' standing for the section marker so the
    // fuzzer finds twelve sections easily and reaches the two-sample arithmetic.
    QString output = text;
    output.replace(QLatin1Char('|'), QString(LinuxStatsScript::SectionMarker));
    try {
        const HostSystemStats s = LinuxStatsScript::Read(output);
        CheckPercent(s.CpuUsagePercent);
        CheckPercent(s.CpuUserPercent);
        CheckPercent(s.CpuStealPercent);
        for (const double v : s.PerCoreCpuUsagePercent)
            CheckPercent(v);
        if (s.NetworkReceiveBytesPerSecond < 0 || s.DiskReadIops < 0 || s.DiskWriteLatencyMs < 0)
            std::abort();
    } catch (const InvalidOperationError&) {
    } catch (const FormatError&) {
    }
    return 0;
}
