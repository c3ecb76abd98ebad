#include "core/sftp/SftpLog.h"

Q_LOGGING_CATEGORY(sftpLog, "tollgard.ftp", QtInfoMsg)
