#pragma once

#include <QLoggingCategory>

// SFTP: connections, logins and transfer failures, for finding out why
// something failed. It shares the FTP tool's category name, so one rule
// (QT_LOGGING_RULES="tollgard.ftp.debug=true") shows both file tools. Nothing
// logged here ever holds a password or key, nor transferred data.
Q_DECLARE_LOGGING_CATEGORY(sftpLog)
