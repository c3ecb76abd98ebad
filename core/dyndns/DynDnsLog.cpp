#include "core/dyndns/DynDnsLog.h"

Q_LOGGING_CATEGORY(dyndnsLog, "tollgard.dyndns", QtInfoMsg)
