#include "core/dyndns/NoIpUpdateCoordinator.h"

#include "core/dyndns/DynDnsTexts.h"
#include "core/dyndns/LocalNetworkInterfaceLookup.h"

namespace Tollgard::Core::DynDns {

NoIpUpdateCoordinator::NoIpUpdateCoordinator(INoIpCredentialStore& credentials, INoIpUpdateService& updates,
                                             IPublicIpProbe& probe, INoIpStateStore& state, Clock clock,
                                             InterfaceLookup lookup)
    : m_credentials(credentials), m_updates(updates), m_probe(probe), m_state(state), m_clock(std::move(clock)),
      m_lookup(std::move(lookup))
{
    if (!m_clock) {
        m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    }
    if (!m_lookup) {
        m_lookup = [](PreferredNetworkInterface kind) { return LocalNetworkInterfaceLookup::FindLocalAddress(kind); };
    }
}

QCoro::Task<> NoIpUpdateCoordinator::EnsureUpdatedAsync(Async::CancellationToken token)
{
    auto held = co_await m_lock.LockAsync(token);
    // A clock set back makes the difference negative, which counts as inside
    // the window: no check until the clock passes the window again.
    if (m_lastCheck && m_lastCheck->msecsTo(m_clock()) <
                           std::chrono::duration_cast<std::chrono::milliseconds>(MinCheckInterval).count()) {
        co_return;
    }
    try {
        co_await CheckAsync(std::move(token));
    } catch (const std::exception&) {
        // The check must never stand in the way of the SSH connection that
        // awaits it. The probe and the update already turn network failures
        // and cancellation into results; what lands here are store failures.
    }
}

QCoro::Task<> NoIpUpdateCoordinator::CheckAsync(Async::CancellationToken token)
{
    const std::optional<NoIpCredentials> account = co_await m_credentials.GetAsync();
    if (!account || !account->Enabled) {
        co_return;
    }
    // Set before the probe: a probe or update that fails is not retried by
    // the connections waiting behind this one.
    m_lastCheck = m_clock();
    const std::optional<QString> current = co_await m_probe.GetCurrentIpAsync(token);
    if (!current) {
        co_return;
    }
    const std::optional<QString> confirmed = co_await m_state.GetLastKnownIpAsync();
    if (confirmed == current) {
        co_return;
    }
    co_await UpdateAndRememberAsync(*account, PreferredNetworkInterface::Automatic, std::move(token));
}

QCoro::Task<NoIpUpdateResult> NoIpUpdateCoordinator::ForceUpdateAsync(PreferredNetworkInterface networkInterface,
                                                                      Async::CancellationToken token)
{
    auto held = co_await m_lock.LockAsync(token);
    const std::optional<NoIpCredentials> account = co_await m_credentials.GetAsync();
    if (!account) {
        co_return Fail(Failure(FailureKind::InvalidInput, DynDnsTexts::NoAccount(),
                               UserText::Of("noIp.reply.noAccount"), FailureStage::Login));
    }
    m_lastCheck = m_clock();
    co_return co_await UpdateAndRememberAsync(*account, networkInterface, std::move(token));
}

QCoro::Task<NoIpUpdateResult> NoIpUpdateCoordinator::UpdateAndRememberAsync(NoIpCredentials account,
                                                                            PreferredNetworkInterface kind,
                                                                            Async::CancellationToken token)
{
    NoIpUpdateResult result = co_await m_updates.UpdateAsync(std::move(account), kind, std::move(token));
    if (result && result->ResolvedIp) {
        co_await m_state.SaveLastKnownIpAsync(*result->ResolvedIp);
    }
    co_return result;
}

bool NoIpUpdateCoordinator::AreBothInterfacesActive()
{
    return m_lookup(PreferredNetworkInterface::WiFi) && m_lookup(PreferredNetworkInterface::Cellular);
}

} // namespace Tollgard::Core::DynDns
