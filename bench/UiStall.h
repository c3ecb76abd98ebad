#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// The UI thread's heartbeat: a timer due every millisecond, and the longest
// gap between its ticks while it runs. A tick is due every millisecond, so
// the stall is what a gap exceeds that by.
class UiStallWatch {
public:
    UiStallWatch()
    {
        m_heart.setTimerType(Qt::PreciseTimer);
        m_heart.setInterval(1);
        QObject::connect(&m_heart, &QTimer::timeout,
                         [this] { m_longestGap = std::max(m_longestGap, m_beat.restart()); });
    }

    void Start()
    {
        m_longestGap = 0;
        m_beat.start();
        m_heart.start();
    }
    void Stop() { m_heart.stop(); }
    double LongestStallMs() const { return static_cast<double>(std::max<qint64>(m_longestGap - 1, 0)); }

private:
    QTimer m_heart;
    QElapsedTimer m_beat;
    qint64 m_longestGap = 0;
};
