#pragma once

#include "core/network/IIpGeolocationService.h"

#include <QUrl>

#include <chrono>
#include <optional>

namespace Tollgard::Core::Network {

struct PrimaryGeolocationConnection {
    std::optional<QString> Org;
    std::optional<QString> Isp;

    bool operator==(const PrimaryGeolocationConnection&) const = default;
};

// The first provider's reply (ipwho.is).
struct PrimaryGeolocationReply {
    std::optional<QString> Ip;
    std::optional<bool> Success;
    std::optional<QString> Message;
    std::optional<QString> City;
    std::optional<QString> Region;
    std::optional<QString> Country;
    std::optional<QString> CountryCode;
    std::optional<PrimaryGeolocationConnection> Connection;

    bool operator==(const PrimaryGeolocationReply&) const = default;
};

// The second provider's reply (ipapi.co).
struct FallbackGeolocationReply {
    std::optional<QString> Ip;
    std::optional<QString> City;
    std::optional<QString> Region;
    std::optional<QString> CountryName;
    std::optional<QString> CountryCode;
    std::optional<QString> Org;
    std::optional<bool> Error;
    std::optional<QString> Reason;

    bool operator==(const FallbackGeolocationReply&) const = default;
};

class IpGeolocationService : public IIpGeolocationService {
public:
    static constexpr std::chrono::milliseconds RequestTimeout{5000};

    // Where the two providers live (tests point them at a local server).
    struct Settings {
        // The escaped address is appended; alone it describes the caller.
        QString PrimaryBaseUrl = QStringLiteral("https://ipwho.is/");
        QString FallbackOwnAddressUrl = QStringLiteral("https://ipapi.co/json/");
        // Around the escaped address.
        QString FallbackPrefix = QStringLiteral("https://ipapi.co/");
        QString FallbackSuffix = QStringLiteral("/json/");
    };

    IpGeolocationService() = default;
    explicit IpGeolocationService(Settings settings) : m_settings(std::move(settings)) {}

    QCoro::Task<IpGeolocationLookup> GetLocationAsync(QString ip, Async::CancellationToken cancellationToken) override;

    // The request addresses for an ip (null, empty or blank: the caller's own).
    QUrl PrimaryUrl(const QString& ip) const;
    QUrl FallbackUrl(const QString& ip) const;

    // Reads a reply body; none for the JSON literal null. Raises FormatError
    // for anything unreadable.
    static std::optional<PrimaryGeolocationReply> ReadPrimaryReply(const QByteArray& body);
    static std::optional<FallbackGeolocationReply> ReadFallbackReply(const QByteArray& body);

private:
    QCoro::Task<IpGeolocationLookup> TryPrimaryProviderAsync(QString ip, Async::CancellationToken token) const;
    QCoro::Task<IpGeolocationLookup> TryFallbackProviderAsync(QString ip, Async::CancellationToken token) const;
    // The address to send for a host: its own when it is a public address,
    // the first of a name's addresses when all of them are public, and none
    // otherwise (also when the name does not resolve in time), with why.
    static QCoro::Task<Result<QString>> PublicAddressOfAsync(QString host, Async::CancellationToken token);
    // Why a provider gave no answer, to the network log category.
    static void Log(const QString& line);

    Settings m_settings;
};

} // namespace Tollgard::Core::Network
