#include "core/endpoints/EndpointConfig.h"

namespace Tollgard::Core::Endpoints {

bool EndpointAuth::IsValid() const
{
    switch (Method) {
    case AuthMethod::None:
        return true;
    case AuthMethod::SshKey:
        return CredentialId.has_value() && Username.has_value() && !Username->trimmed().isEmpty();
    default:
        return CredentialId.has_value();
    }
}

EndpointConfig EndpointConfig::Create(EndpointType type, const QString& displayName, const QString& url,
                                      const EndpointAuth& auth)
{
    return EndpointConfig{
        .Id = QUuid::createUuid(), .Type = type, .DisplayName = displayName, .Url = url, .Auth = auth};
}

} // namespace Tollgard::Core::Endpoints
