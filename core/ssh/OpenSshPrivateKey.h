#pragma once

#include "core/crypto/SecretBytes.h"
#include "core/credentials/StoredSshKeyPair.h"

namespace Tollgard::Core::Ssh {

// Writes a stored Ed25519 pair as an unencrypted OpenSSH private key
// ("openssh-key-v1", PEM-armoured as "OPENSSH PRIVATE KEY"), the form that
// libssh's ssh_pki_import_privkey_base64 and ssh-keygen read. The text only
// ever lives in memory: the result wipes itself, and every intermediate
// buffer that held the seed is wiped before returning.
class OpenSshPrivateKey {
public:
    OpenSshPrivateKey() = delete;

    // ArgumentError when the seed or the public key is not 32 bytes, or when
    // the public key does not belong to the seed (a damaged stored pair would
    // otherwise surface later as a baffling login failure).
    static Crypto::SecretBytes Encode(const Credentials::StoredSshKeyPair& pair);
};

} // namespace Tollgard::Core::Ssh
