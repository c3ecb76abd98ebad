#pragma once

#include "core/async/CancellationToken.h"
#include "core/ssh/SshClient.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace Tollgard::Core::Ssh {

// Ends the blocking calls on a client that cannot look at a token or a
// clock themselves (SFTP reads and writes wait for the server without a
// deadline): the caller's cancel, or no progress for the stall limit, cuts
// the client's socket, and the blocked call returns with an error. Touch
// from the blocking thread whenever the server answered.
class SshWatchdog {
public:
    SshWatchdog(std::shared_ptr<SshClient> client, const Async::CancellationToken& token,
                std::chrono::milliseconds stallLimit);
    SshWatchdog(const SshWatchdog&) = delete;
    SshWatchdog& operator=(const SshWatchdog&) = delete;

    // The server answered: the stall limit counts from now (to within a
    // second, so that progress reports stay cheap).
    void Touch();

    // Whether the socket was cut because nothing happened for the limit.
    bool Stalled() const { return m_stalled.load(); }
    std::chrono::milliseconds StallLimit() const { return m_stallLimit; }

private:
    std::shared_ptr<SshClient> m_client;
    std::chrono::milliseconds m_stallLimit;
    Async::CancellationTokenSource m_stall;
    std::chrono::steady_clock::time_point m_armed;
    std::atomic<bool> m_stalled{false};
    Async::CancellationRegistration m_onCancel;
    Async::CancellationRegistration m_onStall;
};

} // namespace Tollgard::Core::Ssh
