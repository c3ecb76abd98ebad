#pragma once

#include "app/controls/HistoryCharts.h"
#include "app/pages/parts/rows/RowListModel.h"
#include "core/host/HostSystemStats.h"

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration>

#include <random>

namespace Tollgard::App::Pages::Detail {

// The host statistics card of a Linux or Windows host: CPU with one row per
// core, the load averages with their history, memory, network, disk and
// uptime, filled whole from one poll. The load history lives as long as the
// page, holds at most MaxLoadSamples and, on a demonstration endpoint,
// starts with a few samples around the first reading.
class HostStatsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the detail page")
    Q_PROPERTY(bool visible READ Visible NOTIFY changed)
    Q_PROPERTY(QString cpuTitle READ CpuTitle NOTIFY changed)
    Q_PROPERTY(double cpuPercent READ CpuPercent NOTIFY changed)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* cores READ Cores CONSTANT)
    Q_PROPERTY(QString cpuBreakdown READ CpuBreakdown NOTIFY changed)
    Q_PROPERTY(QVariantList loadSamples READ LoadSamplesForChart NOTIFY changed)
    Q_PROPERTY(bool loadHintVisible READ LoadHintVisible NOTIFY changed)
    Q_PROPERTY(QString loadText READ LoadText NOTIFY changed)
    Q_PROPERTY(double memoryPercent READ MemoryPercent NOTIFY changed)
    Q_PROPERTY(QString memoryText READ MemoryText NOTIFY changed)
    Q_PROPERTY(QString networkText READ NetworkText NOTIFY changed)
    Q_PROPERTY(QString diskUsageText READ DiskUsageText NOTIFY changed)
    Q_PROPERTY(QString diskIoText READ DiskIoText NOTIFY changed)
    Q_PROPERTY(QString uptimeText READ UptimeText NOTIFY changed)

public:
    static constexpr int MaxLoadSamples = 60;
    static constexpr int DemoSeedSamples = 8;

    explicit HostStatsViewModel(QObject* parent = nullptr);

    void Apply(const Core::Host::HostSystemStats& stats, bool isDemo);
    void Hide();

    bool Visible() const { return m_visible; }
    QString CpuTitle() const { return m_cpuTitle; }
    double CpuPercent() const { return m_cpuPercent; }
    RowListModel* Cores() { return &m_cores; }
    QString CpuBreakdown() const { return m_cpuBreakdown; }
    const QList<Controls::LoadSample>& LoadSamples() const { return m_loadSamples; }
    QVariantList LoadSamplesForChart() const;
    bool LoadHintVisible() const { return m_loadSamples.size() < 2; }
    QString LoadText() const { return m_loadText; }
    double MemoryPercent() const { return m_memoryPercent; }
    QString MemoryText() const { return m_memoryText; }
    QString NetworkText() const { return m_networkText; }
    QString DiskUsageText() const { return m_diskUsageText; }
    QString DiskIoText() const { return m_diskIoText; }
    QString UptimeText() const { return m_uptimeText; }

Q_SIGNALS:
    void changed();

private:
    bool m_visible = false;
    QString m_cpuTitle;
    double m_cpuPercent = 0;
    RowListModel m_cores;
    QString m_cpuBreakdown;
    QList<Controls::LoadSample> m_loadSamples;
    QString m_loadText;
    double m_memoryPercent = 0;
    QString m_memoryText;
    QString m_networkText;
    QString m_diskUsageText;
    QString m_diskIoText;
    QString m_uptimeText;
    std::minstd_rand m_random{std::random_device{}()};
};

} // namespace Tollgard::App::Pages::Detail
