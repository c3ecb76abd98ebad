#pragma once

#include <QLoggingCategory>

// FTP and SFTP: connections, logins and protocol failures, for finding out
// why something failed: enable with QT_LOGGING_RULES="tollgard.ftp.debug=true".
// Nothing logged here ever holds a password or key, nor a command line (PASS
// carries the password) or transferred data.
Q_DECLARE_LOGGING_CATEGORY(ftpLog)
