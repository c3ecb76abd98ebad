#pragma once

#include "core/common/Json.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <tuple>

namespace Tollgard::Core::Endpoints {

// Values outside the named ones are kept as they are read.
enum class EndpointType : std::int32_t {
    ProxmoxVe = 0,
    Pbs = 1,
    Ssh = 2,
    WindowsSsh = 3,
    Esxi = 4,
    WindowsRdp = 5,
};

// Which kind of stored credential CredentialId refers to.
enum class AuthMethod : std::int32_t {
    None = 0,
    ApiKey = 1,
    Identity = 2,
    SshKey = 3,
};

struct EndpointAuth {
    AuthMethod Method{};
    std::optional<QUuid> CredentialId;
    // The user name kept on the endpoint itself, for the SSH-key method.
    std::optional<QString> Username;
    // Inline secrets of older endpoints; credential migration copies them into
    // stored credentials and leaves them here.
    std::optional<QString> Token;
    std::optional<QString> Password;

    static EndpointAuth None() { return {}; }

    // Presence only: no store is asked whether the credential exists.
    bool IsValid() const;

    bool operator==(const EndpointAuth&) const = default;
};

struct EndpointConfig {
    QUuid Id;
    EndpointType Type{};
    QString DisplayName;
    // As the user entered it: an HTTPS base address for the Proxmox kinds, a
    // host with an optional port for the others.
    QString Url;
    EndpointAuth Auth;
    bool IsEnabled = true;
    bool AutoRefreshEnabled = true;
    std::int32_t RefreshIntervalSeconds = 10;
    bool IsDemo = false;

    // A new endpoint with a fresh random id and the default flags.
    static EndpointConfig Create(EndpointType type, const QString& displayName, const QString& url,
                                 const EndpointAuth& auth);

    bool operator==(const EndpointConfig&) const = default;
};

inline auto JsonFields(Json::Tag<EndpointAuth>)
{
    using A = EndpointAuth;
    return std::tuple{Json::Required("Method", &A::Method), Json::Optional("CredentialId", &A::CredentialId),
                      Json::Optional("Username", &A::Username), Json::Optional("Token", &A::Token),
                      Json::Optional("Password", &A::Password)};
}

inline auto JsonFields(Json::Tag<EndpointConfig>)
{
    using E = EndpointConfig;
    return std::tuple{Json::Required("Id", &E::Id),
                      Json::Required("Type", &E::Type),
                      Json::Required("DisplayName", &E::DisplayName),
                      Json::Required("Url", &E::Url),
                      Json::Required("Auth", &E::Auth),
                      Json::Optional("IsEnabled", &E::IsEnabled),
                      Json::Optional("AutoRefreshEnabled", &E::AutoRefreshEnabled),
                      Json::Optional("RefreshIntervalSeconds", &E::RefreshIntervalSeconds),
                      Json::Optional("IsDemo", &E::IsDemo)};
}

} // namespace Tollgard::Core::Endpoints
