#pragma once

#include <QString>

namespace Tollgard::Core::Export {

// Why an import was refused; shown to the user inside the backup page's texts.
inline const QString BackupDecryptFailedMessage = QStringLiteral(
    "The backup could not be decrypted. Check the password; the file may also be damaged or incomplete.");
inline const QString BackupUnreadableMessage = QStringLiteral(
    "The backup was decrypted, but its content is not a backup this application can read.");
// Raised by BackupEncryption::Decrypt; an import shows BackupDecryptFailedMessage instead.
inline const QString BackupTooShortMessage = QStringLiteral(
    "The file is too short to be an encrypted backup.");

} // namespace Tollgard::Core::Export
