#pragma once

#include "core/docker/DockerContainerSummary.h"

#include <QList>
#include <QString>

// Canned records for demonstration endpoints (see Monitoring::DemoAnswer).
namespace Tollgard::Core::Docker::DockerDemoData {

QList<DockerContainerSummary> Containers();

// The id of the first demonstration container; the demonstration Proxmox
// guest 102 carries it as its name.
inline constexpr const char* FirstContainerId = "docker-host";

} // namespace Tollgard::Core::Docker::DockerDemoData
