#pragma once

#include "core/common/Json.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/endpoints/SshTargetEndpoint.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <tuple>

namespace Tollgard::Core::Esxi {

// SSH access to the Docker host inside an ESXi virtual machine; one per ESXi
// endpoint and VM id.
struct EsxiGuestDockerConfig {
    QUuid Id;
    QUuid EsxiEndpointId;
    std::int32_t VmId = 0;
    // An address or host name, optionally with a port (22 when none).
    QString IpAddress;
    Endpoints::AuthMethod Method{};
    QUuid CredentialId;
    // Used only with the SSH-key method.
    std::optional<QString> Username;

    // A Linux SSH endpoint under this configuration's id, so the guest's
    // host-key pin is kept apart from the ESXi host's.
    Endpoints::EndpointConfig ToEndpointConfig() const;

    bool operator==(const EsxiGuestDockerConfig&) const = default;
};

inline auto JsonFields(Json::Tag<EsxiGuestDockerConfig>)
{
    using C = EsxiGuestDockerConfig;
    return std::tuple_cat(std::tuple{Json::Required("Id", &C::Id), Json::Required("EsxiEndpointId", &C::EsxiEndpointId),
                                     Json::Required("VmId", &C::VmId)},
                          Endpoints::SshTargetJsonFields<C>());
}

} // namespace Tollgard::Core::Esxi
