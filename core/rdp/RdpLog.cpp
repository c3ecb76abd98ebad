#include "core/rdp/RdpLog.h"

Q_LOGGING_CATEGORY(rdpLog, "tollgard.rdp", QtInfoMsg)
