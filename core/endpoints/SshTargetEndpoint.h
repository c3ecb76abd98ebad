#pragma once

#include "core/common/Json.h"
#include "core/endpoints/EndpointConfig.h"

#include <tuple>

namespace Tollgard::Core::Endpoints {

// The display name of an endpoint made for a guest reached over SSH (Proxmox
// and ESXi Docker guests, Hyper-V guests): one fixed prefix, then the guest's
// VM id or name.
QString GuestDisplayName(const QString& guest);

// The endpoint through which the SSH services reach a stored SSH target (a
// guest or a node that is not an endpoint of its own). It has the default
// flags; the user name is carried only for the SSH-key method, the other
// methods take it from their credential.
EndpointConfig MakeSshTargetEndpoint(const QUuid& id, EndpointType type, const QString& displayName, const QString& url,
                                     AuthMethod method, const QUuid& credentialId,
                                     const std::optional<QString>& username);

// What every stored SSH target record (Proxmox and ESXi Docker guests,
// Hyper-V guests) shares: members IpAddress, Method, CredentialId and
// Username, in that order at the end of the record. Their JSON members, for
// the record's JsonFields after its own leading members; C may be a stored
// form that derives from the record.
template<typename C>
auto SshTargetJsonFields()
{
    return std::tuple{Json::Required<C, QString>("IpAddress", &C::IpAddress),
                      Json::Required<C, AuthMethod>("Method", &C::Method),
                      Json::Required<C, QUuid>("CredentialId", &C::CredentialId),
                      Json::Optional<C, std::optional<QString>>("Username", &C::Username)};
}

// The endpoint of such a record, under the record's own id.
template<typename C>
EndpointConfig SshTargetEndpointOf(const C& config, EndpointType type, const QString& guest)
{
    return MakeSshTargetEndpoint(config.Id, type, GuestDisplayName(guest), config.IpAddress, config.Method,
                                 config.CredentialId, config.Username);
}

} // namespace Tollgard::Core::Endpoints
