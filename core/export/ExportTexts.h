#pragma once

#include <QString>

namespace Tollgard::Core::Export {

// The system's fixed texts of backup export and import.
struct ExportTexts {
    // Why an import was refused; shown to the user inside the backup page's texts.
    static QString DecryptFailed()
    {
        return QStringLiteral(
            "The backup could not be decrypted. Check the password; the file may also be damaged or incomplete.");
    }
    static QString Unreadable()
    {
        return QStringLiteral("The backup was decrypted, but its content is not a backup this application can read.");
    }
    // Raised by BackupEncryption::Decrypt; an import shows DecryptFailed instead.
    static QString TooShort() { return QStringLiteral("The file is too short to be an encrypted backup."); }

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

} // namespace Tollgard::Core::Export
