#pragma once

#include "tests/support/InMemoryStores.h"
#include "tests/support/SshdFixture.h"

#include "core/endpoints/EndpointConfig.h"

namespace Tollgard::Tests {

// The stores and coordinator an SSH operation needs, in memory, and helpers
// that make endpoints pointing at a fixture sshd with a stored credential.
struct SshTestBed {
    InMemoryCredentialStore Credentials;
    InMemoryHostKeyStore HostKeys;
    FakeNoIpUpdateCoordinator DynamicDns;

    // An endpoint that logs in as the fixture's test account with its password.
    Core::Endpoints::EndpointConfig PasswordEndpoint(const SshdFixture& sshd, const QString& password = QString());

    // An endpoint that logs in with a new Ed25519 key, authorised on the fixture.
    Core::Endpoints::EndpointConfig KeyEndpoint(SshdFixture& sshd);
};

} // namespace Tollgard::Tests
