#pragma once

#include "core/async/CancellationToken.h"
#include "core/common/Errors.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace Tollgard::Core::Diagnostics {

// How an echo attempt ended. The numbering is the one the tool pages and the
// demonstration data share (the classic IP status codes).
enum class IcmpStatus : std::int32_t {
    Success = 0,
    DestinationNetworkUnreachable = 11002,
    DestinationHostUnreachable = 11003,
    // Administratively prohibited; also protocol unreachable, which shares the code.
    DestinationProhibited = 11004,
    DestinationPortUnreachable = 11005,
    PacketTooBig = 11009,
    TimedOut = 11010,
    BadRoute = 11012,
    TtlExpired = 11013,
    TtlReassemblyTimeExceeded = 11014,
    ParameterProblem = 11015,
    SourceQuench = 11016,
    DestinationUnreachable = 11040,
    IcmpError = 11044,
    DestinationScopeMismatch = 11045,
};

// The status's symbolic name; a code without a name gives its decimal number.
QString IcmpStatusName(std::int32_t status);

// The status an ICMP error message (type and code as received) stands for.
IcmpStatus IcmpV4ErrorStatus(int type, int code);
IcmpStatus IcmpV6ErrorStatus(int type, int code);

struct IcmpEchoOptions {
    // Hop limit of the request; the system default when absent.
    std::optional<int> Ttl;
    // Sets the don't-fragment flag (and never fragments locally).
    bool DontFragment = false;
};

struct IcmpEchoReply {
    std::int32_t Status = static_cast<std::int32_t>(IcmpStatus::TimedOut);
    // Who answered: the destination, or the router that reported an error.
    std::optional<QHostAddress> Address;
    // Whole milliseconds, and the same figure unrounded.
    std::int64_t RoundtripMs = 0;
    std::chrono::nanoseconds Roundtrip{0};
};

// An echo request that could not be sent at all (name not resolvable, no
// permission to send ICMP, bad argument).
class IcmpEchoError : public Error {
public:
    using Error::Error;
};

// Which request a packet read from a raw socket may answer.
struct IcmpEchoRequestKey {
    bool V6 = false;
    std::uint16_t Identifier = 0;
    std::uint16_t Sequence = 0;
    QHostAddress Target;
};

// A packet as a raw ICMP socket delivers it (IPv4 with its IP header, ICMPv6
// without): the reply or error it carries for the request, or none when it
// belongs to someone else or is malformed. The round trip is left 0.
std::optional<IcmpEchoReply> ReadRawIcmpPacket(const IcmpEchoRequestKey& key, const QByteArray& packet,
                                               const QHostAddress& from);

// Sends one ICMP or ICMPv6 echo request and waits for what comes back. Uses an
// unprivileged datagram socket where the process's group may open one
// (net.ipv4.ping_group_range), else a raw socket when the process holds
// CAP_NET_RAW. One sender serves one request; its socket closes with it.
class IcmpEchoSender {
public:
    IcmpEchoSender() = default;
    ~IcmpEchoSender();
    IcmpEchoSender(const IcmpEchoSender&) = delete;
    IcmpEchoSender& operator=(const IcmpEchoSender&) = delete;

    // Resolves `host` (the first address the resolver gives), sends, and
    // waits up to timeoutMs for a matching reply or error. Raises
    // IcmpEchoError when nothing could be sent and OperationCanceledError
    // when the token fires.
    QCoro::Task<IcmpEchoReply> SendAsync(QString host, int timeoutMs, QByteArray data, IcmpEchoOptions options,
                                         Async::CancellationToken token);

private:
    int m_fd = -1;
};

} // namespace Tollgard::Core::Diagnostics
