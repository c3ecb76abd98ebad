#pragma once

#include "app/pages/tools/ProbeRunViewModel.h"
#include "core/diagnostics/IPingService.h"

#include <chrono>
#include <limits>

namespace Tollgard::App::Pages {

struct PingTiming {
    int ProbeTimeoutMs = 3000;
    // After each result, before the next probe.
    std::chrono::milliseconds Pause{1000};
};

// Pings one host once a second until stopped: a line per probe, the newest
// on top, and the run's statistics. A run stops when the button is pressed
// again and whenever the page stops being shown; a reply that arrives after
// its run stopped is dropped, never counted in a newer run.
class PingToolViewModel : public ProbeRunViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the tools tab")
    Q_PROPERTY(bool statsVisible READ StatsVisible NOTIFY statsVisibleChanged)
    Q_PROPERTY(QString statsText READ StatsText NOTIFY statsTextChanged)

public:
    using Timing = PingTiming;

    explicit PingToolViewModel(Core::Diagnostics::IPingService& ping, Timing timing = {});

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/tools/PingToolPage.qml")); }

    bool StatsVisible() const { return m_statsVisible; }
    QString StatsText() const { return m_statsText; }

    // The statistics line for these counts and round trips.
    static QString StatsLine(int sent, int received, qint64 minimum, qint64 total, qint64 maximum);

Q_SIGNALS:
    void statsVisibleChanged();
    void statsTextChanged();

protected:
    void OnRunStarting() override;
    QCoro::Task<> RunProbesAsync(Framework::Guard guard, QString host) override;

private:
    void AppendResult(int number, const Core::Diagnostics::PingEcho& result);
    void SetStatsVisible(bool visible);

    Core::Diagnostics::IPingService& m_ping;
    Timing m_timing;
    bool m_statsVisible = false;
    QString m_statsText;
    int m_sent = 0;
    int m_received = 0;
    qint64 m_minimum = std::numeric_limits<qint64>::max();
    qint64 m_maximum = 0;
    qint64 m_total = 0;
};

} // namespace Tollgard::App::Pages
