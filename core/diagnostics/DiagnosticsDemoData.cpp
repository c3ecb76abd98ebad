#include "core/diagnostics/DiagnosticsDemoData.h"

namespace Tollgard::Core::Diagnostics::DiagnosticsDemoData {

PingEcho WindowsRdpPingResult() { return {PingAnswer::Reply, QStringLiteral("192.0.2.10"), 8}; }

} // namespace Tollgard::Core::Diagnostics::DiagnosticsDemoData
