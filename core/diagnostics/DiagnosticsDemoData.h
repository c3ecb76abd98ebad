#pragma once

#include "core/diagnostics/PingProbeResult.h"

#include <QList>
#include <QString>

// Canned records for demonstration endpoints (see Monitoring::DemoAnswer).
namespace Tollgard::Core::Diagnostics::DiagnosticsDemoData {

PingEcho WindowsRdpPingResult();

} // namespace Tollgard::Core::Diagnostics::DiagnosticsDemoData
