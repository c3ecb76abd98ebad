#include "core/diagnostics/SocketAddress.h"

#include <QNetworkInterface>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace Tollgard::Core::Diagnostics {

socklen_t ToSocketAddress(const QHostAddress& address, quint16 port, sockaddr_storage& storage)
{
    storage = sockaddr_storage{};
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&v6->sin6_addr, &bytes, sizeof(bytes));
        bool numeric = false;
        v6->sin6_scope_id = address.scopeId().toUInt(&numeric);
        if (!numeric && !address.scopeId().isEmpty()) {
            v6->sin6_scope_id =
                static_cast<std::uint32_t>(QNetworkInterface::interfaceIndexFromName(address.scopeId()));
        }
        return sizeof(sockaddr_in6);
    }
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    v4->sin_addr.s_addr = htonl(address.toIPv4Address());
    return sizeof(sockaddr_in);
}

} // namespace Tollgard::Core::Diagnostics
