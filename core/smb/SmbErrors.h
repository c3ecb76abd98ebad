#pragma once

#include "core/common/Errors.h"

namespace Tollgard::Core::Smb {

// A protocol error of the SMB2 client: an error status of the server, a reply
// that is malformed, or a server that stopped answering.
// The message is for the logs; a reason (UserText::Reason) says it to the
// user, in the user's language, with the server's status as an argument.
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
