#pragma once

#include "core/common/Errors.h"
#include "core/common/Result.h"
#include "core/common/RemoteUpload.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace Tollgard::Core::Ftp {

// How the control and data connections are protected. Any other value is
// treated as Plain. There is no implicit-TLS mode.
enum class FtpSecurityMode : int32_t {
    Plain = 0,
    // AUTH TLS on the control connection before login, then TLS on every
    // data connection.
    ExplicitTls = 1,
};

// One entry of a directory listing, as the server wrote it.
struct FtpDirectoryEntry {
    QString Name;
    bool IsDirectory = false;
    std::optional<int64_t> Size;

    bool operator==(const FtpDirectoryEntry&) const = default;
};

// One complete server reply: its three-digit code and its last line as
// received (code and separator included).
struct FtpReply {
    int32_t Code = 0;
    QString Line;

    bool operator==(const FtpReply&) const = default;
};

// Every protocol failure: a refused command, a malformed or oversized reply,
// a connection that ended in the middle of a reply.
// A refused command is the server's own error, its reply line the detail; a
// reply that cannot be read says so with ProtocolError. The message is for
// the logs; a reason (UserText::Reason) says it to the user, with the
// server's line as an argument.
class FtpProtocolException : public Error {
public:
    using Error::Error;
};

// The connection could not be made or broke (refused, reset, name not
// resolved, no answer within the idle time-out).
class FtpConnectionError : public Error {
public:
    using Error::Error;
};

// The TLS handshake failed or the certificate was refused.
class FtpTlsError : public Error {
public:
    using Error::Error;
};

// The server presented another certificate than the pinned one.
class FtpCertificateMismatchError : public FtpTlsError {
public:
    FtpCertificateMismatchError(const QString& message, UserText statement)
        : FtpTlsError(FailureKind::IdentityChanged, message, std::move(statement))
    {
    }
};

// The fingerprint of the certificate the server presented after AUTH TLS,
// or why there is none: no TLS offered (HostError), no certificate
// (ProtocolError), the server not reached or the handshake failed (Connect).
using FtpTlsProbeResult = Result<QString>;

// A folder's entries, or why it could not be listed. Another certificate
// than the pinned one is IdentityChanged at the Identity stage, nothing sent.
using FtpListResult = Result<QList<FtpDirectoryEntry>>;

// The whole file, for the whole-bytes download.
using FtpDownloadResult = Result<QByteArray>;

// Takes the fraction done (1 is complete; a download that gets more than the
// announced size reports more than 1).
using TransferProgress = std::function<void(double)>;

} // namespace Tollgard::Core::Ftp
