#pragma once

#include "core/docker/GuestDockerConfig.h"
#include "core/endpoints/EndpointConfig.h"
#include "core/ssh/SshConnector.h"
#include "tests/support/SshdFixture.h"
#include "tests/support/TestStores.h"

#include <atomic>
#include <functional>

namespace Tollgard::Tests {

// A before-connect hook that counts its runs and can run a callback in them
// (to fail, or to observe the order of events).
class CountingBeforeConnectHook final : public Core::Ssh::ISshBeforeConnectHook {
public:
    QCoro::Task<> BeforeConnectAsync(Core::Async::CancellationToken token) override;

    std::atomic<int> Checks{0};
    std::function<void()> OnCheck;
};

// The real stores over an in-memory secure store, a counting hook, the
// connector over them, and helpers that make endpoints pointing at a fixture
// sshd with a stored credential.
struct SshTestBed {
    TestStores Stores;
    CountingBeforeConnectHook BeforeConnect;
    Core::Ssh::SshConnector Connector{Stores.Credentials, Stores.HostKeys, &BeforeConnect};

    // An endpoint that logs in as the fixture's test account with its password.
    Core::Endpoints::EndpointConfig PasswordEndpoint(const SshdFixture& sshd, const QString& password = QString());

    // An endpoint that logs in with a new Ed25519 key, authorised on the fixture.
    Core::Endpoints::EndpointConfig KeyEndpoint(SshdFixture& sshd);
};

// A guest's Docker host that is the fixture sshd, as its page stores the
// connection: the fixture's address and a stored identity.
Core::Docker::GuestDockerConfig FixtureGuestDocker(const SshdFixture& sshd, const QUuid& hostEndpointId,
                                                   std::int32_t vmId, const QUuid& identityId);

} // namespace Tollgard::Tests
