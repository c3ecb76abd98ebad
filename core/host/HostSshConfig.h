#pragma once

#include "core/common/Json.h"
#include "core/endpoints/EndpointConfig.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <tuple>

namespace Tollgard::Core::Host {

// SSH access to the node behind a Proxmox VE or Backup Server endpoint; one
// per such endpoint, keyed by its id.
struct HostSshConfig {
    QUuid EndpointId;
    std::int32_t Port = 22;
    Endpoints::AuthMethod Method = Endpoints::AuthMethod::None;
    QUuid CredentialId;
    // Used only with the SSH-key method.
    std::optional<QString> Username;

    // The SSH endpoint of the node behind apiEndpoint. It shares the API
    // endpoint's id, so its host-key pin is kept under that id (apart from
    // the API's certificate pin), and is a demonstration endpoint exactly
    // when the API endpoint is one.
    Endpoints::EndpointConfig ToEndpointConfig(const Endpoints::EndpointConfig& apiEndpoint) const;

    bool operator==(const HostSshConfig&) const = default;
};

inline auto JsonFields(Json::Tag<HostSshConfig>)
{
    using C = HostSshConfig;
    return std::tuple{Json::Required("EndpointId", &C::EndpointId), Json::Optional("Port", &C::Port),
                      Json::Required("Method", &C::Method), Json::Required("CredentialId", &C::CredentialId),
                      Json::Optional("Username", &C::Username)};
}

} // namespace Tollgard::Core::Host
