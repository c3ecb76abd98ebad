#include "core/diagnostics/IcmpEcho.h"

#include "core/async/EventLatch.h"
#include "core/diagnostics/HostResolve.h"
#include "core/diagnostics/IcmpWire.h"
#include "core/diagnostics/SocketAddress.h"

#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace Tollgard::Core::Diagnostics {
namespace {

using namespace IcmpWire;

QString SystemMessage(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The user can mend this one (the setting, the capability), so it is a
// sentence of the tables, in the user's language.
UserText NotPermitted() { return UserText::Of("ping.notPermitted"); }

// A send that the kernel refused at once, for reasons a router would have
// reported as an ICMP error.
std::optional<IcmpStatus> StatusOfSendError(int error)
{
    switch (error) {
    case ENETUNREACH:
        return IcmpStatus::DestinationNetworkUnreachable;
    case EHOSTUNREACH:
        return IcmpStatus::DestinationHostUnreachable;
    case EACCES:
        return IcmpStatus::DestinationProhibited; // a prohibit route
    case EMSGSIZE:
        return IcmpStatus::PacketTooBig;
    default:
        return std::nullopt;
    }
}

QHostAddress AddressOf(const sockaddr* address)
{
    QHostAddress result;
    if (address->sa_family == AF_INET || address->sa_family == AF_INET6) {
        result.setAddress(address);
    }
    return result;
}

std::atomic<std::uint16_t> g_nextSequence{static_cast<std::uint16_t>(QRandomGenerator::system()->generate())};

// What one socket knows about the request it is waiting for.
struct Request : IcmpEchoRequestKey {
    bool Raw = false;
};

// What one read gave: the outcome, and how long the packet had waited in the
// socket's queue before this process got to it.
struct Received {
    IcmpEchoReply Reply;
    std::chrono::nanoseconds Waited{0};
};

// One message from the socket (or its error queue), with the kernel's time
// of arrival (SO_TIMESTAMPNS) turned into the time it waited since.
struct Message {
    ssize_t Size = -1;
    std::chrono::nanoseconds Waited{0};
    const sock_extended_err* Error = nullptr;
};

Message ReceiveOne(int fd, int flags, unsigned char* data, size_t capacity, sockaddr_storage& from,
                   unsigned char (&control)[512])
{
    iovec vector{data, capacity};
    msghdr header{};
    header.msg_name = &from;
    header.msg_namelen = sizeof(from);
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof(control);
    Message message;
    message.Size = ::recvmsg(fd, &header, flags | MSG_DONTWAIT);
    if (message.Size < 0) {
        return message;
    }
    for (cmsghdr* entry = CMSG_FIRSTHDR(&header); entry; entry = CMSG_NXTHDR(&header, entry)) {
        if (entry->cmsg_level == SOL_SOCKET && entry->cmsg_type == SO_TIMESTAMPNS) {
            timespec arrived{};
            std::memcpy(&arrived, CMSG_DATA(entry), sizeof(arrived));
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            message.Waited = std::chrono::seconds(now.tv_sec - arrived.tv_sec) +
                             std::chrono::nanoseconds(now.tv_nsec - arrived.tv_nsec);
        } else if ((entry->cmsg_level == SOL_IP && entry->cmsg_type == IP_RECVERR) ||
                   (entry->cmsg_level == SOL_IPV6 && entry->cmsg_type == IPV6_RECVERR)) {
            message.Error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(entry));
        }
    }
    return message;
}

// One entry of a datagram socket's error queue (IP_RECVERR): the kernel
// returns our own request as data and the ICMP error in a control message.
// Status -1: an entry that is not ours.
std::optional<Received> ReadErrorQueue(const Request& request, int fd)
{
    unsigned char data[1500];
    alignas(cmsghdr) unsigned char control[512];
    sockaddr_storage name{};
    const Message message = ReceiveOne(fd, MSG_ERRQUEUE, data, sizeof(data), name, control);
    if (message.Size < 0) {
        return std::nullopt;
    }
    Received received{IcmpEchoReply{-1, {}, 0, {}}, message.Waited};
    const int requestType = request.V6 ? EchoRequestV6 : EchoRequestV4;
    if (!message.Error || !Matches(request, data, message.Size, requestType, false)) {
        return received;
    }
    const sock_extended_err* error = message.Error;
    if (error->ee_origin == SO_EE_ORIGIN_ICMP) {
        received.Reply.Status = Code(IcmpV4ErrorStatus(error->ee_type, error->ee_code));
    } else if (error->ee_origin == SO_EE_ORIGIN_ICMP6) {
        received.Reply.Status = Code(IcmpV6ErrorStatus(error->ee_type, error->ee_code));
    } else {
        const auto local = StatusOfSendError(static_cast<int>(error->ee_errno));
        received.Reply.Status = Code(local.value_or(IcmpStatus::IcmpError));
    }
    const QHostAddress from = AddressOf(SO_EE_OFFENDER(error));
    if (!from.isNull()) {
        received.Reply.Address = from;
    }
    return received;
}

// Reads everything waiting on the socket; gives the first outcome that
// belongs to this request.
std::optional<Received> DrainSocket(const Request& request, int fd)
{
    if (!request.Raw) {
        for (;;) {
            const auto queued = ReadErrorQueue(request, fd);
            if (!queued) {
                break;
            }
            if (queued->Reply.Status >= 0) {
                return queued;
            }
        }
    }
    for (;;) {
        unsigned char data[65536];
        alignas(cmsghdr) unsigned char control[512];
        sockaddr_storage from{};
        const Message message = ReceiveOne(fd, 0, data, sizeof(data), from, control);
        if (message.Size < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return std::nullopt;
            }
            // A pending socket error (cleared by reading it): look again.
            int pending = 0;
            socklen_t length = sizeof(pending);
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length);
            continue;
        }
        const QHostAddress sender = AddressOf(reinterpret_cast<const sockaddr*>(&from));
        if (request.Raw) {
            const QByteArray packet(reinterpret_cast<const char*>(data), message.Size);
            if (auto reply = ReadRawIcmpPacket(request, packet, sender)) {
                return Received{*reply, message.Waited};
            }
            continue;
        }
        const int replyType = request.V6 ? EchoReplyV6 : EchoReplyV4;
        if (Matches(request, data, message.Size, replyType, false)) {
            IcmpEchoReply reply{Code(IcmpStatus::Success), {}, 0, {}};
            if (!sender.isNull()) {
                reply.Address = sender;
            }
            return Received{reply, message.Waited};
        }
    }
}

