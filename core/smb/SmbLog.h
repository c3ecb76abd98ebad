#pragma once

#include <QLoggingCategory>

// SMB2: connections, negotiation, logins and share access, for finding out
// why something failed: enable with QT_LOGGING_RULES="tollgard.smb.debug=true".
// Nothing logged here ever holds a password, an NTLM message, a session key
// or transferred data.
Q_DECLARE_LOGGING_CATEGORY(smbLog)
