#pragma once

#include <QHostAddress>

#include <sys/socket.h>

namespace Tollgard::Core::Diagnostics {

// The system's form of an address and port, for sockets opened without Qt;
// gives the length used. A scope given by interface name is looked up.
socklen_t ToSocketAddress(const QHostAddress& address, quint16 port, sockaddr_storage& storage);

} // namespace Tollgard::Core::Diagnostics
