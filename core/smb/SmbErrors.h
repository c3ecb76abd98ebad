#pragma once

#include "core/common/Errors.h"

namespace Tollgard::Core::Smb {

// A protocol error of the SMB2 client: an error status of the server, a reply
// that is malformed, or a server that stopped answering.
// Without a kind it is the server's own error status.
class SmbProtocolException : public Error {
public:
    explicit SmbProtocolException(const QString& message) : Error(FailureKind::HostError, message) {}
    SmbProtocolException(FailureKind kind, const QString& message) : Error(kind, message) {}
    SmbProtocolException(FailureKind kind, UserText statement) : Error(kind, std::move(statement)) {}
};

// The connection or a local file being streamed failed (refused, reset,
// unreachable, unreadable, unwritable); the message is the platform's.
class SmbIoError : public Error {
public:
    explicit SmbIoError(const QString& message) : Error(FailureKind::Unreachable, message) {}
    SmbIoError(FailureKind kind, const QString& message) : Error(kind, message) {}
    SmbIoError(FailureKind kind, UserText statement) : Error(kind, std::move(statement)) {}
};

} // namespace Tollgard::Core::Smb
