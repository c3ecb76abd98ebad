#pragma once

#include "core/dyndns/INoIpUpdateService.h"

#include <QHostAddress>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace Tollgard::Core::DynDns {

// Sends the No-IP update request (a GET with Basic authentication, naming
// only the host name: the provider records the address the request comes
// from) and reads the provider's status-token reply.
class NoIpUpdateService : public INoIpUpdateService {
public:
    static constexpr std::chrono::milliseconds RequestTimeout{10'000};

    struct Settings {
        // The update address up to the host-name value.
        QString UpdateEndpoint = QStringLiteral("https://dynupdate.no-ip.com/nic/update?hostname=");
        // The provider asks for the updater's name, version and a contact.
        QString UserAgent = QStringLiteral("Tollgard Tollgard-Linux/0.1 (dynamic-DNS updater)");
        std::chrono::milliseconds Timeout = RequestTimeout;
    };

    using InterfaceLookup = std::function<std::optional<QHostAddress>(PreferredNetworkInterface)>;

    // The lookup finds the local address of a Wi-Fi or cellular interface;
    // by default LocalNetworkInterfaceLookup::FindLocalAddress.
    NoIpUpdateService();
    explicit NoIpUpdateService(Settings settings, InterfaceLookup lookup = {});

    QCoro::Task<NoIpUpdateResult> UpdateAsync(NoIpCredentials account, PreferredNetworkInterface kind,
                                              Async::CancellationToken token) override;

    // "<token>[ <rest>]" as the provider answers, already trimmed.
    static NoIpUpdateResult ParseResponse(const QString& reply);
    // The Authorization header value: Basic over the UTF-8 of "user:password".
    static QByteArray BasicAuthorization(const QString& username, const QString& password);

private:
    Settings m_settings;
    InterfaceLookup m_lookup;
};

} // namespace Tollgard::Core::DynDns
