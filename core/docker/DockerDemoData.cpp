#include "core/docker/DockerDemoData.h"

#include "core/monitoring/DemoAnswer.h"

namespace Tollgard::Core::Docker::DockerDemoData {

using namespace Monitoring::Demo;

QList<DockerContainerSummary> Containers()
{
    const QString up = QStringLiteral("Up 3 days");
    DockerContainerSummary web{QString::fromLatin1(FirstContainerId), QStringLiteral("web"),
                               QStringLiteral("nginx:1.27"), DockerContainerState::Running, up};
    web.CpuUsagePercent = Jitter(1.2, 1.5);
    web.MemoryUsageBytes = JitterBytes(47185920, 0.2);
    web.MemoryLimitBytes = 536870912;
    web.NetworkReceivedBytes = 230686720;
    web.NetworkSentBytes = 356515840;
    web.BlockReadBytes = 12582912;
    web.BlockWrittenBytes = 3145728;

    DockerContainerSummary db{QStringLiteral("3f2a9c41d7b0"), QStringLiteral("postgres"), QStringLiteral("postgres:16"),
                              DockerContainerState::Running, up};
    db.CpuUsagePercent = Jitter(3.5, 2);
    db.MemoryUsageBytes = JitterBytes(188743680, 0.15);
    db.MemoryLimitBytes = 1073741824;
    db.NetworkReceivedBytes = 99614720;
    db.NetworkSentBytes = 62914560;
    db.BlockReadBytes = 220200960;
    db.BlockWrittenBytes = 89128960;

    // Stopped: no statistics row, so every figure is absent.
    const DockerContainerSummary backup{QStringLiteral("9b7e51c0a4d2"), QStringLiteral("backup"),
                                        QStringLiteral("restic/restic:0.16"), DockerContainerState::Exited,
                                        QStringLiteral("Exited (0) 5 hours ago")};
    return {web, db, backup};
}

} // namespace Tollgard::Core::Docker::DockerDemoData
