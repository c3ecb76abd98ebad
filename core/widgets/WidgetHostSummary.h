#pragma once

#include "core/endpoints/EndpointConfig.h"

#include <QString>

namespace Tollgard::Core::Widgets {

// One row of the home-screen widget snapshot, in dashboard row order.
struct WidgetHostSummary {
    QString Name;
    // The endpoint's dashboard row currently holds a data card.
    bool Online = false;
    Endpoints::EndpointType Type{};
    // No answer has come yet: neither online nor offline.
    bool Loading = false;

    bool operator==(const WidgetHostSummary&) const = default;
};

} // namespace Tollgard::Core::Widgets
