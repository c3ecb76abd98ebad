#include "core/diagnostics/DiagnosticsLog.h"

Q_LOGGING_CATEGORY(diagnosticsLog, "tollgard.diagnostics", QtInfoMsg)
