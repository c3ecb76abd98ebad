#include "core/common/PinMismatchMessage.h"

namespace Tollgard::Core {

QString PinMismatchMessage(const QString& pinnedFingerprint, const QString& presentedFingerprint)
{
    return QStringLiteral("Pinned fingerprint ") + pinnedFingerprint + QStringLiteral(" differs from presented ")
        + presentedFingerprint + QStringLiteral(".")
        + QStringLiteral(" The server's key has changed: it may have been reinstalled, or someone may be "
                         "intercepting the connection.");
}

} // namespace Tollgard::Core