bool SetOption(int fd, int level, int name, int value)
{
    return ::setsockopt(fd, level, name, &value, sizeof(value)) == 0;
}

// A datagram socket where the process's group may open one, else a raw one;
// marks which in the request.
int OpenSocket(Request& request)
{
    const int family = request.V6 ? AF_INET6 : AF_INET;
    const int protocol = request.V6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP};
    int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        fd = ::socket(family, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
        if (fd < 0 && (errno == EACCES || errno == EPERM)) {
            throw IcmpEchoError(FailureKind::Failed, NotPermitted());
        }
        request.Raw = true;
    }
    if (fd < 0) {
        throw IcmpEchoError(FailureKind::Failed, SystemMessage(errno));
    }
    return fd;
}

bool Configure(int fd, const Request& request, const IcmpEchoOptions& options)
{
    bool configured = SetOption(fd, SOL_SOCKET, SO_TIMESTAMPNS, 1);
    if (request.V6) {
        if (options.Ttl) {
            configured &= SetOption(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, *options.Ttl);
        }
        configured &= SetOption(fd, IPPROTO_IPV6, IPV6_MTU_DISCOVER,
                                options.DontFragment ? int{IPV6_PMTUDISC_DO} : int{IPV6_PMTUDISC_DONT});
        if (!request.Raw) {
            return configured && SetOption(fd, IPPROTO_IPV6, IPV6_RECVERR, 1);
        }
        icmp6_filter filter;
        ICMP6_FILTER_SETBLOCKALL(&filter);
        for (int type : {EchoReplyV6, 1, 2, 3, 4}) {
            ICMP6_FILTER_SETPASS(type, &filter);
        }
        return configured && ::setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof(filter)) == 0;
    }
    if (options.Ttl) {
        configured &= SetOption(fd, IPPROTO_IP, IP_TTL, *options.Ttl);
    }
    configured &=
        SetOption(fd, IPPROTO_IP, IP_MTU_DISCOVER, options.DontFragment ? int{IP_PMTUDISC_DO} : int{IP_PMTUDISC_DONT});
    if (!request.Raw) {
        return configured && SetOption(fd, IPPROTO_IP, IP_RECVERR, 1);
    }
    // Only replies and errors reach the socket, not every echo request the
    // host answers.
    icmp_filter filter{};
    filter.data = ~((1U << ICMP_ECHOREPLY) | (1U << ICMP_DEST_UNREACH) | (1U << ICMP_SOURCE_QUENCH) |
                    (1U << ICMP_TIME_EXCEEDED) | (1U << ICMP_PARAMETERPROB));
    return configured && ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof(filter)) == 0;
}

