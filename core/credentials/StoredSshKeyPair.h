#pragma once

#include "core/common/Json.h"

#include <QByteArray>

#include <tuple>

namespace Tollgard::Core::Credentials {

// An Ed25519 key pair as the system keeps it: the 32-byte private-key seed and
// the 32-byte public key, both as RFC 8032 encodes them.
struct StoredSshKeyPair {
    QByteArray PrivateKeySeed;
    QByteArray PublicKeyBytes;

    bool operator==(const StoredSshKeyPair&) const = default;
};

inline auto JsonFields(Json::Tag<StoredSshKeyPair>)
{
    using K = StoredSshKeyPair;
    return std::tuple{Json::Required("PrivateKeySeed", &K::PrivateKeySeed),
                      Json::Required("PublicKeyBytes", &K::PublicKeyBytes)};
}

} // namespace Tollgard::Core::Credentials
