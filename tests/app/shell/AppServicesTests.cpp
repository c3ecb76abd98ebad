#include "app/shell/AppServices.h"

#include "app/localization/AppStrings.h"
#include "app/shell/StartupStatus.h"
#include "tests/app/shell/ShellFakes.h"

#include "core/async/WaitFor.h"
#include "core/tls/CertificateFingerprint.h"
#include "tests/support/FakeProxmoxServer.h"
#include "tests/support/FakeWhoisServer.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SshdFixture.h"
#include "tests/support/TestPki.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>
#include "tests/support/PollFailure.h"

using namespace Tollgard;
using namespace Tollgard::Core;
using Tollgard::Tests::LocalHttpServer;
using Tollgard::Tests::ReceivedRequest;
using Tollgard::Tests::ServerReply;

namespace {

App::Shell::AppServices::PublicServices Public(const LocalHttpServer& echo, const LocalHttpServer& provider)
{
    return {{echo.Url(QStringLiteral("/"))},
            {provider.Url(QStringLiteral("/nic/update?hostname=")).toString(), QStringLiteral("Tollgard test")}};
}

struct ComposedApp {
    explicit ComposedApp(App::Shell::AppServices::PublicServices publicServices)
        : services(std::make_shared<Tests::InMemorySecureStorage>(),
                   std::make_shared<App::Platform::Preferences>(dir.filePath(QStringLiteral("prefs.ini"))),
                   std::move(publicServices))
    {
    }
    ComposedApp(const LocalHttpServer& echo, const LocalHttpServer& provider) : ComposedApp(Public(echo, provider)) {}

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
    const auto endpoint =
        Endpoints::EndpointConfig::Create(Endpoints::EndpointType::Ssh, QStringLiteral("lab"), sshd->Address(),
                                          {Endpoints::AuthMethod::Identity, login.Id});

    const auto first =
        Async::WaitFor(services.LinuxHostStats.GetStatsAsync(endpoint, Async::CancellationToken::None()));
    ASSERT_EQ(first.State, Monitoring::ConnectivityState::Reachable)
        << Tollgard::Tests::PollMessage(first).toStdString();
    ASSERT_EQ(echo.Requests().size(), 1);
    ASSERT_EQ(provider.Requests().size(), 1);
    EXPECT_TRUE(provider.Requests().front().Target.endsWith("hostname=lab.example.net"));

    // The host key was pinned on first use in the device's own store.
    EXPECT_TRUE(Async::WaitFor(services.Stores.HostKeys->GetFingerprintAsync(endpoint.Id)).has_value());

    const auto second =
        Async::WaitFor(services.LinuxProcesses.GetProcessesAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_EQ(second.State, Monitoring::ConnectivityState::Reachable)
        << Tollgard::Tests::PollMessage(second).toStdString();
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
            return Async::WaitFor(ve ? services.ProxmoxVe.GetVersionAsync(endpoint, Async::CancellationToken::None())
                                     : services.Pbs.GetVersionAsync(endpoint, Async::CancellationToken::None()));
        };
        ASSERT_EQ(read().State, Monitoring::ConnectivityState::Reachable);
        ASSERT_EQ(read().State, Monitoring::ConnectivityState::Reachable);
        EXPECT_EQ(server.LoginCount(), 1);
        services.ProxmoxTickets->Invalidate(endpoint.Id);
        ASSERT_EQ(read().State, Monitoring::ConnectivityState::Reachable);
        EXPECT_EQ(server.LoginCount(), 2);
    }
}

