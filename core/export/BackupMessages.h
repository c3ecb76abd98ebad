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

namespace Tollgard::Core::Export {

// Why cloud synchronisation did nothing; kept as the service's last report.
inline const QString CloudNoPassphraseMessage = QStringLiteral(
    "Cloud synchronisation needs the synchronisation passphrase. Enter it on this device.");
inline const QString CloudWrongPassphraseMessage = QStringLiteral(
    "The cloud backup cannot be opened with this device's synchronisation passphrase. "
    "Enter the passphrase used on your other devices; the cloud backup was left as it is.");
// Followed by the error's own text.
inline const QString CloudFailedMessage = QStringLiteral("Cloud synchronisation failed: ");

} // namespace Tollgard::Core::Export
