#include "app/controls/DisplayFormat.h"

#include "app/localization/AppStrings.h"

#include <QQmlEngine>

#include <cmath>

namespace Tollgard::App::Controls {

namespace DisplayFormat {

using Localization::Text;

namespace {

constexpr double KiB = 1024.0;
constexpr double MiB = 1048576.0;
constexpr double GiB = 1073741824.0;

QString Fixed(double value, int decimals, QLocale locale)
{
    // Short figures: no thousands separators, as in "1023.9 MB".
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

} // namespace

QString SizeNumber(double value, const QLocale& locale) { return Fixed(value, 1, locale); }
QString ByteRateNumber(double value, const QLocale& locale) { return Fixed(value, 0, locale); }
QString LoadNumber(double value, const QLocale& locale) { return Fixed(value, 2, locale); }

QString BytesAdaptive(int64_t bytes, const QLocale& locale)
{
    const auto value = static_cast<double>(bytes);
    if (value >= GiB) {
        return SizeNumber(value / GiB, locale) + QStringLiteral(" GB");
    }
    return SizeNumber(value / MiB, locale) + QStringLiteral(" MB");
}

QString Rate(double bytesPerSecond, const QLocale& locale)
{
    if (bytesPerSecond >= MiB) {
        return SizeNumber(bytesPerSecond / MiB, locale) + QStringLiteral("MB/s");
    }
    if (bytesPerSecond >= KiB) {
        return SizeNumber(bytesPerSecond / KiB, locale) + QStringLiteral("KB/s");
    }
    return ByteRateNumber(bytesPerSecond, locale) + QStringLiteral("B/s");
}

QString Load(std::optional<double> value, const QLocale& locale)
{
    if (!value) {
        return QStringLiteral("\u2014");
    }
    return LoadNumber(*value, locale);
}

QString Uptime(std::chrono::milliseconds uptime)
{
    const auto ms = uptime.count();
    const double totalDays = static_cast<double>(ms) / 86400000.0;
    const double totalHours = static_cast<double>(ms) / 3600000.0;
    const double totalMinutes = static_cast<double>(ms) / 60000.0;
    const int64_t hourOfDay = (ms / 3600000) % 24;
    const int64_t minuteOfHour = (ms / 60000) % 60;
    // Plain digits: a number format would group a uptime of a thousand days.
    const auto whole = [](double total) { return QString::number(static_cast<int64_t>(std::trunc(total))); };
    if (totalDays >= 1) {
        return Text("common.uptimeDays", {whole(totalDays), QString::number(hourOfDay)});
    }
    if (totalHours >= 1) {
        return Text("common.uptimeHours", {whole(totalHours), QString::number(minuteOfHour)});
    }
    return Text("common.uptimeMinutes", {whole(totalMinutes)});
}

} // namespace DisplayFormat

DisplayFormatSingleton* DisplayFormatSingleton::create(QQmlEngine* qmlEngine, QJSEngine*)
{
    return new DisplayFormatSingleton(qmlEngine);
}

QString DisplayFormatSingleton::bytesAdaptive(double bytes) const
{
    return DisplayFormat::BytesAdaptive(static_cast<int64_t>(bytes));
}

QString DisplayFormatSingleton::rate(double bytesPerSecond) const { return DisplayFormat::Rate(bytesPerSecond); }

QString DisplayFormatSingleton::load(const QVariant& value) const
{
    if (!value.isValid() || value.isNull()) {
        return DisplayFormat::Load(std::nullopt);
    }
    return DisplayFormat::Load(value.toDouble());
}

QString DisplayFormatSingleton::uptime(double seconds) const
{
    return DisplayFormat::Uptime(std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000)));
}

} // namespace Tollgard::App::Controls
