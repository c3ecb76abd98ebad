#pragma once

#include "core/common/Failure.h"
#include "core/common/UserText.h"

#include <QString>

namespace Tollgard::Core {

// The one message of every pinned-fingerprint failure, SSH host keys and TLS
// certificates alike: the pinned value first, the presented one second. An
// empty pin says that no fingerprint was confirmed, not that one changed; an
// empty presented one, that the peer presented no certificate at all. This
// message is English, for the logs.
QString PinMismatchMessage(const QString& pinnedFingerprint, const QString& presentedFingerprint);

// The same for the page, by key: with a pin, the reason behind the kind's
// sentence ("differs from the one you confirmed"); without one, the whole
// sentence, because that kind's sentence would claim a confirmation that
// never happened.
UserText PinMismatchStatement(const QString& pinnedFingerprint, const QString& presentedFingerprint);

// Both, as the failure of a pinned identity that was not presented: kind
// IdentityChanged, at the identity stage.
Failure PinMismatchFailure(const QString& pinnedFingerprint, const QString& presentedFingerprint);

} // namespace Tollgard::Core
