#pragma once

#include "core/async/AsyncLock.h"
#include "core/dyndns/INoIpCredentialStore.h"
#include "core/dyndns/INoIpStateStore.h"
#include "core/dyndns/INoIpUpdateCoordinator.h"
#include "core/dyndns/INoIpUpdateService.h"
#include "core/dyndns/IPublicIpProbe.h"

#include <QDateTime>
#include <QHostAddress>

#include <chrono>
#include <functional>
#include <optional>

namespace Tollgard::Core::DynDns {

// Keeps the No-IP host name pointing at the device's public address: an
// automatic check before every SSH connection, at most once every five
// minutes and only for an enabled account, sending an update only when the
// public address differs from the one the provider last confirmed; and the
// update the user forces from the settings page.
//
// One lock serialises checks and forced updates, so when the dashboard opens
// many SSH connections at once the first one checks and the rest wait for it
// and then find the window closed.
class NoIpUpdateCoordinator final : public INoIpUpdateCoordinator {
public:
    static constexpr std::chrono::minutes MinCheckInterval{5};

    using Clock = std::function<QDateTime()>;
    using InterfaceLookup = std::function<std::optional<QHostAddress>(PreferredNetworkInterface)>;

    // The collaborators live as long as the coordinator. The clock (UTC) and
    // the interface lookup default to the system's.
    NoIpUpdateCoordinator(INoIpCredentialStore& credentials, INoIpUpdateService& updates, IPublicIpProbe& probe,
                          INoIpStateStore& state, Clock clock = {}, InterfaceLookup lookup = {});

    // Never fails once it holds the lock: a failing store ends the check
    // quietly so that the SSH connection goes ahead. Only a cancellation
    // while waiting for the lock is raised.
    QCoro::Task<> EnsureUpdatedAsync(Async::CancellationToken token) override;
    // Sends the update whatever the window and the account's Enabled flag.
    // Store failures are raised to the caller.
    QCoro::Task<NoIpUpdateResult> ForceUpdateAsync(PreferredNetworkInterface networkInterface,
                                                   Async::CancellationToken token) override;
    // Blocks while the interfaces are enumerated; takes no lock.
    bool AreBothInterfacesActive() override;

private:
    QCoro::Task<> CheckAsync(Async::CancellationToken token);
    QCoro::Task<NoIpUpdateResult> UpdateAndRememberAsync(NoIpCredentials account, PreferredNetworkInterface kind,
                                                         Async::CancellationToken token);

    INoIpCredentialStore& m_credentials;
    INoIpUpdateService& m_updates;
    IPublicIpProbe& m_probe;
    INoIpStateStore& m_state;
    Clock m_clock;
    InterfaceLookup m_lookup;

    Async::AsyncLock m_lock;
    // Only read and written under the lock; kept in memory, so the first
    // connection after start checks.
    std::optional<QDateTime> m_lastCheck;
};

} // namespace Tollgard::Core::DynDns
