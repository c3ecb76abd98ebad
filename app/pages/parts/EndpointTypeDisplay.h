#pragma once

#include "core/endpoints/EndpointConfig.h"

#include <QList>
#include <QString>

namespace Tollgard::App::Pages {

// The fixed names of the endpoint kinds (the same in every UI language), and
// the way back from a name to its kind for the editor's kind picker.
class EndpointTypeDisplay {
public:
    // Every kind, in ascending value order.
    static const QList<Core::Endpoints::EndpointType>& AllKinds();
    // A value without a name gives its decimal number.
    static QString Label(Core::Endpoints::EndpointType kind);
    // A new list on every call.
    static QList<QString> AllLabels();
    // Exact match only; anything else is the Proxmox VE kind.
    static Core::Endpoints::EndpointType FromLabel(const QString& text);
};

} // namespace Tollgard::App::Pages
