#pragma once

#include "core/crypto/SecretBytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The backup format with a chosen PBKDF2 iteration count. The count is fixed
// in the file format; these exist so that the fuzz target can reach the
// reader at a useful rate. Application code uses BackupEncryption.
namespace Tollgard::Core::Backup::detail {

QByteArray EncryptBackup(QByteArrayView plaintext, const QString& password, int iterations);
QByteArray DecryptBackup(QByteArrayView data, const QString& password, int iterations);
Crypto::SecretBytes DeriveBackupKey(const QString& password, QByteArrayView salt, int iterations);

} // namespace Tollgard::Core::Backup::detail
