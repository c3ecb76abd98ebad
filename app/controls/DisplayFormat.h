#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstdint>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace Tollgard::App::Controls {

// Short texts for the figures that cards and detail rows show. Numbers follow
// the given locale (the default locale, which start-up sets from the UI
// language); kilo, mega and giga are powers of two.
namespace DisplayFormat {

// Gigabytes from 1 GiB up, megabytes below (a 500-byte file is 0.0 MB).
QString BytesAdaptive(int64_t bytes, const QLocale& locale = QLocale());
// Megabytes, kilobytes or bytes per second.
QString Rate(double bytesPerSecond, const QLocale& locale = QLocale());
// A load average, or a dash when there is none.
QString Load(std::optional<double> value, const QLocale& locale = QLocale());
// Days and hours, hours and minutes, or minutes, in the UI language.
QString Uptime(std::chrono::milliseconds uptime);

// The number formats, shared with the charts' axis labels.
QString SizeNumber(double value, const QLocale& locale = QLocale());
QString ByteRateNumber(double value, const QLocale& locale = QLocale());
QString LoadNumber(double value, const QLocale& locale = QLocale());

} // namespace DisplayFormat

// DisplayFormat for markup (QML: DisplayFormat.rate(x)).
class DisplayFormatSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(DisplayFormat)
    QML_SINGLETON

public:
    explicit DisplayFormatSingleton(QObject* parent = nullptr) : QObject(parent) {}
    static DisplayFormatSingleton* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    Q_INVOKABLE QString bytesAdaptive(double bytes) const;
    Q_INVOKABLE QString rate(double bytesPerSecond) const;
    // undefined or null: no value.
    Q_INVOKABLE QString load(const QVariant& value) const;
    Q_INVOKABLE QString uptime(double seconds) const;
};

} // namespace Tollgard::App::Controls
