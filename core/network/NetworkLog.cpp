#include "core/network/NetworkLog.h"

Q_LOGGING_CATEGORY(networkLog, "tollgard.network", QtInfoMsg)
