#include "core/ssh/SshWatchdog.h"

namespace Tollgard::Core::Ssh {

namespace {
constexpr std::chrono::seconds RearmEvery{1};
}

SshWatchdog::SshWatchdog(std::shared_ptr<SshClient> client, const Async::CancellationToken& token,
                         std::chrono::milliseconds stallLimit)
    : m_client(std::move(client)), m_stallLimit(stallLimit), m_armed(std::chrono::steady_clock::now())
{
    m_stall.CancelAfter(m_stallLimit);
    m_onStall = m_stall.Token().Register([this] {
        m_stalled = true;
        m_client->Abort();
    });
    m_onCancel = token.Register([this] { m_client->Abort(); });
}

void SshWatchdog::Touch()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_armed < RearmEvery) {
        return;
    }
    m_armed = now;
    m_stall.CancelAfter(m_stallLimit);
}

} // namespace Tollgard::Core::Ssh
