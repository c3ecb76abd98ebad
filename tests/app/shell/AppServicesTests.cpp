#include "app/shell/AppServices.h"

#include "core/async/WaitFor.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SshdFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tollgard;
using namespace Tollgard::Core;
using Tollgard::Tests::LocalHttpServer;
using Tollgard::Tests::ReceivedRequest;
using Tollgard::Tests::ServerReply;

namespace {

struct ComposedApp {
    explicit ComposedApp(const LocalHttpServer& echo, const LocalHttpServer& provider)
        : services(std::make_shared<Tests::InMemorySecureStorage>(),
                   std::make_shared<App::Platform::Preferences>(dir.filePath(QStringLiteral("prefs.ini"))),
                   App::Shell::AppServices::PublicServices{
                       {echo.Url(QStringLiteral("/"))},
                       {provider.Url(QStringLiteral("/nic/update?hostname=")).toString(),
                        QStringLiteral("Tollgard test")}})
    {
    }

    QTemporaryDir dir;
    App::Shell::AppServices services;
};

} // namespace

// The composed application hands every SSH service the real dynamic-DNS
// coordinator: a poll checks the public address and updates the account
// before it connects, and a second poll within five minutes sends nothing.
TEST(AppServicesTest, SshPollsGoThroughTheDynamicDnsCoordinator)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = Tests::SshdFixture::Start();
    ASSERT_TRUE(sshd);

    LocalHttpServer echo({}, [](const ReceivedRequest&) { return ServerReply{200, "203.0.113.7"}; });
    LocalHttpServer provider({}, [](const ReceivedRequest&) { return ServerReply{200, "good 203.0.113.7"}; });
    ComposedApp app(echo, provider);
    auto& services = app.services;

    Async::WaitFor(services.Stores.NoIpCredentials->SaveAsync(
        {QStringLiteral("user"), QStringLiteral("secret"), QStringLiteral("lab.example.net"), true}));
    const Credentials::IdentityCredential login{QUuid::createUuid(), QStringLiteral("fixture"),
                                                QString::fromLatin1(Tests::SshdFixture::User),
                                                QString::fromLatin1(Tests::SshdFixture::Password)};
    Async::WaitFor(services.Stores.Credentials->AddIdentityAsync(login));
    const auto endpoint = Endpoints::EndpointConfig::Create(Endpoints::EndpointType::Ssh, QStringLiteral("lab"),
                                                            sshd->Address(),
                                                            {Endpoints::AuthMethod::Identity, login.Id});

    const auto first = Async::WaitFor(services.LinuxHostStats.GetStatsAsync(endpoint, {}));
    ASSERT_EQ(first.State, Monitoring::ConnectivityState::Reachable) << first.ErrorMessage.value_or(QString()).toStdString();
    ASSERT_EQ(echo.Requests().size(), 1);
    ASSERT_EQ(provider.Requests().size(), 1);
    EXPECT_TRUE(provider.Requests().front().Target.endsWith("hostname=lab.example.net"));

    // The host key was pinned on first use in the device's own store.
    EXPECT_TRUE(Async::WaitFor(services.Stores.HostKeys->GetFingerprintAsync(endpoint.Id)).has_value());

    const auto second = Async::WaitFor(services.LinuxProcesses.GetProcessesAsync(endpoint, {}));
    EXPECT_EQ(second.State, Monitoring::ConnectivityState::Reachable) << second.ErrorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(echo.Requests().size(), 1);
    EXPECT_EQ(provider.Requests().size(), 1);
}
