#pragma once

#include <QString>

namespace Tollgard::Core {

// The one message of every pinned-fingerprint failure, SSH host keys and TLS
// certificates alike: the pinned value first, the presented one second.
QString PinMismatchMessage(const QString& pinnedFingerprint, const QString& presentedFingerprint);

} // namespace Tollgard::Core
