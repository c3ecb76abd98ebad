#include "core/host/HostSshConfig.h"

#include "core/endpoints/SshTargetEndpoint.h"
#include "core/ssh/SshUrlParser.h"

namespace Tollgard::Core::Host {

Endpoints::EndpointConfig HostSshConfig::ToEndpointConfig(const Endpoints::EndpointConfig& apiEndpoint) const
{
    // The API address carries the API's own port (8006, 8007); only its host
    // is kept.
    const auto host = Ssh::SshUrlParser::ParseHostPort(apiEndpoint.Url, Port).Host;
    auto endpoint = Endpoints::MakeSshTargetEndpoint(
        EndpointId, Endpoints::EndpointType::Ssh, apiEndpoint.DisplayName + QStringLiteral(" (SSH)"),
        Ssh::SshUrlParser::FormatHostPort(host, Port), Method, CredentialId, Username);
    endpoint.IsDemo = apiEndpoint.IsDemo;
    return endpoint;
}

} // namespace Tollgard::Core::Host
