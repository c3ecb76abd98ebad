#include "core/hyperv/HyperVDemoData.h"

#include "core/monitoring/DemoAnswer.h"

namespace Tollgard::Core::HyperV::HyperVDemoData {

using namespace Monitoring::Demo;

QList<HyperVVmSummary> Vms()
{
    const QString running = QString::fromLatin1(RunningVmState);
    const auto seconds = [](int days, int hours) {
        return static_cast<std::int64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(DaysHours(days, hours)).count());
    };
    return {
        {QString(), QStringLiteral("DC01"), running, Jitter(4, 4), 4294967296, seconds(12, 3)},
        {QString(), QStringLiteral("SQL01"), running, Jitter(18, 10), 8589934592, seconds(5, 20)},
        {QString(), QStringLiteral("Test-Win11"), QString::fromLatin1(OffVmState), 0, 0, 0},
    };
}

} // namespace Tollgard::Core::HyperV::HyperVDemoData
