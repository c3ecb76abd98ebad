#include "core/ssh/SshEndpointOperations.h"

#include "core/async/WaitFor.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SshTestBed.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>
#include "tests/support/PollFailure.h"

using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;
using namespace Tollgard::Tests;
using Tollgard::Core::Async::WaitFor;
using Monitoring::ConnectivityState;
using namespace std::chrono_literals;

namespace {

// The system's text for a host key that differs from its pin.
QString MismatchText(const QString& pinned, const QString& presented)
{
    if (pinned.isEmpty()) {
        return QStringLiteral("No fingerprint has been confirmed for this server; it presented ") + presented +
               QStringLiteral(". Confirm its fingerprint before connecting.");
    }
    return QStringLiteral("Pinned fingerprint ") + pinned + QStringLiteral(" differs from presented ") + presented +
           QStringLiteral(". The server's key has changed: it may have been reinstalled, or someone may be "
                          "intercepting the connection.");
}

class SshEndpointOperationsTest : public ::testing::Test {
protected:
    template<typename T>
    Monitoring::EndpointPollResult<T> Run(const Endpoints::EndpointConfig& endpoint,
                                          SshEndpointOperations::Work<T> work,
                                          Async::CancellationToken token = Async::CancellationToken::None())
    {
        return WaitFor(SshEndpointOperations::RunAsync<T>(bed.Connector, endpoint, std::move(work), token));
    }

    static SshEndpointOperations::Work<QString> Command(const QString& command)
    {
        return [command](SshClient& client, Async::CancellationToken token) {
            return SshEndpointOperations::RunCommandAsync(client, command, token);
        };
    }

    // An endpoint with a stored identity whose address is the given local port.
    Endpoints::EndpointConfig LocalEndpoint(int port)
    {
        Credentials::IdentityCredential identity{QUuid::createUuid(), QStringLiteral("id"), QStringLiteral("u"),
                                                 QStringLiteral("p")};
        bed.Stores.AddIdentity(identity);
        Endpoints::EndpointConfig endpoint;
        endpoint.Id = QUuid::createUuid();
        endpoint.DisplayName = QStringLiteral("web-01");
        endpoint.Url = QStringLiteral("127.0.0.1:%1").arg(port);
        endpoint.Auth = {Endpoints::AuthMethod::Identity, identity.Id};
        return endpoint;
    }

    SshTestBed bed;
};

} // namespace

TEST_F(SshEndpointOperationsTest, RunsWorkWithThePasswordAndReportsConnectLatency)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    auto endpoint = bed.PasswordEndpoint(*sshd);
    // The identity's user name logs in, not the one kept on the endpoint.
    endpoint.Auth.Username = QStringLiteral("root");

    const QDateTime before = QDateTime::currentDateTimeUtc();
    QDateTime workStarted;
    auto result = Run<QString>(endpoint, [&](SshClient& client, Async::CancellationToken token) {
        workStarted = QDateTime::currentDateTimeUtc();
        return SshEndpointOperations::RunCommandAsync(client, QStringLiteral("id -un; printf 'caf\\303\\251'"), token);
    });

    ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    EXPECT_EQ(result.Data, QStringLiteral("tgtest\ncafé"));
    EXPECT_TRUE(result.Outcome);
    EXPECT_EQ(result.Endpoint, endpoint);
    EXPECT_GE(result.PolledAt, before);
    EXPECT_LE(result.PolledAt, workStarted);
    ASSERT_TRUE(result.Latency);
    EXPECT_LE(*result.Latency, std::chrono::milliseconds(before.msecsTo(workStarted)) + 1ms);
    EXPECT_EQ(bed.BeforeConnect.Checks, 1);
    EXPECT_TRUE(sshd->WaitForLog(QStringLiteral("Accepted password for tgtest")));
    // Always disconnected after the work.
    EXPECT_TRUE(sshd->WaitForLog(QStringLiteral("Closing connection to 127.0.0.1"))) << sshd->Log().toStdString();
}

