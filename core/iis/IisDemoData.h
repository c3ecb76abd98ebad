#pragma once

#include "core/iis/IisSiteSummary.h"

#include <QList>
#include <QString>

// Canned records for demonstration endpoints (see Monitoring::DemoAnswer).
namespace Tollgard::Core::Iis::IisDemoData {

QList<IisSiteSummary> Sites();

// The state word of the demonstration sites and pools.
inline constexpr const char* StartedState = "Started";

} // namespace Tollgard::Core::Iis::IisDemoData
