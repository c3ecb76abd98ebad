#pragma once

#include <QByteArrayView>
#include <QString>

namespace Tollgard::Core::Ssh {

// The text form of an SSH host-key pin: the unpadded standard Base64
// (43 characters) of the SHA-256 digest of the host-key blob the server sent
// during key exchange (RFC 4253 wire encoding), with no prefix. This is what
// ssh-keygen -l prints after "SHA256:".
QString HostKeyFingerprint(QByteArrayView hostKeyBlob);

} // namespace Tollgard::Core::Ssh
