#pragma once

#include "core/endpoints/EndpointConfig.h"

namespace Tollgard::Core::Endpoints {

// The display name of an endpoint made for a guest reached over SSH (Proxmox
// and ESXi Docker guests, Hyper-V guests): one fixed prefix, then the guest's
// VM id or name.
QString GuestDisplayName(const QString& guest);

// The endpoint through which the SSH services reach a stored SSH target (a
// guest or a node that is not an endpoint of its own). It has the default
// flags; the user name is carried only for the SSH-key method, the other
// methods take it from their credential.
EndpointConfig MakeSshTargetEndpoint(const QUuid& id, EndpointType type, const QString& displayName,
                                     const QString& url, AuthMethod method, const QUuid& credentialId,
                                     const std::optional<QString>& username);

} // namespace Tollgard::Core::Endpoints
