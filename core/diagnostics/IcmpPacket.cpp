#include "core/diagnostics/IcmpWire.h"

#include <arpa/inet.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>

#include <cstring>

// Reading ICMP messages, kept apart from the socket coroutines: built for the
// fuzzer, clang 16 mishandled this code in the same file as them (exceptions
// that never reached their handler, values never destroyed).
namespace Tollgard::Core::Diagnostics {

namespace IcmpWire {

bool Matches(const IcmpEchoRequestKey& request, const unsigned char* icmp, qsizetype size, int expectedType,
             bool checkIdentifier)
{
    if (size < HeaderSize || icmp[0] != expectedType) {
        return false;
    }
    // A datagram socket's identifier is chosen and filtered by the kernel.
    if (checkIdentifier && ReadU16(icmp + 4) != request.Identifier) {
        return false;
    }
    return ReadU16(icmp + 6) == request.Sequence;
}

std::uint16_t InternetChecksum(const QByteArray& bytes)
{
    std::uint32_t sum = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    qsizetype i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        sum += ReadU16(p + i);
    }
    if (i < bytes.size()) {
        sum += static_cast<std::uint32_t>(p[i]) << 8;
    }
    while (sum >> 16) {
        sum = (sum & 0xffff) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum);
}

} // namespace IcmpWire

namespace {

using namespace IcmpWire;

// A packet read from a raw socket; the v4 form starts with the IP header.
std::optional<IcmpEchoReply> ParseRawPacket(const IcmpEchoRequestKey& request, const unsigned char* data,
                                            qsizetype size, const QHostAddress& from)
{
    const unsigned char* icmp = data;
    qsizetype icmpSize = size;
    if (!request.V6) {
        if (size < 20) {
            return std::nullopt;
        }
        const qsizetype headerLength = (data[0] & 0x0f) * 4;
        if (headerLength < 20 || headerLength + HeaderSize > size) {
            return std::nullopt;
        }
        icmp = data + headerLength;
        icmpSize = size - headerLength;
    }
    if (icmpSize < HeaderSize) {
        return std::nullopt;
    }
    const int replyType = request.V6 ? EchoReplyV6 : EchoReplyV4;
    if (Matches(request, icmp, icmpSize, replyType, true)) {
        if (from != request.Target) {
            return std::nullopt;
        }
        return IcmpEchoReply{Code(IcmpStatus::Success), from, 0, {}};
    }
    const int type = icmp[0];
    const bool isError = request.V6 ? (type >= 1 && type <= 4) : (type == 3 || type == 4 || type == 11 || type == 12);
    if (!isError) {
        return std::nullopt;
    }
    // The error quotes our request: its IP header, then its ICMP header.
    const unsigned char* quoted = icmp + HeaderSize;
    const qsizetype quotedSize = icmpSize - HeaderSize;
    qsizetype quotedHeader = 0;
    QHostAddress quotedDestination;
    if (request.V6) {
        quotedHeader = 40;
        if (quotedSize < quotedHeader + HeaderSize || quoted[6] != IPPROTO_ICMPV6) {
            return std::nullopt;
        }
        quotedDestination = QHostAddress(quoted + 24);
    } else {
        if (quotedSize < 20) {
            return std::nullopt;
        }
        quotedHeader = (quoted[0] & 0x0f) * 4;
        if (quotedHeader < 20 || quotedSize < quotedHeader + HeaderSize || quoted[9] != IPPROTO_ICMP) {
            return std::nullopt;
        }
        quint32 destination = 0;
        std::memcpy(&destination, quoted + 16, 4);
        quotedDestination = QHostAddress(ntohl(destination));
    }
    const int requestType = request.V6 ? EchoRequestV6 : EchoRequestV4;
    if (quotedDestination != request.Target ||
        !Matches(request, quoted + quotedHeader, quotedSize - quotedHeader, requestType, true)) {
        return std::nullopt;
    }
    const IcmpStatus status = request.V6 ? IcmpV6ErrorStatus(type, icmp[1]) : IcmpV4ErrorStatus(type, icmp[1]);
    return IcmpEchoReply{Code(status), from, 0, {}};
}

} // namespace

std::optional<IcmpEchoReply> ReadRawIcmpPacket(const IcmpEchoRequestKey& key, const QByteArray& packet,
                                               const QHostAddress& from)
{
    return ParseRawPacket(key, reinterpret_cast<const unsigned char*>(packet.constData()), packet.size(), from);
}

