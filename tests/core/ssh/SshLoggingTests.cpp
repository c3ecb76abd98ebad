#include "core/ssh/SshEndpointOperations.h"

#include "core/async/WaitFor.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SshTestBed.h"

#include <gtest/gtest.h>
#include "tests/support/PollFailure.h"

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;
using namespace Tollgard::Tests;
using Tollgard::Core::Async::WaitFor;

namespace {

Monitoring::EndpointPollResult<QString> RunTrue(SshTestBed& bed, const Endpoints::EndpointConfig& endpoint)
{
    SshEndpointOperations::Work<QString> work = [](SshClient& client, Async::CancellationToken token) {
        return SshEndpointOperations::RunCommandRequireSuccessAsync(client, QStringLiteral("true"), token);
    };
    return WaitFor(SshEndpointOperations::RunAsync<QString>(bed.Connector, endpoint, std::move(work),
                                                            Async::CancellationToken::None()));
}

} // namespace

// With every category at debug level, logins with a password and with a key,
// a refused password and a host-key mismatch are logged, and no password or
// key material is among what was logged.
TEST(SshLoggingTest, LoginsAtDebugLevelLogNoSecret)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    SshTestBed bed;
    LogCapture log;

    const auto password = RunTrue(bed, bed.PasswordEndpoint(*sshd));
    EXPECT_EQ(password.State, Monitoring::ConnectivityState::Reachable)
        << Tollgard::Tests::PollMessage(password).toStdString();
    const auto key = RunTrue(bed, bed.KeyEndpoint(*sshd));
    EXPECT_EQ(key.State, Monitoring::ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(key).toStdString();
    const QString wrongPassword = QStringLiteral("Wrong-pw-7731");
    const auto refused = RunTrue(bed, bed.PasswordEndpoint(*sshd, wrongPassword));
    EXPECT_EQ(refused.State, Monitoring::ConnectivityState::Unreachable);
    auto pinned = bed.PasswordEndpoint(*sshd);
    bed.Stores.SetHostKeyPin(pinned.Id, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    EXPECT_EQ(RunTrue(bed, pinned).State, Monitoring::ConnectivityState::TrustMismatch);

    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("tollgard.ssh: Connecting to 127.0.0.1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(password, keyboard-interactive)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(public key)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("differs from its pin"))) << text.toStdString();

    QStringList secrets{QString::fromLatin1(SshdFixture::Password), wrongPassword};
    for (const auto& stored : WaitFor(bed.Stores.Credentials.GetSshKeysAsync())) {
        secrets << QString::fromLatin1(stored.PrivateKeySeed.toBase64())
                << QString::fromLatin1(stored.PrivateKeySeed.toHex())
                << QString::fromLatin1(stored.PrivateKeySeed.toBase64(QByteArray::Base64UrlEncoding));
    }
    for (const QString& secret : secrets) {
        EXPECT_FALSE(text.contains(secret)) << "logged: " << secret.toStdString();
    }
    EXPECT_FALSE(text.contains(QStringLiteral("PRIVATE KEY")));
}
