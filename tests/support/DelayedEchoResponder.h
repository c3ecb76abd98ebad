#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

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

    // How long each echo answered since the last call was held here, from
    // the request's arrival (the kernel's stamp) to the reply's sending, in
    // the order they were answered. Never less than the delay; on a busy
    // machine more, by however late this thread got to send.
    std::vector<std::chrono::microseconds> TakeHolds();

private:
    void Run(QString networkNamespace);

    std::chrono::milliseconds m_delay;
    std::mutex m_mutex;
    std::vector<std::chrono::microseconds> m_holds;
    std::atomic<int> m_state{0}; // 0 starting, 1 ready, -1 failed
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace Tollgard::Tests
