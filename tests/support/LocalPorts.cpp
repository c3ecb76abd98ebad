#include "tests/support/LocalPorts.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Tollgard::Tests {
namespace {

// A TCP socket bound to a port the kernel picks on 127.0.0.1, listening
// with `backlog` when one is given; the port is 0 when either fails.
// Without SO_REUSEADDR, so no other socket can bind the port while this
// one holds it.
int BindLoopback(int& port, int backlog = -1)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        (backlog < 0 || ::listen(fd, backlog) == 0) &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    return fd;
}

} // namespace

SilentListener::SilentListener()
{
    m_fd = BindLoopback(m_port, 16);
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

SilentListener::~SilentListener()
{
    for (const int fd : m_accepted) {
        ::close(fd);
    }
    ::close(m_fd);
}

int SilentListener::Connections()
{
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            break;
        }
        m_accepted.push_back(fd);
    }
    return static_cast<int>(m_accepted.size());
}

RefusingPort::RefusingPort() { m_fd = BindLoopback(m_port); }

RefusingPort::~RefusingPort() { ::close(m_fd); }

bool LoopbackPortAccepts(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

} // namespace Tollgard::Tests
