#include "core/proxmox/ProxmoxLog.h"

Q_LOGGING_CATEGORY(proxmoxLog, "tollgard.proxmox", QtInfoMsg)
