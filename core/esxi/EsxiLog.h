#pragma once

#include <QLoggingCategory>

// ESXi: the web-services login, console tickets and the WebMKS console, for
// finding out why something failed: enable with
// QT_LOGGING_RULES="tollgard.esxi.debug=true". Nothing logged here ever holds a
// password, a session cookie, a ticket or a request body.
Q_DECLARE_LOGGING_CATEGORY(esxiLog)
