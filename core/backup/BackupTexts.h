#pragma once

#include <QString>

namespace Tollgard::Core::Backup {

// The system's fixed texts of backup export and import.
struct BackupTexts {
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
};

} // namespace Tollgard::Core::Backup
