#pragma once

#include <QLoggingCategory>

// The network tools (ping, traceroute, whois, port probes, the device's
// interfaces): what failed and why, for finding out why a tool gave no
// answer: enable with QT_LOGGING_RULES="tollgard.diagnostics.debug=true".
Q_DECLARE_LOGGING_CATEGORY(diagnosticsLog)