QByteArray BuildRequest(const Request& request, const QByteArray& data)
{
    QByteArray packet(HeaderSize, '\0');
    packet[0] = static_cast<char>(request.V6 ? EchoRequestV6 : EchoRequestV4);
    packet[4] = static_cast<char>(request.Identifier >> 8);
    packet[5] = static_cast<char>(request.Identifier & 0xff);
    packet[6] = static_cast<char>(request.Sequence >> 8);
    packet[7] = static_cast<char>(request.Sequence & 0xff);
    packet += data;
    if (!request.V6) {
        // The kernel sums ICMPv6 itself, and datagram sockets' ICMP too; a raw
        // IPv4 socket sends what it is given.
        const std::uint16_t sum = InternetChecksum(packet);
        packet[2] = static_cast<char>(sum >> 8);
        packet[3] = static_cast<char>(sum & 0xff);
    }
    return packet;
}

} // namespace

IcmpEchoSender::~IcmpEchoSender()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

QCoro::Task<IcmpEchoReply> IcmpEchoSender::SendAsync(QString host, int timeoutMs, QByteArray data,
                                                     IcmpEchoOptions options, Async::CancellationToken token)
{
    // A caller's fault, these four; the ping and traceroute tools send only
    // values of their own that pass, so they are never shown.
    if (m_fd >= 0) {
        throw IcmpEchoError(FailureKind::Failed, QStringLiteral("An echo sender serves one request."));
    }
    if (timeoutMs < 0) {
        // Never shown (as above).
        throw IcmpEchoError(FailureKind::InvalidInput, QStringLiteral("The time-out must not be negative."));
    }
    if (options.Ttl && (*options.Ttl < 1 || *options.Ttl > 255)) {
        // Never shown (as above).
        throw IcmpEchoError(FailureKind::InvalidInput, QStringLiteral("The time-to-live must lie between 1 and 255."));
    }
    if (data.size() > 65000) {
        // Never shown (as above).
        throw IcmpEchoError(FailureKind::InvalidInput, QStringLiteral("The echo data is too long."));
    }
    const ResolvedHost resolved = co_await ResolveHostAsync(host, token);
    if (resolved.Addresses.isEmpty()) {
        throw IcmpEchoError(FailureKind::HostNotFound, resolved.ErrorMessage);
    }

    Request request;
    request.Target = resolved.Addresses.first();
    request.V6 = request.Target.protocol() == QAbstractSocket::IPv6Protocol;
    m_fd = OpenSocket(request);
    if (!Configure(m_fd, request, options)) {
        throw IcmpEchoError(FailureKind::Failed, SystemMessage(errno));
    }
    request.Identifier = static_cast<std::uint16_t>(QRandomGenerator::global()->generate());
    request.Sequence = g_nextSequence.fetch_add(1);
    const QByteArray packet = BuildRequest(request, data);
    sockaddr_storage destination{};
    const socklen_t destinationLength = ToSocketAddress(request.Target, 0, destination);

    QSocketNotifier notifier(m_fd, QSocketNotifier::Read);
    Async::EventLatch latch;
    std::optional<IcmpEchoReply> outcome;
    std::chrono::steady_clock::time_point sentAt;
    const auto finish = [&outcome, &latch, &sentAt](Received received) {
        if (outcome) {
            return;
        }
        IcmpEchoReply reply = std::move(received.Reply);
        // Measured when the answer is read, not when the waiting coroutine
        // gets to run again, and less the time the answer sat in the socket
        // while this thread was busy (the kernel stamps its arrival on the
        // wall clock, which can jump: a correction that does not fit the
        // monotonic measure is ignored).
        auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - sentAt);
        if (received.Waited.count() > 0 && received.Waited < elapsed) {
            elapsed -= received.Waited;
        }
        reply.Roundtrip = elapsed;
        reply.RoundtripMs = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
        outcome = std::move(reply);
        latch.Fire(0);
    };
    QObject::connect(&notifier, &QSocketNotifier::activated, latch.Context(), [&request, &finish, this] {
        if (auto reply = DrainSocket(request, m_fd)) {
            finish(*reply);
        }
    });
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, latch.Context(), [&latch] { latch.Fire(1); });

    sentAt = std::chrono::steady_clock::now();
    ssize_t sent = -1;
    do {
        sent = ::sendto(m_fd, packet.constData(), static_cast<size_t>(packet.size()), 0,
                        reinterpret_cast<const sockaddr*>(&destination), destinationLength);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        const int error = errno;
        if (const auto status = StatusOfSendError(error)) {
            co_return IcmpEchoReply{Code(*status), {}, 0, {}};
        }
        throw IcmpEchoError(FailureKind::Unreachable, SystemMessage(error));
    }
    timer.start(timeoutMs);

    const int code = co_await latch.WaitAsync(token);
    if (code == Async::EventLatch::Canceled) {
        throw Async::OperationCanceledError();
    }
    if (!outcome) {
        co_return IcmpEchoReply{Code(IcmpStatus::TimedOut), {}, 0, {}};
    }
    co_return *outcome;
}

} // namespace Tollgard::Core::Diagnostics
