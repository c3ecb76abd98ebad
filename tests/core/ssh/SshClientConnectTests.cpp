// How a connect fails, told by the system's error numbers and the clock
// rather than by the library's words, and what a failed or finished connect
// leaves open: nothing.
#include "tests/support/OpenSockets.h"
#include "core/ssh/SshClient.h"

#include "tests/support/LocalPorts.h"
#include "tests/support/SshdFixture.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <string>
#include <thread>

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;
using namespace Tollgard::Tests;
using namespace std::chrono_literals;

namespace {

using Tollgard::Tests::OpenSockets;

// The kind the connect raised; None when it raised nothing.
FailureKind KindOfConnect(SshClient& client)
{
    try {
        client.Connect();
    } catch (const SshError& error) {
        return error.Kind();
    }
    return FailureKind::None;
}

SshConnectionSettings To(const QString& host, int port, std::chrono::milliseconds timeout = 8000ms)
{
    SshConnectionSettings settings;
    settings.Host = host;
    settings.Port = port;
    settings.Username = QString::fromLatin1(SshdFixture::User);
    settings.ConnectTimeout = timeout;
    return settings;
}

} // namespace

// Nothing listening, a name that does not resolve, a port that takes the
// connection and never says a word, and a server that refuses the login:
// each its own kind, and no socket stays open after any of them (the
// session closes the one it was handed).
TEST(SshClientConnect, EachFailureHasItsKindAndLeavesNoSocket)
{
    SilentListener silent;
    const RefusingPort refusing;
    const int before = OpenSockets();
    const struct {
        const char* Name;
        SshConnectionSettings Settings;
        FailureKind Kind;
    } cases[] = {
        {"refused", To(QStringLiteral("127.0.0.1"), refusing.Port()), FailureKind::Refused},
        {"not resolved", To(QStringLiteral("no-such-host.invalid"), 22), FailureKind::HostNotFound},
        // "user@host" as libssh reads it: the host after the "@".
        {"refused, user in the host text", To(QStringLiteral("someone@127.0.0.1"), refusing.Port()),
         FailureKind::Refused},
        {"silent", To(QStringLiteral("127.0.0.1"), silent.Port(), 400ms), FailureKind::TimedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SshClient client(c.Settings);
        EXPECT_EQ(KindOfConnect(client), c.Kind);
        EXPECT_FALSE(client.IsConnected());
    }
    EXPECT_EQ(OpenSockets(), before);

    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    const int withServer = OpenSockets();
    for (int i = 0; i < 3; ++i) {
        auto settings = To(QStringLiteral("localhost"), sshd->Port());
        settings.AuthMethods = {PasswordAuthentication{QStringLiteral("wrong")}};
        SshClient client(settings);
        try {
            client.Connect();
            ADD_FAILURE() << "a wrong password logged in";
        } catch (const SshAuthenticationError& error) {
            EXPECT_EQ(error.Kind(), FailureKind::LoginRefused);
        }
        EXPECT_TRUE(client.ServerFingerprint().has_value());
    }
    EXPECT_EQ(OpenSockets(), withServer);
}

// A connect waiting for a server that says nothing ends at once when it is
// cut from another thread (a caller that gave up), long before its time-out.
TEST(SshClientConnect, AbortEndsAWaitingConnect)
{
    SilentListener silent;
    SshClient client(To(QStringLiteral("127.0.0.1"), silent.Port(), 60s));
    std::thread cutter([&client] {
        std::this_thread::sleep_for(300ms);
        client.Abort();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_NE(KindOfConnect(client), FailureKind::None);
    cutter.join();
    EXPECT_LT(clock.elapsed(), 30'000);
}
