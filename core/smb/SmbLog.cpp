#include "core/smb/SmbLog.h"

Q_LOGGING_CATEGORY(smbLog, "tollgard.smb", QtInfoMsg)
