#pragma once

#include <QString>

namespace Tollgard::Core::Diagnostics {

// One text for every wait that ran out: a ping without reply and a port
// check whose connect did not complete.
inline QString TimedOutText() { return QStringLiteral("Request timed out."); }

} // namespace Tollgard::Core::Diagnostics
