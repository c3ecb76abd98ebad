#include "core/monitoring/DemoAnswer.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace Tollgard::Core::Monitoring::Demo {

double Random() { return QRandomGenerator::global()->generateDouble(); }

double Jitter(double value, double spread) { return std::clamp(value + (Random() - 0.5) * spread, 0.0, 100.0); }

std::int64_t JitterBytes(std::int64_t value, double fraction)
{
    return value + static_cast<std::int64_t>(std::trunc((Random() - 0.5) * fraction * static_cast<double>(value)));
}

double Round(double value, int places)
{
    const double scale = std::pow(10.0, places);
    return std::nearbyint(value * scale) / scale;
}

std::chrono::milliseconds DaysHours(int days, int hours)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::days(days) + std::chrono::hours(hours));
}

} // namespace Tollgard::Core::Monitoring::Demo
