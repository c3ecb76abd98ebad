#pragma once

#include "core/common/Json.h"
#include "core/common/WorkloadJson.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <tuple>

namespace Tollgard::Core::HyperV {

// One virtual machine of a Hyper-V host. Machines are addressed by Name;
// Id (the VM's GUID as text) serves the console.
struct HyperVVmSummary {
    std::optional<QString> Id;
    QString Name;
    QString State;
    double CpuUsagePercent = 0;
    std::int64_t MemoryAssignedBytes = 0;
    std::int64_t UptimeSeconds = 0;

    bool operator==(const HyperVVmSummary&) const = default;
};

// One machine as the listing script prints it. A missing number reads as 0;
// a value of another JSON type fails the listing.
struct HyperVVmRaw {
    std::optional<QString> Id;
    std::optional<QString> Name;
    std::optional<QString> State;
    double CpuUsagePercent = 0;
    std::int64_t MemoryAssignedBytes = 0;
    std::int64_t UptimeSeconds = 0;

    bool operator==(const HyperVVmRaw&) const = default;
};

inline auto JsonFields(Json::Tag<HyperVVmRaw>)
{
    using R = HyperVVmRaw;
    return std::tuple{Json::Optional("Id", &R::Id),
                      Json::Optional("Name", &R::Name),
                      Json::Optional("State", &R::State),
                      Json::Optional("CpuUsagePercent", &R::CpuUsagePercent),
                      Json::Optional("MemoryAssignedBytes", &R::MemoryAssignedBytes),
                      Json::Optional("UptimeSeconds", &R::UptimeSeconds)};
}

} // namespace Tollgard::Core::HyperV