TEST_F(SshEndpointOperationsTest, FirstConnectPinsTheHostKeyAndAChangedKeyIsThenRefused)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    auto endpoint = bed.PasswordEndpoint(*sshd);

    auto first = Run<QString>(endpoint, Command(QStringLiteral("true")));
    ASSERT_EQ(first.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(first).toStdString();
    EXPECT_EQ(bed.Stores.HostKeyPin(endpoint.Id), sshd->HostKeyFingerprint());

    // The same key again: accepted, and the pin is not written again.
    auto second = Run<QString>(endpoint, Command(QStringLiteral("true")));
    EXPECT_EQ(second.State, ConnectivityState::Reachable);
    EXPECT_EQ(bed.Stores.HostKeyPinSaves(), 1);

    const QString pinned = sshd->HostKeyFingerprint();
    sshd->RestartWithNewHostKey();
    bool workRan = false;
    auto third = Run<QString>(endpoint, [&](SshClient&, Async::CancellationToken) -> QCoro::Task<QString> {
        workRan = true;
        co_return QString();
    });
    EXPECT_EQ(third.State, ConnectivityState::TrustMismatch);
    EXPECT_EQ(Tollgard::Tests::PollMessage(third), MismatchText(pinned, sshd->HostKeyFingerprint()));
    EXPECT_FALSE(workRan);
    EXPECT_EQ(bed.Stores.HostKeyPin(endpoint.Id), pinned);
}

TEST_F(SshEndpointOperationsTest, PinMismatchSendsNoCredential)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    const QString real = sshd->HostKeyFingerprint();
    QString caseFlipped = real;
    for (QChar& c : caseFlipped) {
        if (c.isLetter()) {
            c = c.isUpper() ? c.toLower() : c.toUpper();
            break;
        }
    }
    // Ordinal comparison, and an empty pin is a pin that nothing matches.
    for (const QString& pin : {caseFlipped, QString()}) {
        SCOPED_TRACE(pin.toStdString());
        auto endpoint = bed.PasswordEndpoint(*sshd);
        bed.Stores.SetHostKeyPin(endpoint.Id, pin);
        auto result = Run<QString>(endpoint, Command(QStringLiteral("true")));
        EXPECT_EQ(result.State, ConnectivityState::TrustMismatch);
        EXPECT_EQ(Tollgard::Tests::PollMessage(result), MismatchText(pin, real));
        EXPECT_EQ(bed.Stores.HostKeyPin(endpoint.Id), pin);
    }
    ASSERT_TRUE(sshd->WaitForLog(QStringLiteral("[preauth]")));
    // Nothing of the login reached the server: not even the user name.
    EXPECT_FALSE(sshd->Log().contains(QStringLiteral("tgtest"))) << sshd->Log().toStdString();
}

TEST_F(SshEndpointOperationsTest, CommandOutcomes)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    auto endpoint = bed.PasswordEndpoint(*sshd);

    struct Case {
        const char* Command;
        bool RequireSuccess;
        QString Output; // or the failure's message
        bool Fails;
    };
    const std::vector<Case> cases{
        {"echo out; echo '  boom ' >&2; exit 3", true, QStringLiteral("boom"), true},
        {"echo out; printf '   \\n' >&2; exit 1", true, QStringLiteral("Command failed (exit 1)."), true},
        {"echo out; echo warning >&2", true, QStringLiteral("out\n"), false},
        {"echo out; echo bad >&2; exit 4", false, QStringLiteral("out\n"), false},
        // The session killed by a signal: the server reports no exit status.
        {"kill -9 0", true, QStringLiteral("Command failed (exit )."), true},
        // Megabytes on standard error while standard output waits behind it.
        {"head -c 3000000 /dev/zero | tr '\\0' e >&2; echo done", false, QStringLiteral("done\n"), false},
        // Standard input is closed, so a command that reads it ends.
        {"cat; echo read-to-end", false, QStringLiteral("read-to-end\n"), false},
    };
    // All commands on the one connection of one operation.
    auto result =
        Run<QStringList>(endpoint, [&](SshClient& client, Async::CancellationToken token) -> QCoro::Task<QStringList> {
            QStringList outcomes;
            for (const Case& c : cases) {
                const QString command = QString::fromUtf8(c.Command);
                // One co_await per statement: g++ 12 mishandles co_await inside ?:.
                try {
                    QString output;
                    if (c.RequireSuccess) {
                        output = co_await SshEndpointOperations::RunCommandRequireSuccessAsync(client, command, token);
                    } else {
                        output = co_await SshEndpointOperations::RunCommandAsync(client, command, token);
                    }
                    outcomes << output;
                } catch (const Error& e) {
                    outcomes << QStringLiteral("failed: ") + e.Message();
                }
            }
            co_return outcomes;
        });
    ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    ASSERT_EQ(result.Data.size(), static_cast<qsizetype>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Command);
        EXPECT_EQ(result.Data[static_cast<qsizetype>(i)],
                  cases[i].Fails ? QStringLiteral("failed: ") + cases[i].Output : cases[i].Output);
    }
}

