#pragma once

#include "core/endpoints/EndpointConfig.h"
#include "core/monitoring/EndpointPollResult.h"

#include <QDateTime>

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

// Demonstration endpoints are never contacted. Every service answers one
// through DemoAnswer with canned data that lives beside the service, in its
// own area (HostDemoData, DockerDemoData, ProxmoxDemoData, ...): succeeded
// now, with the latency the service reports for it, if any.
namespace Tollgard::Core::Monitoring {

template<typename T>
EndpointPollResult<T> DemoAnswer(Endpoints::EndpointConfig endpoint, T data,
                                 std::optional<std::chrono::milliseconds> latency = std::nullopt)
{
    return EndpointPollResult<T>::Success(std::move(endpoint), std::move(data), QDateTime::currentDateTimeUtc(),
                                          latency);
}

// The figures of demonstration data: every call builds new records; figures
// called jittered are drawn afresh each time so a polling page shows gently
// moving values, the rest is fixed. Safe to call from any thread.
namespace Demo {

// Uniform in [0, 1).
double Random();
// value + (r - 0.5) * spread, clamped to 0..100; r uniform in [0, 1).
double Jitter(double value, double spread);
// value + (r - 0.5) * fraction * value, cut toward zero; not clamped.
std::int64_t JitterBytes(std::int64_t value, double fraction);
// Rounded to that many decimals, ties to even (the FPU's default rounding mode).
double Round(double value, int places);
// The days and hours as one duration.
std::chrono::milliseconds DaysHours(int days, int hours);

} // namespace Demo

} // namespace Tollgard::Core::Monitoring