QString IcmpStatusName(std::int32_t status)
{
    switch (static_cast<IcmpStatus>(status)) {
    case IcmpStatus::Success:
        return QStringLiteral("Success");
    case IcmpStatus::DestinationNetworkUnreachable:
        return QStringLiteral("DestinationNetworkUnreachable");
    case IcmpStatus::DestinationHostUnreachable:
        return QStringLiteral("DestinationHostUnreachable");
    case IcmpStatus::DestinationProhibited:
        return QStringLiteral("DestinationProhibited");
    case IcmpStatus::DestinationPortUnreachable:
        return QStringLiteral("DestinationPortUnreachable");
    case IcmpStatus::PacketTooBig:
        return QStringLiteral("PacketTooBig");
    case IcmpStatus::TimedOut:
        return QStringLiteral("TimedOut");
    case IcmpStatus::BadRoute:
        return QStringLiteral("BadRoute");
    case IcmpStatus::TtlExpired:
        return QStringLiteral("TtlExpired");
    case IcmpStatus::TtlReassemblyTimeExceeded:
        return QStringLiteral("TtlReassemblyTimeExceeded");
    case IcmpStatus::ParameterProblem:
        return QStringLiteral("ParameterProblem");
    case IcmpStatus::SourceQuench:
        return QStringLiteral("SourceQuench");
    case IcmpStatus::DestinationUnreachable:
        return QStringLiteral("DestinationUnreachable");
    case IcmpStatus::IcmpError:
        return QStringLiteral("IcmpError");
    case IcmpStatus::DestinationScopeMismatch:
        return QStringLiteral("DestinationScopeMismatch");
    }
    return QString::number(status);
}

IcmpStatus IcmpV4ErrorStatus(int type, int code)
{
    switch (type) {
    case ICMP_DEST_UNREACH:
        switch (code) {
        case ICMP_NET_UNREACH:
        case ICMP_NET_UNKNOWN:
        case ICMP_NET_UNR_TOS:
            return IcmpStatus::DestinationNetworkUnreachable;
        case ICMP_HOST_UNREACH:
        case ICMP_HOST_UNKNOWN:
        case ICMP_HOST_UNR_TOS:
            return IcmpStatus::DestinationHostUnreachable;
        case ICMP_PROT_UNREACH:
        case ICMP_NET_ANO:
        case ICMP_HOST_ANO:
        case ICMP_PKT_FILTERED:
        case ICMP_PREC_VIOLATION:
        case ICMP_PREC_CUTOFF:
            return IcmpStatus::DestinationProhibited;
        case ICMP_PORT_UNREACH:
            return IcmpStatus::DestinationPortUnreachable;
        case ICMP_FRAG_NEEDED:
            return IcmpStatus::PacketTooBig;
        case ICMP_SR_FAILED:
            return IcmpStatus::BadRoute;
        default:
            return IcmpStatus::DestinationUnreachable;
        }
    case ICMP_SOURCE_QUENCH:
        return IcmpStatus::SourceQuench;
    case ICMP_TIME_EXCEEDED:
        return code == ICMP_EXC_FRAGTIME ? IcmpStatus::TtlReassemblyTimeExceeded : IcmpStatus::TtlExpired;
    case ICMP_PARAMETERPROB:
        return IcmpStatus::ParameterProblem;
    default:
        return IcmpStatus::IcmpError;
    }
}

IcmpStatus IcmpV6ErrorStatus(int type, int code)
{
    switch (type) {
    case ICMP6_DST_UNREACH:
        switch (code) {
        case ICMP6_DST_UNREACH_NOROUTE:
            return IcmpStatus::DestinationNetworkUnreachable;
        case ICMP6_DST_UNREACH_ADMIN:
        case 5: // source address failed policy
        case 6: // reject route
            return IcmpStatus::DestinationProhibited;
        case ICMP6_DST_UNREACH_BEYONDSCOPE:
            return IcmpStatus::DestinationScopeMismatch;
        case ICMP6_DST_UNREACH_ADDR:
            return IcmpStatus::DestinationHostUnreachable;
        case ICMP6_DST_UNREACH_NOPORT:
            return IcmpStatus::DestinationPortUnreachable;
        default:
            return IcmpStatus::DestinationUnreachable;
        }
    case ICMP6_PACKET_TOO_BIG:
        return IcmpStatus::PacketTooBig;
    case ICMP6_TIME_EXCEEDED:
        return code == ICMP6_TIME_EXCEED_REASSEMBLY ? IcmpStatus::TtlReassemblyTimeExceeded : IcmpStatus::TtlExpired;
    case ICMP6_PARAM_PROB:
        return IcmpStatus::ParameterProblem;
    default:
        return IcmpStatus::IcmpError;
    }
}

} // namespace Tollgard::Core::Diagnostics
