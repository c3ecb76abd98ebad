#include "tests/support/DelayedEchoResponder.h"

#include "core/diagnostics/IcmpWire.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <utility>

namespace Tollgard::Tests {
namespace {

// The kernel stamps arrivals on the wall clock, so holds are measured on it.
using Clock = std::chrono::system_clock;

struct Pending {
    Clock::time_point Arrived;
    QByteArray Reply;
    sockaddr_in To;
};

Clock::time_point FromTimespec(const timespec& at)
{
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(at.tv_sec) +
                                                                         std::chrono::nanoseconds(at.tv_nsec)));
}

void SetChecksum(QByteArray& icmp)
{
    icmp[2] = icmp[3] = 0;
    const std::uint16_t sum = Core::Diagnostics::IcmpWire::InternetChecksum(icmp);
    icmp[2] = static_cast<char>(sum >> 8);
    icmp[3] = static_cast<char>(sum & 0xff);
}

} // namespace

DelayedEchoResponder::DelayedEchoResponder(const QString& networkNamespace, std::chrono::milliseconds delay)
    : m_delay(delay), m_thread([this, networkNamespace] { Run(networkNamespace); })
{
}

DelayedEchoResponder::~DelayedEchoResponder()
{
    m_stop = true;
    m_thread.join();
}

std::vector<std::chrono::microseconds> DelayedEchoResponder::TakeHolds()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_holds, {});
}

bool DelayedEchoResponder::Ready()
{
    while (m_state == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_state == 1;
}

void DelayedEchoResponder::Run(QString networkNamespace)
{
    // setns moves only this thread.
    const QByteArray path = QStringLiteral("/run/netns/%1").arg(networkNamespace).toLocal8Bit();
    const int nsFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    const bool entered = nsFd >= 0 && ::setns(nsFd, CLONE_NEWNET) == 0;
    if (nsFd >= 0) {
        ::close(nsFd);
    }
    const int fd = entered ? ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP) : -1;
    const int on = 1;
    m_state = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on)) == 0 ? 1 : -1;
    if (m_state < 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    std::deque<Pending> pending;
    while (!m_stop) {
        int waitMs = 20;
        if (!pending.empty()) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(pending.front().Arrived + m_delay - Clock::now());
            waitMs = static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(left.count(), 20)));
        }
        pollfd poller{fd, POLLIN, 0};
        if (::poll(&poller, 1, waitMs) > 0) {
            unsigned char data[2048];
            alignas(cmsghdr) unsigned char control[256];
            sockaddr_in from{};
            iovec vector{data, sizeof(data)};
            msghdr header{};
            header.msg_name = &from;
            header.msg_namelen = sizeof(from);
            header.msg_iov = &vector;
            header.msg_iovlen = 1;
            header.msg_control = control;
            header.msg_controllen = sizeof(control);
            const ssize_t size = ::recvmsg(fd, &header, 0);
            // Held from the request's arrival, not from when this thread got
            // to read it.
            Clock::time_point arrived = Clock::now();
            for (cmsghdr* entry = CMSG_FIRSTHDR(&header); entry; entry = CMSG_NXTHDR(&header, entry)) {
                if (entry->cmsg_level == SOL_SOCKET && entry->cmsg_type == SO_TIMESTAMPNS) {
                    timespec stamp{};
                    std::memcpy(&stamp, CMSG_DATA(entry), sizeof(stamp));
                    arrived = FromTimespec(stamp);
                }
            }
            if (size >= 28) {
                const int headerLength = (data[0] & 0x0f) * 4;
                if (size >= headerLength + 8 && data[headerLength] == 8) {
                    QByteArray reply(reinterpret_cast<const char*>(data + headerLength), size - headerLength);
                    reply[0] = 0;
                    SetChecksum(reply);
                    pending.push_back({arrived, reply, from});
                }
            }
        }
        while (!pending.empty() && pending.front().Arrived + m_delay <= Clock::now()) {
            const Pending& next = pending.front();
            {
                // Noted before the reply leaves: its receiver may ask at once.
                std::lock_guard lock(m_mutex);
                m_holds.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - next.Arrived));
            }
            ::sendto(fd, next.Reply.constData(), static_cast<size_t>(next.Reply.size()), 0,
                     reinterpret_cast<const sockaddr*>(&next.To), sizeof(next.To));
            pending.pop_front();
        }
    }
    ::close(fd);
}

} // namespace Tollgard::Tests
