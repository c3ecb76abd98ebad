#include "app/pages/editors/EditorKinds.h"

#include "app/pages/editors/EditorTexts.h"

namespace Tollgard::App::Pages::Editors {

using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointType;

QList<AuthMethod> MethodsOffered(EndpointType type)
{
    switch (type) {
    case EndpointType::ProxmoxVe:
        return {AuthMethod::ApiKey, AuthMethod::Identity};
    case EndpointType::Pbs:
        return {AuthMethod::ApiKey};
    case EndpointType::WindowsRdp:
        return {AuthMethod::Identity};
    default:
        return {AuthMethod::SshKey, AuthMethod::Identity};
    }
}

QString MethodLabel(AuthMethod method)
{
    switch (method) {
    case AuthMethod::None:
        return Text("editor.method.none");
    case AuthMethod::ApiKey:
        return Text("editor.method.apiKey");
    case AuthMethod::Identity:
        return Text("editor.method.identity");
    case AuthMethod::SshKey:
        return Text("editor.method.sshKey");
    }
    return QString::number(static_cast<int>(method));
}

QStringList MethodLabels(const QList<AuthMethod>& methods)
{
    QStringList labels;
    for (const auto method : methods) {
        labels.append(MethodLabel(method));
    }
    return labels;
}

bool Shows(FormPart part, EndpointType type, AuthMethod method)
{
    switch (part) {
    case FormPart::Cert:
    case FormPart::HostSsh:
        return IsProxmox(type);
    case FormPart::ApiKey:
        return method == AuthMethod::ApiKey;
    case FormPart::Identity:
        return method == AuthMethod::Identity;
    case FormPart::SshKey:
        return method == AuthMethod::SshKey;
    case FormPart::IdentitySshTest:
        return IsSshKind(type) && method == AuthMethod::Identity;
    case FormPart::IdentityRdpTest:
        return type == EndpointType::WindowsRdp && method == AuthMethod::Identity;
    }
    return false;
}

QString UrlPlaceholderOf(EndpointType type)
{
    switch (type) {
    case EndpointType::ProxmoxVe:
        return QStringLiteral("https://192.168.1.10:8006");
    case EndpointType::Pbs:
        return QStringLiteral("https://192.168.1.20:8007");
    case EndpointType::WindowsRdp:
        return QStringLiteral("192.168.1.40:3389");
    default:
        return QStringLiteral("192.168.1.30:22");
    }
}

} // namespace Tollgard::App::Pages::Editors
