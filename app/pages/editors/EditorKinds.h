#pragma once

#include "core/endpoints/EndpointConfig.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>

namespace Tollgard::App::Pages::Editors {

// What the endpoint editor offers for each kind: how it signs in, how the
// method pickers name the methods, what its address looks like.

inline bool IsProxmox(Core::Endpoints::EndpointType type)
{
    return type == Core::Endpoints::EndpointType::ProxmoxVe || type == Core::Endpoints::EndpointType::Pbs;
}

inline bool IsSshKind(Core::Endpoints::EndpointType type)
{
    using Core::Endpoints::EndpointType;
    return type == EndpointType::Ssh || type == EndpointType::WindowsSsh || type == EndpointType::Esxi;
}

QList<Core::Endpoints::AuthMethod> MethodsOffered(Core::Endpoints::EndpointType type);
// What the method pickers show for a method, in the applied language (the
// stored value stays the method itself).
QString MethodLabel(Core::Endpoints::AuthMethod method);
QStringList MethodLabels(const QList<Core::Endpoints::AuthMethod>& methods);
QString UrlPlaceholderOf(Core::Endpoints::EndpointType type);

// The parts of the form that follow the kind and the method: the Proxmox
// certificate test and host SSH access, the login's pickers, the identity's
// SSH or RDP test.
enum class FormPart { Cert, HostSsh, ApiKey, Identity, SshKey, IdentitySshTest, IdentityRdpTest };
inline constexpr std::size_t FormPartCount = 7;
// Whether an endpoint of the kind that signs in with the method shows the part.
bool Shows(FormPart part, Core::Endpoints::EndpointType type, Core::Endpoints::AuthMethod method);

} // namespace Tollgard::App::Pages::Editors
