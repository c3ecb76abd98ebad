#include "core/ftp/FtpLog.h"

Q_LOGGING_CATEGORY(ftpLog, "tollgard.ftp", QtInfoMsg)
