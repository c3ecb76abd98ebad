#include "core/esxi/EsxiLog.h"

Q_LOGGING_CATEGORY(esxiLog, "tollgard.esxi", QtInfoMsg)
