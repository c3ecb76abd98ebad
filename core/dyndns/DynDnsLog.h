#pragma once

#include <QLoggingCategory>

// Connection and protocol events of this area, for finding out why something
// failed: enable with QT_LOGGING_RULES="tollgard.dyndns.debug=true". Nothing
// logged here ever holds a password, key, token, ticket or cookie.
Q_DECLARE_LOGGING_CATEGORY(dyndnsLog)
