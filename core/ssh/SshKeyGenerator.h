#pragma once

#include "core/ssh/SshPublicIdentity.h"
#include "core/credentials/StoredSshKeyPair.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

namespace Tollgard::Core::Ssh {

// Makes the Ed25519 keys the system logs in with, and describes their public
// half the way OpenSSH does.
class SshKeyGenerator {
public:
    SshKeyGenerator() = delete;

    static constexpr qsizetype SeedLength = 32;
    static constexpr qsizetype PublicKeyLength = 32;
    // The public-key algorithm name of Ed25519 keys in SSH.
    static constexpr QLatin1StringView KeyType{"ssh-ed25519"};
    // The comment written after our public-key lines and inside our private keys.
    static constexpr QLatin1StringView KeyComment{"tollgard"};

    // A new pair from 32 bytes of the secure random generator.
    static Credentials::StoredSshKeyPair Generate();

    // The RFC 8032 public key of a 32-byte seed (ArgumentError for another length).
    static QByteArray DerivePublicKey(QByteArrayView seed);

    // The OpenSSH line "ssh-ed25519 <Base64 blob> tollgard" and the fingerprint.
    // The key length is not checked, as the blob encoding does not check it.
    static SshPublicIdentity ToPublicIdentity(QByteArrayView publicKey);

    // The RFC 4251 / RFC 8709 public-key blob: string "ssh-ed25519", string key.
    static QByteArray EncodeOpenSshEd25519Blob(QByteArrayView publicKey);

    // Appends a 4-byte big-endian length and the bytes.
    static void WriteSshString(QByteArray& stream, QByteArrayView bytes);

    // "SHA256:" and the unpadded Base64 (43 characters) of the blob's SHA-256,
    // as ssh-keygen -l prints it. Not a host-key pin (see HostKeyFingerprint).
    static QString ComputeFingerprint(QByteArrayView blob);
};

} // namespace Tollgard::Core::Ssh
