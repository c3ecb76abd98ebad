#pragma once

#include <QLoggingCategory>

// What the pages decide and do: connects and their outcome, and the trust
// decisions the user makes, for finding out why a page showed what it did:
// enable with QT_LOGGING_RULES="tollgard.app.debug=true". The services log
// their own details in their areas' categories; nothing logged here ever holds
// a secret or a user name (a failure's message may name the user, so lines
// here name the page and the outcome only).
Q_DECLARE_LOGGING_CATEGORY(appLog)
