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

#include <deque>

namespace Tollgard::Tests {
namespace {

using Clock = std::chrono::steady_clock;

struct Pending {
    Clock::time_point Due;
    QByteArray Reply;
    sockaddr_in To;
};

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
    m_state = fd >= 0 ? 1 : -1;
    if (fd < 0) {
        return;
    }
    std::deque<Pending> pending;
    while (!m_stop) {
        int waitMs = 20;
        if (!pending.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(pending.front().Due - Clock::now());
            waitMs = static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(left.count(), 20)));
        }
        pollfd poller{fd, POLLIN, 0};
        if (::poll(&poller, 1, waitMs) > 0) {
            unsigned char data[2048];
            sockaddr_in from{};
            socklen_t length = sizeof(from);
            const ssize_t size = ::recvfrom(fd, data, sizeof(data), 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (size >= 28) {
                const int headerLength = (data[0] & 0x0f) * 4;
                if (size >= headerLength + 8 && data[headerLength] == 8) {
                    QByteArray reply(reinterpret_cast<const char*>(data + headerLength), size - headerLength);
                    reply[0] = 0;
                    SetChecksum(reply);
                    pending.push_back({Clock::now() + m_delay, reply, from});
                }
            }
        }
        while (!pending.empty() && pending.front().Due <= Clock::now()) {
            const Pending& next = pending.front();
            ::sendto(fd, next.Reply.constData(), static_cast<size_t>(next.Reply.size()), 0,
                     reinterpret_cast<const sockaddr*>(&next.To), sizeof(next.To));
            pending.pop_front();
        }
    }
    ::close(fd);
}

} // namespace Tollgard::Tests