TEST_F(SshEndpointOperationsTest, RequireSuccessFailureInsideTheWorkBecomesTheResultMessage)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    auto endpoint = bed.PasswordEndpoint(*sshd);
    auto result = Run<QString>(endpoint, [](SshClient& client, Async::CancellationToken token) {
        return SshEndpointOperations::RunCommandRequireSuccessAsync(
            client, QStringLiteral("echo '  boom ' >&2; exit 3"), token);
    });
    EXPECT_EQ(result.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(result), QStringLiteral("boom"));
    EXPECT_FALSE(result.Latency);
    EXPECT_TRUE(sshd->WaitForLog(QStringLiteral("Closing connection to 127.0.0.1"))) << sshd->Log().toStdString();
}

TEST_F(SshEndpointOperationsTest, CommandSilentLongerThanTheConnectTimeoutStillDeliversItsOutput)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    auto result = Run<QString>(bed.PasswordEndpoint(*sshd), Command(QStringLiteral("echo start; sleep 12; echo end")));
    ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    EXPECT_EQ(result.Data, QStringLiteral("start\nend\n"));
}

TEST_F(SshEndpointOperationsTest, WrongPasswordIsAClearAuthenticationFailure)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    auto result =
        Run<QString>(bed.PasswordEndpoint(*sshd, QStringLiteral("not-the-password")), Command(QStringLiteral("true")));
    EXPECT_EQ(result.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(result),
              QStringLiteral("Permission denied: the server did not accept the credentials for user \"tgtest\" "
                             "(tried password, keyboard-interactive)."));
}

TEST_F(SshEndpointOperationsTest, ServersThatOfferOneLoginMethodOnly)
{
    TOLLGARD_REQUIRE_SSHD();
    struct Case {
        const char* Name;
        bool KeyboardInteractive;
        bool UseKey;
        QString Accepted;
    };
    const std::vector<Case> cases{
        // OpenSSH's PAM conversation ends with a round that has no prompts.
        {"keyboard-interactive only", true, false, QStringLiteral("Accepted keyboard-interactive/pam for tgtest")},
        {"public key only", false, true, QStringLiteral("Accepted publickey for tgtest")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SshdFixture::Options options;
        options.PasswordAuthentication = false;
        options.KeyboardInteractiveAuthentication = c.KeyboardInteractive;
        auto sshd = SshdFixture::Start(options);
        ASSERT_TRUE(sshd);
        auto endpoint = c.UseKey ? bed.KeyEndpoint(*sshd) : bed.PasswordEndpoint(*sshd);
        auto result = Run<QString>(endpoint, Command(QStringLiteral("id -un")));
        ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
        EXPECT_EQ(result.Data, QStringLiteral("tgtest\n"));
        EXPECT_TRUE(sshd->WaitForLog(c.Accepted));
    }
}

TEST_F(SshEndpointOperationsTest, LoginSecretsAreLetGoOnceTheLoginIsOver)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    // A terminal keeps its client for hours: the key and the password must not
    // stay with it.
    auto client = WaitFor(bed.Connector.CreateClientAsync(bed.KeyEndpoint(*sshd)));
    ASSERT_EQ(client->Settings().AuthMethods.size(), 1);
    const std::weak_ptr<const SshPrivateKey> key =
        std::get<PublicKeyAuthentication>(client->Settings().AuthMethods[0]).Key;
    client->Connect();
    EXPECT_TRUE(client->IsConnected());
    EXPECT_TRUE(client->Settings().AuthMethods.isEmpty());
    EXPECT_TRUE(key.expired());
    client->Disconnect();

    auto rejected = WaitFor(bed.Connector.CreateClientAsync(bed.PasswordEndpoint(*sshd, QStringLiteral("wrong"))));
    EXPECT_THROW(rejected->Connect(), SshAuthenticationError);
    EXPECT_TRUE(rejected->Settings().AuthMethods.isEmpty());
}

