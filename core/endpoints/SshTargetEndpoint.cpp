#include "core/endpoints/SshTargetEndpoint.h"

namespace Tollgard::Core::Endpoints {

QString GuestDisplayName(const QString& guest) { return QStringLiteral("Guest ") + guest; }

EndpointConfig MakeSshTargetEndpoint(const QUuid& id, EndpointType type, const QString& displayName, const QString& url,
                                     AuthMethod method, const QUuid& credentialId,
                                     const std::optional<QString>& username)
{
    return EndpointConfig{
        .Id = id,
        .Type = type,
        .DisplayName = displayName,
        .Url = url,
        .Auth = EndpointAuth{.Method = method,
                             .CredentialId = credentialId,
                             .Username = method == AuthMethod::SshKey ? username : std::nullopt},
    };
}

} // namespace Tollgard::Core::Endpoints
