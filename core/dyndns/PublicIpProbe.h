#pragma once

#include "core/dyndns/IPublicIpProbe.h"

#include <QUrl>

#include <chrono>

namespace Tollgard::Core::DynDns {

// Asks a public address-echo service (its reply body is the caller's address
// as plain text). Failures, time-outs and cancellation give no address.
class PublicIpProbe : public IPublicIpProbe {
public:
    static constexpr std::chrono::milliseconds RequestTimeout{5000};

    struct Settings {
        QUrl EchoUrl = QUrl(QStringLiteral("https://api.ipify.org/"));
        std::chrono::milliseconds Timeout = RequestTimeout;
    };

    PublicIpProbe() = default;
    explicit PublicIpProbe(Settings settings) : m_settings(std::move(settings)) {}

    QCoro::Task<std::optional<QString>> GetCurrentIpAsync(Async::CancellationToken token) override;

private:
    Settings m_settings;
};

} // namespace Tollgard::Core::DynDns
