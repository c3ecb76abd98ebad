#include "core/common/PinMismatchMessage.h"

namespace Tollgard::Core {

QString PinMismatchMessage(const QString& pinnedFingerprint, const QString& presentedFingerprint)
{
    if (presentedFingerprint.isEmpty()) {
        return pinnedFingerprint.isEmpty()
                   ? QStringLiteral(
                         "No fingerprint has been confirmed for this server, and it presented no certificate.")
                   : QStringLiteral("Pinned fingerprint ") + pinnedFingerprint +
                         QStringLiteral(", but the server presented no certificate.");
    }
    if (pinnedFingerprint.isEmpty()) {
        // Nothing was pinned, so nothing changed: the user has not confirmed
        // this server yet.
        return QStringLiteral("No fingerprint has been confirmed for this server; it presented ") +
               presentedFingerprint + QStringLiteral(". Confirm its fingerprint before connecting.");
    }
    return QStringLiteral("Pinned fingerprint ") + pinnedFingerprint + QStringLiteral(" differs from presented ") +
           presentedFingerprint + QStringLiteral(".") +
           QStringLiteral(" The server's key has changed: it may have been reinstalled, or someone may be "
                          "intercepting the connection.");
}

UserText PinMismatchStatement(const QString& pinnedFingerprint, const QString& presentedFingerprint)
{
    if (presentedFingerprint.isEmpty()) {
        return pinnedFingerprint.isEmpty() ? UserText::Of("trust.notConfirmed.noCertificate")
                                           : UserText::Reason("trust.pinChanged.noCertificate", {pinnedFingerprint});
    }
    if (pinnedFingerprint.isEmpty()) {
        return UserText::Of("trust.notConfirmed", {presentedFingerprint});
    }
    return UserText::Reason("trust.pinChanged", {pinnedFingerprint, presentedFingerprint});
}

Failure PinMismatchFailure(const QString& pinnedFingerprint, const QString& presentedFingerprint)
{
    return Failure(FailureKind::IdentityChanged, PinMismatchMessage(pinnedFingerprint, presentedFingerprint),
                   PinMismatchStatement(pinnedFingerprint, presentedFingerprint), FailureStage::Identity);
}

} // namespace Tollgard::Core