TEST_F(SshEndpointOperationsTest, AddressForms)
{
    TOLLGARD_REQUIRE_SSHD();
    SshdFixture::Options options;
    options.ExtraConfig << QStringLiteral("ListenAddress ::1");
    auto sshd = SshdFixture::Start(options);
    ASSERT_TRUE(sshd);
    const QString port = QString::number(sshd->Port());
    // A user in the address cannot change the login user; IPv6 literals work.
    for (const QString& url : {QStringLiteral("root@127.0.0.1:") + port, QStringLiteral("[::1]:") + port,
                               QStringLiteral("ssh://127.0.0.1:") + port + QStringLiteral("/")}) {
        SCOPED_TRACE(url.toStdString());
        auto endpoint = bed.PasswordEndpoint(*sshd);
        endpoint.Url = url;
        auto result = Run<QString>(endpoint, Command(QStringLiteral("id -un")));
        ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
        EXPECT_EQ(result.Data, QStringLiteral("tgtest\n"));
    }
}

TEST_F(SshEndpointOperationsTest, ConfigurationFaultsAreRaisedBeforeConnecting)
{
    // The address is a silent port: a connection attempt would hang until the
    // time-out instead of failing at once.
    SilentListener nowhere;
    Credentials::IdentityCredential identity{QUuid::createUuid(), QStringLiteral("id"), QStringLiteral("u"),
                                             QStringLiteral("p")};
    Credentials::SshKeyCredential key{QUuid::createUuid(), QStringLiteral("key"), QByteArray(32, 'k'),
                                      QByteArray(32, 'p')};
    bed.Stores.AddIdentity(identity);
    bed.Stores.AddSshKey(key);

    struct Case {
        const char* Name;
        Endpoints::AuthMethod Method;
        std::optional<QUuid> CredentialId;
        std::optional<QString> Username;
        // The sentence of the tables the page shows, about the endpoint.
        const char* Key;
    };
    const char* noCredential = "ssh.signIn.noCredential";
    const std::vector<Case> cases{
        {"no credential id", Endpoints::AuthMethod::Identity, std::nullopt, std::nullopt, noCredential},
        {"method none", Endpoints::AuthMethod::None, identity.Id, std::nullopt, noCredential},
        {"API key", Endpoints::AuthMethod::ApiKey, identity.Id, std::nullopt, noCredential},
        {"unknown identity", Endpoints::AuthMethod::Identity, key.Id, std::nullopt, "ssh.signIn.identityGone"},
        {"unknown key", Endpoints::AuthMethod::SshKey, identity.Id, QStringLiteral("u"), "ssh.signIn.keyGone"},
        {"blank user for a key", Endpoints::AuthMethod::SshKey, key.Id, QStringLiteral("  "),
         "ssh.signIn.keyNeedsUser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Endpoints::EndpointConfig endpoint;
        endpoint.Id = QUuid::createUuid();
        endpoint.DisplayName = QStringLiteral("web-01");
        endpoint.Url = QStringLiteral("127.0.0.1:%1").arg(nowhere.Port());
        endpoint.Auth.Method = c.Method;
        endpoint.Auth.CredentialId = c.CredentialId;
        endpoint.Auth.Username = c.Username;
        const int checksBefore = bed.BeforeConnect.Checks;
        bool workRan = false;
        try {
            Run<QString>(endpoint, [&](SshClient&, Async::CancellationToken) -> QCoro::Task<QString> {
                workRan = true;
                co_return QString();
            });
            ADD_FAILURE() << "no error";
        } catch (const InvalidOperationError& e) {
            EXPECT_EQ(e.Kind(), FailureKind::InvalidInput);
            EXPECT_EQ(e.Statement(), (UserText{QString::fromLatin1(c.Key), {QStringLiteral("web-01")}}))
                << e.Message().toStdString();
        }
        EXPECT_FALSE(workRan);
        EXPECT_EQ(nowhere.Connections(), 0) << "a connection was made before the refusal";
        // The dynamic-DNS check comes first.
        EXPECT_EQ(bed.BeforeConnect.Checks, checksBefore + 1);
    }
}

// A stored address or user name with a control character (stored before
// such values were refused where they come in) is refused before anything
// is sent, with a text that names the field.
TEST_F(SshEndpointOperationsTest, StoredValuesWithControlCharactersAreRefusedBeforeConnecting)
{
    SilentListener nowhere;
    Credentials::IdentityCredential identity{QUuid::createUuid(), QStringLiteral("login"), QStringLiteral("root\r"),
                                             QStringLiteral("p")};
    Credentials::SshKeyCredential key{QUuid::createUuid(), QStringLiteral("key"), QByteArray(32, 'k'),
                                      QByteArray(32, 'p')};
    bed.Stores.AddIdentity(identity);
    bed.Stores.AddSshKey(key);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(nowhere.Port());
    const auto endpoint = [&](const QString& url, Endpoints::AuthMethod method, const QUuid& credential,
                              std::optional<QString> user) {
        Endpoints::EndpointConfig made;
        made.Id = QUuid::createUuid();
        made.DisplayName = QStringLiteral("web-01");
        made.Url = url;
        made.Auth = {method, credential, std::move(user)};
        return made;
    };
    const QString closing = QStringLiteral(
        " contains a control character (a line break, a tab or the like), so nothing was sent. Remove it in the "
        "editor.");
    const auto run = [&](const Endpoints::EndpointConfig& target) -> QString {
        try {
            const auto result = Run<QString>(
                target, [](SshClient&, Async::CancellationToken) -> QCoro::Task<QString> { co_return QString(); });
            EXPECT_EQ(Tollgard::Tests::PollKind(result), FailureKind::InvalidInput);
            return Tollgard::Tests::PollMessage(result);
        } catch (const InvalidOperationError& e) {
            EXPECT_EQ(e.Kind(), FailureKind::InvalidInput);
            return e.Message();
        }
    };
    EXPECT_EQ(run(endpoint(address + QStringLiteral("\n"), Endpoints::AuthMethod::SshKey, key.Id, "root")),
              QStringLiteral("The address of \"web-01\"") + closing);
    EXPECT_EQ(run(endpoint(address, Endpoints::AuthMethod::SshKey, key.Id, QStringLiteral("root\nid"))),
              QStringLiteral("The user name of \"web-01\"") + closing);
    EXPECT_EQ(run(endpoint(address, Endpoints::AuthMethod::Identity, identity.Id, std::nullopt)),
              QStringLiteral("The user name of \"login\"") + closing);
    EXPECT_EQ(nowhere.Connections(), 0) << "a connection was made before the refusal";
}

TEST_F(SshEndpointOperationsTest, FailuresOfTheCheckAndTheStoreArePropagated)
{
    SilentListener nowhere;
    auto endpoint = LocalEndpoint(nowhere.Port());

    bed.Stores.FailHostKeyReads(true);
    EXPECT_THROW(Run<QString>(endpoint, Command(QStringLiteral("true"))), Error);
    bed.Stores.FailHostKeyReads(false);

    bed.BeforeConnect.OnCheck = [] { throw Error(FailureKind::Failed, QStringLiteral("dynamic DNS broke")); };
    EXPECT_THROW(Run<QString>(endpoint, Command(QStringLiteral("true"))), Error);

    // A cancelled caller: the check raises the cancellation.
    bed.BeforeConnect.OnCheck = nullptr;
    Async::CancellationTokenSource cancelled;
    cancelled.Cancel();
    EXPECT_THROW(Run<QString>(endpoint, Command(QStringLiteral("true")), cancelled.Token()),
                 Async::OperationCanceledError);
}

// The caller's cancel propagates from every step: the connect's hand-off and
// the work; the connection is closed before it does.
TEST_F(SshEndpointOperationsTest, TheCallersCancellationPropagates)
{
    SilentListener nowhere;
    auto endpoint = LocalEndpoint(nowhere.Port());

    Async::CancellationTokenSource atConnect;
    bed.BeforeConnect.OnCheck = [&] { atConnect.Cancel(); };
    EXPECT_THROW(Run<QString>(endpoint, Command(QStringLiteral("true")), atConnect.Token()),
                 Async::OperationCanceledError);
    bed.BeforeConnect.OnCheck = nullptr;

    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    Async::CancellationTokenSource inWork;
    const auto work = [&](SshClient& client, Async::CancellationToken token) -> QCoro::Task<QString> {
        inWork.Cancel();
        co_return co_await SshEndpointOperations::RunCommandAsync(client, QStringLiteral("true"), token);
    };
    EXPECT_THROW(Run<QString>(bed.PasswordEndpoint(*sshd), work, inWork.Token()), Async::OperationCanceledError);

    // A deadline of the work's own is a time-out: a failed result.
    const auto timedOut =
        Run<QString>(bed.PasswordEndpoint(*sshd), [](SshClient&, Async::CancellationToken) -> QCoro::Task<QString> {
            throw Async::OperationCanceledError();
            co_return QString();
        });
    EXPECT_EQ(timedOut.State, ConnectivityState::Unreachable);
    EXPECT_EQ(Tollgard::Tests::PollMessage(timedOut), QStringLiteral("The operation was canceled."));
}

TEST_F(SshEndpointOperationsTest, UnreachablePortsFailWithinTheConnectTimeout)
{
    const RefusingPort refusing;
    auto endpoint = LocalEndpoint(refusing.Port());
    auto refused = Run<QString>(endpoint, Command(QStringLiteral("true")));
    EXPECT_EQ(refused.State, ConnectivityState::Unreachable);
    EXPECT_TRUE(Tollgard::Tests::PollMessage(refused).contains(QStringLiteral("refused")))
        << Tollgard::Tests::PollMessage(refused).toStdString();
    EXPECT_FALSE(bed.Stores.HostKeyPin(endpoint.Id));

    SilentListener silent;
    endpoint.Url = QStringLiteral("127.0.0.1:%1").arg(silent.Port());
    QElapsedTimer timer;
    timer.start();
    auto timedOut = Run<QString>(endpoint, Command(QStringLiteral("true")));
    EXPECT_GE(timer.elapsed(), 7000);
    EXPECT_LT(timer.elapsed(), 30'000);
    EXPECT_EQ(timedOut.State, ConnectivityState::Unreachable);
    EXPECT_TRUE(!Tollgard::Tests::PollMessage(timedOut).isEmpty());

    // A connector given a shorter budget keeps to it.
    SshConnector quick(bed.Stores.Credentials, bed.Stores.HostKeys, &bed.BeforeConnect, 400ms);
    timer.restart();
    const auto quickResult = WaitFor(quick.ConnectAsync(endpoint, Async::CancellationToken::None()));
    EXPECT_GE(timer.elapsed(), 390);
    // Below the default's 7 s at the least, which is what a budget not kept
    // to would wait.
    EXPECT_LT(timer.elapsed(), 7000) << "the connect given 400 ms waited that long";
    ASSERT_FALSE(quickResult);
    EXPECT_EQ(quickResult.error().Kind, FailureKind::TimedOut);
    EXPECT_EQ(quickResult.error().Stage, FailureStage::Connect);
}

TEST_F(SshEndpointOperationsTest, FixtureToolsShadowRealProgramsForLaterServices)
{
    TOLLGARD_REQUIRE_SSHD();
    SshdFixture::Options options;
    options.FakeToolsFirstInPath = true;
    auto sshd = SshdFixture::Start(options);
    ASSERT_TRUE(sshd);
    sshd->WriteTool(QStringLiteral("docker"), QStringLiteral("#!/bin/sh\necho \"fake docker $*\"\n"));
    auto result = Run<QString>(bed.PasswordEndpoint(*sshd), Command(QStringLiteral("docker ps -a")));
    ASSERT_EQ(result.State, ConnectivityState::Reachable) << Tollgard::Tests::PollMessage(result).toStdString();
    EXPECT_EQ(result.Data, QStringLiteral("fake docker ps -a\n"));
}
