#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <time.h>

// The UI thread's heartbeat: a timer due every millisecond, and the longest
// gap between its ticks while it runs. A tick is due every millisecond, so
// the stall is what a gap exceeds that by.
//
// With TOLLGARD_STALL_AT set, Stop() names the longest gap on standard error
// in CLOCK_MONOTONIC seconds, the clock `perf record -k CLOCK_MONOTONIC`
// stamps its samples with: `perf script --time FROM,TO --tid UI` then shows
// what the UI thread did in it. It also gives the UI thread's own processor
// time in that gap and the most it had in any gap, which other processes on
// a loaded machine do not lengthen.
class UiStallWatch {
public:
    UiStallWatch() : m_diagnose(std::getenv("TOLLGARD_STALL_AT") != nullptr)
    {
        m_heart.setTimerType(Qt::PreciseTimer);
        m_heart.setInterval(1);
        QObject::connect(&m_heart, &QTimer::timeout, [this] {
            const auto gap = m_beat.restart();
            double busy = 0;
            if (m_diagnose) {
                const double cpu = Seconds(CLOCK_THREAD_CPUTIME_ID);
                busy = cpu - m_cpuAtBeat;
                m_cpuAtBeat = cpu;
                m_busiestGap = std::max(m_busiestGap, busy);
            }
            if (gap > m_longestGap) {
                m_longestGap = gap;
                m_longestBusy = busy;
                m_longestEnd = Seconds(CLOCK_MONOTONIC);
            }
        });
    }

    void Start()
    {
        m_longestGap = 0;
        m_longestEnd = 0;
        m_longestBusy = 0;
        m_busiestGap = 0;
        m_cpuAtBeat = Seconds(CLOCK_THREAD_CPUTIME_ID);
        m_cpuAtStart = m_cpuAtBeat;
        m_wallAtStart = Seconds(CLOCK_MONOTONIC);
        m_beat.start();
        m_heart.start();
    }
    void Stop()
    {
        m_heart.stop();
        if (m_diagnose && m_longestGap > 1) {
            std::fprintf(stderr,
                         "longest UI-thread gap %lld ms (%.1f ms of it on the processor; the busiest gap %.1f ms; "
                         "%.0f of %.0f ms on the processor while watched): CLOCK_MONOTONIC %.6f,%.6f\n",
                         static_cast<long long>(m_longestGap), m_longestBusy * 1e3, m_busiestGap * 1e3,
                         (Seconds(CLOCK_THREAD_CPUTIME_ID) - m_cpuAtStart) * 1e3,
                         (Seconds(CLOCK_MONOTONIC) - m_wallAtStart) * 1e3,
                         m_longestEnd - static_cast<double>(m_longestGap) / 1e3, m_longestEnd);
        }
    }
    double LongestStallMs() const { return static_cast<double>(std::max<qint64>(m_longestGap - 1, 0)); }

private:
    static double Seconds(clockid_t clock)
    {
        timespec now{};
        clock_gettime(clock, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }

    const bool m_diagnose;
    QTimer m_heart;
    QElapsedTimer m_beat;
    qint64 m_longestGap = 0;
    double m_longestEnd = 0;
    double m_longestBusy = 0;
    double m_busiestGap = 0;
    double m_cpuAtBeat = 0;
    double m_cpuAtStart = 0;
    double m_wallAtStart = 0;
};
