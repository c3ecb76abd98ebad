#include "core/ssh/SshLog.h"

Q_LOGGING_CATEGORY(sshLog, "tollgard.ssh", QtInfoMsg)
