#include "tests/core/proxmox/ProxmoxServerFixture.h"

#include "tests/support/LogCapture.h"
#include "tests/support/PollFailure.h"

namespace Tollgard::Core::Proxmox::Testing {
namespace {

using Kind = FakeProxmoxServer::Kind;

// With every category at debug level, a login with a password, the ticketed
// call after it and a call with an API token are logged, and neither the
// password, the ticket nor the API token is among what was logged.
TEST_F(ProxmoxServerTest, LoginsAtDebugLevelLogNoSecret)
{
    Start(Kind::Pve);
    Tests::LogCapture log;

    const EndpointConfig identity = Endpoint(EndpointType::ProxmoxVe, AuthMethod::Identity);
    const auto signedIn = WaitFor(Pve().GetVersionAsync(identity, Core::Async::CancellationToken::None()));
    EXPECT_EQ(signedIn.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(signedIn).toStdString();
    const EndpointConfig token = Endpoint(EndpointType::ProxmoxVe, AuthMethod::ApiKey);
    EXPECT_EQ(WaitFor(Pve().GetVersionAsync(token, Core::Async::CancellationToken::None())).State,
              ConnectivityState::Reachable);

    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("tollgard.proxmox: Signing in to \"Lab node\" as root@pam")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("answered 200"))) << text.toStdString();

    QStringList secrets{QStringLiteral("s3cret"), QStringLiteral("9f2c-secret")};
    for (const auto& request : Server->Requests()) {
        const QByteArray cookie = request.Header("cookie");
        if (!cookie.isEmpty()) {
            secrets << QString::fromUtf8(cookie.mid(cookie.indexOf('=') + 1));
        }
    }
    ASSERT_GT(secrets.size(), 2); // the ticket was sent
    for (const QString& secret : secrets) {
        EXPECT_FALSE(text.contains(secret)) << "logged: " << secret.toStdString();
    }
}

} // namespace
} // namespace Tollgard::Core::Proxmox::Testing
