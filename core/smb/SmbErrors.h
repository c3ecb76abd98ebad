#pragma once

#include "core/common/Errors.h"

namespace Tollgard::Core::Smb {

// A protocol error of the SMB2 client: an error status of the server, a reply
// that is malformed, or a server that stopped answering.
class SmbProtocolException : public Error {
public:
    using Error::Error;
};

// The connection or a local file being streamed failed (refused, reset,
// unreachable, unreadable, unwritable); the message is the platform's.
class SmbIoError : public Error {
public:
    using Error::Error;
};

} // namespace Tollgard::Core::Smb