// The services of the tool pages, made once as part of the composition: each
// answers over loopback, the public whois and geolocation services at the
// addresses the composition was given.
TEST(AppServicesTest, NetworkToolsAnswerAsComposed)
{
    LocalHttpServer echo({}, [](const ReceivedRequest&) { return ServerReply{200, "203.0.113.7"}; });
    LocalHttpServer provider({}, [](const ReceivedRequest&) { return ServerReply{200, "good 203.0.113.7"}; });
    LocalHttpServer geolocation({}, [](const ReceivedRequest&) {
        return ServerReply{200, R"({"ip":"198.51.100.7","success":true,"city":"Lyon","country":"France"})"};
    });
    Tests::FakeWhoisServer whois(QHostAddress::LocalHost, 0, "domain: example.test\n");
    auto composition = Public(echo, provider);
    composition.Geolocation.PrimaryBaseUrl = geolocation.Url(QStringLiteral("/p/")).toString();
    composition.Whois = {QStringLiteral("127.0.0.1"), whois.Port()};
    ComposedApp app(std::move(composition));
    auto& services = app.services;

    const auto location = Async::WaitFor(
        services.Geolocation.GetLocationAsync(QStringLiteral("198.51.100.7"), Async::CancellationToken::None()));
    ASSERT_TRUE(location.has_value());
    EXPECT_EQ(location->City, QStringLiteral("Lyon"));
    ASSERT_EQ(geolocation.Requests().size(), 1);
    EXPECT_EQ(geolocation.Requests().front().Target, "/p/198.51.100.7");

    const auto answer =
        Async::WaitFor(services.Whois.LookupAsync(QStringLiteral("example.test"), Async::CancellationToken::None()));
    EXPECT_TRUE(answer.Reply) << (answer.Reply ? std::string() : answer.Reply.error().Message.toStdString());
    EXPECT_EQ(whois.Queries(), QList<QByteArray>{"example.test\r\n"});

    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const auto port = Async::WaitFor(services.PortProbe.CheckPortAsync(
        QStringLiteral("127.0.0.1"), listener.serverPort(), 2000, Async::CancellationToken::None()));
    EXPECT_TRUE(port) << (port ? std::string() : port.error().Message.toStdString());

    QUdpSocket wakeListener;
    ASSERT_TRUE(wakeListener.bind(QHostAddress::LocalHost, 0));
    const auto wake = Async::WaitFor(
        services.WakeOnLan.SendMagicPacketAsync(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("127.0.0.1"),
                                                wakeListener.localPort(), Async::CancellationToken::None()));
    EXPECT_TRUE(wake) << (wake ? std::string() : wake.error().Message.toStdString());
    EXPECT_TRUE(wakeListener.waitForReadyRead(5000));
}

// A keyring that answered the start-up check may refuse later (its creation
// cancelled, its unlock refused): any refused read or write of any store
// shows the banner with the store's own reason, in the applied language, and
// the caller still learns of the failure.
TEST(AppServicesTest, ARefusedReadOrWriteShowsTheSecureStorageBanner)
{
    auto storage = std::make_shared<Tests::InMemorySecureStorage>();
    QTemporaryDir dir;
    App::Shell::AppServices services(
        storage, std::make_shared<App::Platform::Preferences>(dir.filePath(QStringLiteral("p.ini"))));
    App::Shell::StartupStatus status;
    status.Watch(*services.Stores.Changes);
    Async::WaitFor(services.Stores.Endpoints->GetAllAsync());
    Tests::Settle();
    EXPECT_TRUE(status.SecureStorageProblem().isEmpty());

    App::Localization::AppStrings::Apply(QStringLiteral("de"));
    storage->SetFailurePolicy([](auto operation, const QString&) -> std::optional<QString> {
        if (operation == Tests::InMemorySecureStorage::Operation::Set) {
            return QStringLiteral("Prompt dismissed");
        }
        return std::nullopt;
    });
    auto endpoint = Endpoints::EndpointConfig::Create(Endpoints::EndpointType::Ssh, QStringLiteral("a"),
                                                      QStringLiteral("a.lan"), {});
    EXPECT_THROW(Async::WaitFor(services.Stores.Endpoints->AddAsync(endpoint)), SecureStorageError);
    ASSERT_TRUE(Tests::Eventually([&] { return !status.SecureStorageProblem().isEmpty(); }));
    EXPECT_EQ(status.SecureStorageProblem(),
              QStringLiteral("Der sichere Speicher ist nicht verfügbar, daher können Endpunkte, Zugangsdaten und "
                             "Einstellungen nicht gespeichert werden: Prompt dismissed"));
    App::Localization::AppStrings::Apply(App::Localization::AppStrings::DefaultLanguage);

    storage->SetFailurePolicy([](auto, const QString&) { return std::optional(QStringLiteral("Keyring locked")); });
    EXPECT_THROW(Async::WaitFor(services.Stores.Credentials->GetIdentitiesAsync()), SecureStorageError);
    ASSERT_TRUE(
        Tests::Eventually([&] { return status.SecureStorageProblem().endsWith(QStringLiteral("Keyring locked")); }));
    EXPECT_TRUE(status.SecureStorageProblem().startsWith(QStringLiteral("Secure storage is not available")));
}
