#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

namespace Tollgard::Tests {

// Answers IPv4 echo requests inside a network namespace after a fixed delay,
// in place of the kernel (whose own replies the namespace must switch off
// with net.ipv4.icmp_echo_ignore_all=1). Stands in for a delaying qdisc where
// the kernel has none.
class DelayedEchoResponder {
public:
    DelayedEchoResponder(const QString& networkNamespace, std::chrono::milliseconds delay);
    ~DelayedEchoResponder();
    DelayedEchoResponder(const DelayedEchoResponder&) = delete;
    DelayedEchoResponder& operator=(const DelayedEchoResponder&) = delete;

    // False when the namespace could not be entered or the socket opened.
    bool Ready();

private:
    void Run(QString networkNamespace);

    std::chrono::milliseconds m_delay;
    std::atomic<int> m_state{0}; // 0 starting, 1 ready, -1 failed
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace Tollgard::Tests
