#include "core/diagnostics/DiagnosticsDemoData.h"

namespace Tollgard::Core::Diagnostics::DiagnosticsDemoData {

PingProbeResult WindowsRdpPingResult() { return {true, QStringLiteral("192.0.2.10"), 8, std::nullopt}; }

} // namespace Tollgard::Core::Diagnostics::DiagnosticsDemoData
