#pragma once

#include <QString>

#include <cstdint>
#include <utility>

namespace Tollgard::Core::Ssh {

struct HostPort {
    QString Host;
    std::int32_t Port = 0;

    bool operator==(const HostPort&) const = default;
};

class SshUrlParser {
public:
    // Splits what a user typed for an endpoint or a tool (a bare host, a host
    // with a port, or a URL) into a host and a port:
    //   - surrounding white space, a leading "scheme://" and trailing '/' go;
    //   - "host:port" splits at the last colon when a number follows it;
    //   - "[v6-address]" and "[v6-address]:port" give the address without
    //     brackets; an unbracketed text with two or more colons is an IPv6
    //     address and gives the whole text as host;
    //   - otherwise the whole text is the host and defaultPort the port.
    // A port written in the text must lie in 1 to 65535, and brackets must
    // enclose the host and be followed by nothing or ":port"; anything else
    // raises FormatError.
    static HostPort ParseHostPort(const QString& text, std::int32_t defaultPort);

    // The inverse for building an address: an IPv6 host gets its brackets back.
    static QString FormatHostPort(const QString& host, std::int32_t port);
};

} // namespace Tollgard::Core::Ssh
