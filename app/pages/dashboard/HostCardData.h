#pragma once

#include "app/theme/Tone.h"

#include <QString>

#include <optional>

namespace Tollgard::App::Pages {

// What one successful poll gives a dashboard card: texts formatted for
// display, the two usage figures behind the gauges and the severity, and the
// switches of the optional lines. A new record per result; never changed once
// a row holds it.
struct HostCardData {
    // The status dot's tone; none: the row's fallback tone.
    std::optional<Theme::Tone> StatusDot;
    QString LatencyText;
    QString CoresText;
    QString RamText;
    QString DiskText;
    QString UptimeText;
    double CpuPercent = 0;
    double RamPercent = 0;
    bool HasThroughputData = false;
    QString NetworkRateText = QStringLiteral("");
    QString DiskRateText = QStringLiteral("");
    bool HasStorageSummary = false;
    QString StorageSummaryText = QStringLiteral("");
    bool HasLoadGauge = false;
    double LoadPercent = 0;
    bool ShowContainersSummary = false;
    QString ContainersSummaryText = QStringLiteral("");
    bool HasSwapSummary = false;
    QString SwapSummaryText = QStringLiteral("");
    bool HasGauges = true;
    QString MinimalStatusTitle = QStringLiteral("");
    QString MinimalStatusSubtitle = QStringLiteral("");
};

} // namespace Tollgard::App::Pages
