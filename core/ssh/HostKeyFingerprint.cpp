#include "core/ssh/HostKeyFingerprint.h"

#include <QCryptographicHash>

namespace Tollgard::Core::Ssh {

QString HostKeyFingerprint(QByteArrayView hostKeyBlob)
{
    const QByteArray digest = QCryptographicHash::hash(hostKeyBlob, QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
}

} // namespace Tollgard::Core::Ssh
