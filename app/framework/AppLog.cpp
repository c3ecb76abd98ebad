#include "app/framework/AppLog.h"

Q_LOGGING_CATEGORY(appLog, "tollgard.app", QtInfoMsg)
