#pragma once

#include "core/common/Json.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <tuple>

namespace Tollgard::Core::Docker {

// The container states the Docker CLI reports; pages only tell Running apart
// from the rest. Exited is the state of a stopped container.
enum class DockerContainerState : std::int32_t {
    Running = 0,
    Exited = 1,
    Paused = 2,
    Restarting = 3,
    Unknown = 4,
};

// One container with the figures of its statistics sample. The seven figures
// are all absent when the container had no statistics line, and each is
// absent on its own when its text could not be read.
struct DockerContainerSummary {
    QString Id;
    QString Name;
    QString Image;
    DockerContainerState State = DockerContainerState::Unknown;
    QString StatusText;
    std::optional<double> CpuUsagePercent;
    std::optional<std::int64_t> MemoryUsageBytes;
    std::optional<std::int64_t> MemoryLimitBytes;
    std::optional<std::int64_t> NetworkReceivedBytes;
    std::optional<std::int64_t> NetworkSentBytes;
    std::optional<std::int64_t> BlockReadBytes;
    std::optional<std::int64_t> BlockWrittenBytes;

    bool operator==(const DockerContainerSummary&) const = default;
};

// One line of `docker ps --format '{{json .}}'`.
struct DockerPsRaw {
    std::optional<QString> Id;
    std::optional<QString> Names;
    std::optional<QString> Image;
    std::optional<QString> State;
    std::optional<QString> Status;

    bool operator==(const DockerPsRaw&) const = default;
};

// One line of `docker stats --no-stream --format '{{json .}}'`.
struct DockerStatsRaw {
    std::optional<QString> Id;
    std::optional<QString> Container;
    std::optional<QString> Name;
    std::optional<QString> CpuPerc;
    std::optional<QString> MemUsage;
    std::optional<QString> NetIO;
    std::optional<QString> BlockIO;

    bool operator==(const DockerStatsRaw&) const = default;
};

inline auto JsonFields(Json::Tag<DockerPsRaw>)
{
    using R = DockerPsRaw;
    return std::tuple{Json::Optional("ID", &R::Id), Json::Optional("Names", &R::Names),
                      Json::Optional("Image", &R::Image), Json::Optional("State", &R::State),
                      Json::Optional("Status", &R::Status)};
}

inline auto JsonFields(Json::Tag<DockerStatsRaw>)
{
    using R = DockerStatsRaw;
    return std::tuple{Json::Optional("ID", &R::Id),
                      Json::Optional("Container", &R::Container),
                      Json::Optional("Name", &R::Name),
                      Json::Optional("CPUPerc", &R::CpuPerc),
                      Json::Optional("MemUsage", &R::MemUsage),
                      Json::Optional("NetIO", &R::NetIO),
                      Json::Optional("BlockIO", &R::BlockIO)};
}

} // namespace Tollgard::Core::Docker
