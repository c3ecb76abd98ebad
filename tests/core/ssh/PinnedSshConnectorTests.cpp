#include "core/ssh/PinnedSshConnector.h"

#include "core/async/WaitFor.h"
#include "core/ssh/SshEndpointOperations.h"
#include "tests/support/SshTestBed.h"

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Tests;
using Tollgard::Core::Async::WaitFor;
using Monitoring::ConnectivityState;

// Against the loopback sshd: the confirmed key connects, any other key or
// another endpoint is refused, and nothing lands in the host-key store (the
// pin is the connector's alone), also when the owner lets go mid-connect.
TEST(PinnedSshConnectorTest, ConnectsToTheConfirmedKeyOnlyAndStoresNothing)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_NE(sshd, nullptr);
    SshTestBed bed;
    const auto endpoint = bed.PasswordEndpoint(*sshd);

    auto pinned = Ssh::PinnedSshConnector::Create(bed.Stores.Credentials, endpoint.Id, sshd->HostKeyFingerprint(),
                                                  &bed.BeforeConnect);
    auto connected = WaitFor(pinned->ConnectAsync(endpoint, Async::CancellationToken::None()));
    ASSERT_TRUE(connected) << connected.error().Message.toStdString();
    WaitFor(Ssh::SshEndpointOperations::DisposeClientAsync(connected->Client));

    const auto wrongKey = Ssh::PinnedSshConnector::Create(
        bed.Stores.Credentials, endpoint.Id, QStringLiteral("AAAAthisIsNotTheServersKeyAAAAAAAAAAAAAAAAAA"));
    auto refused = WaitFor(wrongKey->ConnectAsync(endpoint, Async::CancellationToken::None()));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().Kind, FailureKind::IdentityChanged);
    EXPECT_EQ(refused.error().Stage, FailureStage::Identity);

    auto other = endpoint;
    other.Id = QUuid::createUuid();
    auto unpinned = WaitFor(pinned->ConnectAsync(other, Async::CancellationToken::None()));
    ASSERT_FALSE(unpinned);
    EXPECT_EQ(unpinned.error().Kind, FailureKind::IdentityChanged);
    EXPECT_EQ(unpinned.error().Stage, FailureStage::Identity);

    // The owner lets go while a connect runs: the connect finishes on its own.
    auto task = pinned->ConnectAsync(endpoint, Async::CancellationToken::None());
    pinned.reset();
    auto late = WaitFor(std::move(task));
    ASSERT_TRUE(late) << late.error().Message.toStdString();
    WaitFor(Ssh::SshEndpointOperations::DisposeClientAsync(late->Client));

    for (const auto& id : {endpoint.Id, other.Id}) {
        EXPECT_EQ(WaitFor(bed.Stores.HostKeys.GetFingerprintAsync(id)), std::nullopt);
    }
}
