#pragma once

#include "core/common/Errors.h"

namespace Tollgard::Core::Crypto {

// A cryptographic operation failed: data that does not authenticate (wrong key,
// damaged or truncated input), input too short to hold its header, or the
// cryptography library itself refusing to work.
class CryptographicError : public Error {
public:
    using Error::Error;
};

} // namespace Tollgard::Core::Crypto
