#pragma once

#include <QLoggingCategory>

// Wake-on-LAN and the geolocation look-ups: what failed and why: enable with
// QT_LOGGING_RULES="tollgard.network.debug=true". Nothing logged here ever
// holds a query string or a reply body.
Q_DECLARE_LOGGING_CATEGORY(networkLog)
