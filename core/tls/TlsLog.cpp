#include "core/tls/TlsLog.h"

Q_LOGGING_CATEGORY(tlsLog, "tollgard.tls", QtInfoMsg)
