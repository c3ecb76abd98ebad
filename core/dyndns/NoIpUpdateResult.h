#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace Tollgard::Core::DynDns {

// Which network interface a forced update is sent through.
enum class PreferredNetworkInterface : std::int32_t {
    Automatic = 0,
    WiFi = 1,
    Cellular = 2,
};

// The outcome of one dynamic-DNS update.
struct NoIpUpdateResult {
    bool Success = false;
    QString Message;
    std::optional<QString> ResolvedIp;

    static NoIpUpdateResult Ok(QString message, std::optional<QString> resolvedIp)
    {
        return {true, std::move(message), std::move(resolvedIp)};
    }
    static NoIpUpdateResult Fail(QString message) { return {false, std::move(message), std::nullopt}; }

    bool operator==(const NoIpUpdateResult&) const = default;
};

} // namespace Tollgard::Core::DynDns
