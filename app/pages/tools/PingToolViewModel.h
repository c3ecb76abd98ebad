#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/tools/ToolRowModel.h"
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
class PingToolViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the tools tab")
    Q_PROPERTY(QString host READ Host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(bool running READ Running NOTIFY runningChanged)
    Q_PROPERTY(QString startStopText READ StartStopText NOTIFY runningChanged)
    Q_PROPERTY(bool statsVisible READ StatsVisible NOTIFY statsVisibleChanged)
    Q_PROPERTY(QString statsText READ StatsText NOTIFY statsTextChanged)
    Q_PROPERTY(ToolRowModel* rows READ Rows CONSTANT)

public:
    using Timing = PingTiming;

    explicit PingToolViewModel(Core::Diagnostics::IPingService& ping, Timing timing = {});

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/tools/PingToolPage.qml")); }

    QString Host() const { return m_host; }
    void setHost(const QString& host);
    bool Running() const { return m_running; }
    QString StartStopText() const;
    bool StatsVisible() const { return m_statsVisible; }
    QString StatsText() const { return m_statsText; }
    ToolRowModel* Rows() { return &m_rows; }

    // Starts a run with the typed host (nothing when it is blank), or stops
    // the running one.
    Q_INVOKABLE void startStop();

    // The statistics line for these counts and round trips.
    static QString StatsLine(int sent, int received, qint64 minimum, qint64 total, qint64 maximum);

Q_SIGNALS:
    void hostChanged();
    void runningChanged();
    void statsVisibleChanged();
    void statsTextChanged();

protected:
    void OnDisappearing() override { StopLoop(); }

private:
    QCoro::Task<> RunLoopAsync(QString host);
    void StopLoop();
    void AppendResult(int number, const Core::Diagnostics::PingProbeResult& result);
    void SetRunning(bool running);
    void SetStatsVisible(bool visible);

    Core::Diagnostics::IPingService& m_ping;
    Timing m_timing;
    QString m_host;
    bool m_running = false;
    bool m_statsVisible = false;
    QString m_statsText;
    ToolRowModel m_rows;
    int m_sent = 0;
    int m_received = 0;
    qint64 m_minimum = std::numeric_limits<qint64>::max();
    qint64 m_maximum = 0;
    qint64 m_total = 0;
    Framework::Generation m_runs{PageLifetime()};
};

} // namespace Tollgard::App::Pages
