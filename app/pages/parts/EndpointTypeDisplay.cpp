#include "app/pages/parts/EndpointTypeDisplay.h"

namespace Tollgard::App::Pages {

using Core::Endpoints::EndpointType;

const QList<EndpointType>& EndpointTypeDisplay::AllKinds()
{
    static const QList<EndpointType> kinds{EndpointType::ProxmoxVe,  EndpointType::Pbs,  EndpointType::Ssh,
                                           EndpointType::WindowsSsh, EndpointType::Esxi, EndpointType::WindowsRdp};
    return kinds;
}

QString EndpointTypeDisplay::Label(EndpointType kind)
{
    switch (kind) {
    case EndpointType::ProxmoxVe:
        return QStringLiteral("Proxmox VE");
    case EndpointType::Pbs:
        return QStringLiteral("Proxmox Backup Server");
    case EndpointType::Ssh:
        return QStringLiteral("Linux (SSH)");
    case EndpointType::WindowsSsh:
        return QStringLiteral("Windows (SSH)");
    case EndpointType::Esxi:
        return QStringLiteral("VMware ESXi");
    case EndpointType::WindowsRdp:
        return QStringLiteral("Windows (RDP)");
    }
    return QString::number(static_cast<int32_t>(kind));
}

QList<QString> EndpointTypeDisplay::AllLabels()
{
    QList<QString> labels;
    for (const auto kind : AllKinds()) {
        labels.append(Label(kind));
    }
    return labels;
}

EndpointType EndpointTypeDisplay::FromLabel(const QString& text)
{
    for (const auto kind : AllKinds()) {
        if (Label(kind) == text) {
            return kind;
        }
    }
    return EndpointType::ProxmoxVe;
}

} // namespace Tollgard::App::Pages
