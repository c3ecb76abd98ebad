#pragma once

#include <QAbstractSocket>

#include <cstdint>
#include <exception>

namespace Tollgard::Core {

// Why an operation failed, as the place that met the error knows it. Pages
// build the sentence a user reads from this kind (and what was being done,
// on which host); the library's or the host's own words are only a detail.
enum class FailureKind : std::int32_t {
    None = 0,
    // The transport failed for another reason (network down, connection
    // reset, address not usable).
    Unreachable = 1,
    // Nothing listens on the port, or a firewall rejected the connection.
    Refused = 2,
    // The host's name does not resolve.
    HostNotFound = 3,
    // No answer within the time allowed; never the user's cancel.
    TimedOut = 4,
    // The peer refused the user name, password or key.
    LoginRefused = 5,
    // The host key or certificate differs from the one confirmed.
    IdentityChanged = 6,
    // The user or the page cancelled: nothing to show.
    Cancelled = 7,
    // The peer answered, but not in the protocol expected.
    ProtocolError = 8,
    // The host answered with an error of its own (a command's exit status,
    // a server's error reply); its text is the detail.
    HostError = 9,
    // What the user entered cannot be used; the text is the page's own.
    InvalidInput = 10,
    // Anything else.
    Failed = 11,
    // The user declined to trust the host's key or certificate: nothing was
    // sent to it and nothing is kept.
    Declined = 12,
    // The connection went away in the middle of the work (a transfer, a
    // command) after it had been made.
    ConnectionLost = 13,
    // The host has no room left for what was written.
    DiskFull = 14,
    // The host refused the account the right to do it (a file, a folder, an
    // action).
    AccessDenied = 15,
    // The file, folder or object named does not exist on the host.
    NotFound = 16,
};

// The kind of a Qt socket error.
FailureKind KindOfSocketError(QAbstractSocket::SocketError error);

// The kind of what was raised: an Error's own kind, Cancelled for a
// cancellation, Failed for anything else.
FailureKind KindOf(const std::exception_ptr& failure);

} // namespace Tollgard::Core
