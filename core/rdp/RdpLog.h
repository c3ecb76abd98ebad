#pragma once

#include <QLoggingCategory>

// Connection and protocol events of this area, for finding out why something
// failed: enable with QT_LOGGING_RULES="tollgard.rdp.debug=true". Nothing
// logged here ever holds a password, the NTLM AUTHENTICATE message, a token
// or the relayed RDP traffic.
Q_DECLARE_LOGGING_CATEGORY(rdpLog)
