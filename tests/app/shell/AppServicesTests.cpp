#include "app/shell/AppServices.h"

#include "core/async/WaitFor.h"
#include "core/tls/CertificateFingerprint.h"
#include "tests/support/FakeProxmoxServer.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SshdFixture.h"
#include "tests/support/TestPki.h"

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

// Both Proxmox services share the composed ticket cache: forgetting an
// endpoint's ticket there (as an identity edit does) makes either service log
// in afresh on its next request.
TEST(AppServicesTest, ProxmoxServicesShareOneTicketCache)
{
    LocalHttpServer echo({}, [](const ReceivedRequest&) { return ServerReply{200, "203.0.113.7"}; });
    LocalHttpServer provider({}, [](const ReceivedRequest&) { return ServerReply{200, "good 203.0.113.7"}; });
    ComposedApp app(echo, provider);
    auto& services = app.services;
    Tests::TestPki pki;
    const auto identity = pki.SelfSigned({QStringLiteral("pve.test")});

    const Credentials::IdentityCredential login{QUuid::createUuid(), QStringLiteral("root"), QStringLiteral("root@pam"),
                                                QStringLiteral("s3cret")};
    Async::WaitFor(services.Stores.Credentials->AddIdentityAsync(login));
    for (const auto kind : {Tests::FakeProxmoxServer::Kind::Pve, Tests::FakeProxmoxServer::Kind::Pbs}) {
        Tests::FakeProxmoxServer server(kind, identity);
        server.AddUser(login.Username, login.Password);
        server.SetRoute("GET", "/api2/json/version",
                        Tests::FakeProxmoxServer::Reply::Data(R"({"release":"8.2","repoid":"x","version":"8.2.4"})"));
        const bool ve = kind == Tests::FakeProxmoxServer::Kind::Pve;
        const auto endpoint = Endpoints::EndpointConfig::Create(
            ve ? Endpoints::EndpointType::ProxmoxVe : Endpoints::EndpointType::Pbs, QStringLiteral("node"),
            server.BaseUrl(), {Endpoints::AuthMethod::Identity, login.Id});
        Async::WaitFor(services.Stores.CertificateTrust->SaveFingerprintAsync(
            endpoint.Id, Tls::CertificateFingerprint::Compute(identity.Certificate)));
        const auto read = [&] {
            return Async::WaitFor(ve ? services.ProxmoxVe.GetVersionAsync(endpoint) : services.Pbs.GetVersionAsync(endpoint));
        };
        ASSERT_EQ(read().State, Monitoring::ConnectivityState::Reachable);
        ASSERT_EQ(read().State, Monitoring::ConnectivityState::Reachable);
        EXPECT_EQ(server.LoginCount(), 1);
        services.ProxmoxTickets->Invalidate(endpoint.Id);
        ASSERT_EQ(read().State, Monitoring::ConnectivityState::Reachable);
        EXPECT_EQ(server.LoginCount(), 2);
    }
}
