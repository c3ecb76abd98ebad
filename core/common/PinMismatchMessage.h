#pragma once

#include <QString>

namespace Tollgard::Core {

// The one message of every pinned-fingerprint failure, SSH host keys and TLS
// certificates alike: the pinned value first, the presented one second. An
// empty pin says that no fingerprint was confirmed, not that one changed.
QString PinMismatchMessage(const QString& pinnedFingerprint, const QString& presentedFingerprint);

} // namespace Tollgard::Core
