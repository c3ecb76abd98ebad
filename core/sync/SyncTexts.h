#pragma once

#include <QString>

namespace Tollgard::Core::Sync {

// The system's fixed texts of cloud synchronisation.
struct SyncTexts {
    // Why cloud synchronisation did nothing; kept as the service's last report.
    static QString CloudNoPassphrase()
    {
        return QStringLiteral("Cloud synchronisation needs the synchronisation passphrase. Enter it on this device.");
    }
    static QString CloudWrongPassphrase()
    {
        return QStringLiteral("The cloud backup cannot be opened with this device's synchronisation passphrase. "
                              "Enter the passphrase used on your other devices; the cloud backup was left as it is.");
    }
    static QString CloudFailed(const QString& reason)
    {
        return QStringLiteral("Cloud synchronisation failed: %1").arg(reason);
    }
    static QString CloudNoFolder()
    {
        return QStringLiteral("Cloud synchronisation needs the folder your devices share. Choose it first.");
    }
    // Marks the copy of a record that two devices changed without seeing
    // each other's change. Every device makes the same copy, so the name says
    // nothing of which device is whose.
    static QString ConflictCopySuffix() { return QStringLiteral(" (conflicting copy)"); }
    // The credential that keeps one device's No-IP account when two devices
    // changed the same field of it without seeing each other's change.
    static QString NoIpAccountCopyName(const QString& hostname)
    {
        return hostname.isEmpty() ? QStringLiteral("No-IP account") : QStringLiteral("No-IP account %1").arg(hostname);
    }
    static QString BlankPassphrase() { return QStringLiteral("The synchronisation passphrase must not be blank."); }
};

} // namespace Tollgard::Core::Sync
