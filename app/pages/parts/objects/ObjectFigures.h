#pragma once

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>

namespace Tollgard::App::Pages::ObjectFigures {

// A figure as object pages show it: at most one decimal, none when whole
// ("250", "12.5").
inline QString Figure(double value, const QLocale& locale = QLocale())
{
    const double rounded = std::round(value * 10) / 10;
    return locale.toString(rounded, 'f', rounded == std::floor(rounded) ? 0 : 1);
}

// A percentage for a ring gauge: 0 to 100, and 0 for a value that is not a
// number.
inline double GaugePercentage(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 100.0) : 0.0; }

} // namespace Tollgard::App::Pages::ObjectFigures
