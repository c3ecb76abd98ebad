#pragma once

#include "core/diagnostics/IcmpEcho.h"

#include <QByteArray>

#include <cstdint>

// The echo messages' layout, shared by the sender and the packet reader.
namespace Tollgard::Core::Diagnostics::IcmpWire {

constexpr int EchoRequestV4 = 8;
constexpr int EchoReplyV4 = 0;
constexpr int EchoRequestV6 = 128;
constexpr int EchoReplyV6 = 129;
constexpr int HeaderSize = 8;

inline std::uint16_t ReadU16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

inline std::int32_t Code(IcmpStatus status) { return static_cast<std::int32_t>(status); }

// The RFC 1071 sum an IPv4 ICMP message carries (the checksum field zero).
std::uint16_t InternetChecksum(const QByteArray& bytes);

// Whether an ICMP header (echo request or reply) belongs to the request.
bool Matches(const IcmpEchoRequestKey& request, const unsigned char* icmp, qsizetype size, int expectedType,
             bool checkIdentifier);

} // namespace Tollgard::Core::Diagnostics::IcmpWire
