#pragma once

#include <QString>

namespace Tollgard::Core::Ssh {

// What the user sees of one of their own SSH keys: the OpenSSH public-key line
// to copy to a host, and its fingerprint.
struct SshPublicIdentity {
    QString PublicKeyOpenSsh;
    QString FingerprintSha256;

    bool operator==(const SshPublicIdentity&) const = default;
};

} // namespace Tollgard::Core::Ssh
