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
    // Fixed ids, as a host gives them: the machine pages follow them.
    return {
        {QStringLiteral("3f1d8a52-6c0e-4b7a-9d21-5e8f0c4a7b13"), QStringLiteral("DC01"), running, Jitter(4, 4),
         4294967296, seconds(12, 3)},
        {QString::fromLatin1(SqlServerVmId), QStringLiteral("SQL01"), running, Jitter(18, 10), 8589934592,
         seconds(5, 20)},
        {QStringLiteral("c5a7e913-2b4d-4f80-8e16-9d3b0a6c5f27"), QStringLiteral("Test-Win11"),
         QString::fromLatin1(OffVmState), 0, 0, 0},
    };
}

} // namespace Tollgard::Core::HyperV::HyperVDemoData
