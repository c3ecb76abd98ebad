#include "core/ssh/HostKeyVerificationService.h"

#include "core/async/WaitFor.h"
#include "core/ssh/SshKeyGenerator.h"
#include "tests/support/LocalPorts.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SshdFixture.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using Tollgard::Core::Credentials::StoredSshKeyPair;
using namespace Tollgard::Core;
using namespace Tollgard::Core::Ssh;
using namespace Tollgard::Tests;
using Tollgard::Core::Async::WaitFor;
using namespace std::chrono_literals;

namespace {

// Where a probe's failure happened; none when it got through.
std::optional<FailureStage> StageOf(const SshHostProbeResult& result)
{
    return result.Outcome ? std::nullopt : std::optional(result.Outcome.error().Stage);
}

FailureKind KindOf(const SshHostProbeResult& result)
{
    return result.Outcome ? FailureKind::None : result.Outcome.error().Kind;
}

std::optional<QString> MessageOf(const SshHostProbeResult& result)
{
    return result.Outcome ? std::nullopt : std::optional(result.Outcome.error().Message);
}

const QString User = QString::fromLatin1(SshdFixture::User);
const QString Password = QString::fromLatin1(SshdFixture::Password);

} // namespace

TEST(HostKeyVerificationServiceTest, ProbesReportTheKeyAndWhetherTheCredentialsWork)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    const StoredSshKeyPair pair = SshKeyGenerator::Generate();
    sshd->AddAuthorizedKey(SshKeyGenerator::ToPublicIdentity(pair.PublicKeyBytes).PublicKeyOpenSsh);
    const Credentials::SshKeyCredential key{QUuid::createUuid(), QStringLiteral("k"), pair.PrivateKeySeed,
                                            pair.PublicKeyBytes};
    const Credentials::SshKeyCredential otherKey{
        QUuid::createUuid(), QStringLiteral("other"), SshKeyGenerator::Generate().PrivateKeySeed, {}};
    HostKeyVerificationService service;
    const QString host = QStringLiteral("127.0.0.1");
    const int port = sshd->Port();

    // The fingerprint is what ssh-keygen -l prints for the server's key.
    auto fingerprintOnly =
        WaitFor(service.ProbeFingerprintOnlyAsync(host, port, User, Async::CancellationToken::None()));
    EXPECT_EQ(fingerprintOnly, (SshHostProbeResult{sshd->HostKeyFingerprint(), {}}));
    EXPECT_EQ(fingerprintOnly.FingerprintSha256->size(), 43);

    EXPECT_EQ(WaitFor(service.ProbeWithPasswordAsync(host, port, User, Password, {}, Async::CancellationToken::None())),
              (SshHostProbeResult{sshd->HostKeyFingerprint(), {}}));
    EXPECT_EQ(WaitFor(service.ProbeWithSshKeyAsync(host, port, User, key, {}, Async::CancellationToken::None())),
              (SshHostProbeResult{sshd->HostKeyFingerprint(), {}}));

    for (auto rejected :
         {WaitFor(service.ProbeWithPasswordAsync(host, port, User, QStringLiteral("wrong"), {},
                                                 Async::CancellationToken::None())),
          WaitFor(service.ProbeWithSshKeyAsync(host, port, User, otherKey, {}, Async::CancellationToken::None()))}) {
        EXPECT_EQ(StageOf(rejected), FailureStage::Login);
        EXPECT_EQ(rejected.FingerprintSha256, sshd->HostKeyFingerprint());
        EXPECT_TRUE(MessageOf(rejected) && MessageOf(rejected)->startsWith(QStringLiteral("Permission denied")))
            << MessageOf(rejected).value_or(QString()).toStdString();
    }
}

TEST(HostKeyVerificationServiceTest, PasswordTakenOnlyByKeyboardInteractiveAuthenticates)
{
    TOLLGARD_REQUIRE_SSHD();
    SshdFixture::Options options;
    options.PasswordAuthentication = false;
    auto sshd = SshdFixture::Start(options);
    ASSERT_TRUE(sshd);
    HostKeyVerificationService service;
    auto result = WaitFor(service.ProbeWithPasswordAsync(QStringLiteral("127.0.0.1"), sshd->Port(), User, Password, {},
                                                         Async::CancellationToken::None()));
    EXPECT_EQ(StageOf(result), std::nullopt) << MessageOf(result).value_or(QString()).toStdString();
}

TEST(HostKeyVerificationServiceTest, NoKeyExchangeMeansUnreachable)
{
    HostKeyVerificationService service;
    const QString host = QStringLiteral("127.0.0.1");
    const RefusingPort refusing;

    auto refused = WaitFor(
        service.ProbeWithPasswordAsync(host, refusing.Port(), User, Password, {}, Async::CancellationToken::None()));
    EXPECT_EQ(StageOf(refused), FailureStage::Connect);
    EXPECT_FALSE(refused.FingerprintSha256);
    EXPECT_TRUE(MessageOf(refused) && MessageOf(refused)->contains(QStringLiteral("refused")))
        << MessageOf(refused).value_or(QString()).toStdString();

    // A cancelled probe never starts its connect, and the cancellation propagates.
    Async::CancellationTokenSource cancelled;
    cancelled.Cancel();
    EXPECT_THROW(WaitFor(service.ProbeFingerprintOnlyAsync(host, refusing.Port(), User, cancelled.Token())),
                 Async::OperationCanceledError);

    // A host that accepts TCP but never speaks: the probe's time-out ends it.
    SilentListener silent;
    QElapsedTimer timer;
    timer.start();
    auto timedOut =
        WaitFor(service.ProbeFingerprintOnlyAsync(host, silent.Port(), User, Async::CancellationToken::None()));
    EXPECT_GE(timer.elapsed(), 7000);
    EXPECT_LT(timer.elapsed(), 30'000);
    // A budget of its own is the probe's whole time.
    timer.restart();
    auto quick = WaitFor(HostKeyVerificationService(400ms).ProbeFingerprintOnlyAsync(host, silent.Port(), User,
                                                                                     Async::CancellationToken::None()));
    EXPECT_GE(timer.elapsed(), 390);
    // Below the default's 7 s, which is what a budget not kept to would wait.
    EXPECT_LT(timer.elapsed(), 7000) << "the probe given 400 ms waited that long";
    EXPECT_EQ(StageOf(quick), FailureStage::Connect);
    EXPECT_EQ(StageOf(timedOut), FailureStage::Connect);
    EXPECT_FALSE(timedOut.FingerprintSha256);
    EXPECT_TRUE(MessageOf(timedOut) && !MessageOf(timedOut)->isEmpty());
}

TEST(HostKeyVerificationServiceTest, PortsOutsideTheTcpRangeReachNoHost)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    HostKeyVerificationService service;
    // The first would reach the fixture if the port were cut to 16 bits.
    for (const std::int32_t port : {sshd->Port() + 65536, 0, -1}) {
        auto result = WaitFor(service.ProbeFingerprintOnlyAsync(QStringLiteral("127.0.0.1"), port, User,
                                                                Async::CancellationToken::None()));
        EXPECT_EQ(StageOf(result), FailureStage::Connect) << port;
        EXPECT_FALSE(result.FingerprintSha256) << port;
        EXPECT_EQ(MessageOf(result), QStringLiteral("The port %1 is not between 1 and 65535.").arg(port));
    }
}

// The credential probes held to a confirmed key: a server that shows another
// key (here: restarted with a new one after the user confirmed the old) is
// left after the key exchange, before the user name or a secret goes out.
TEST(HostKeyVerificationServiceTest, CredentialProbesHeldToTheConfirmedKeySendNothingToAnotherKey)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    const StoredSshKeyPair pair = SshKeyGenerator::Generate();
    sshd->AddAuthorizedKey(SshKeyGenerator::ToPublicIdentity(pair.PublicKeyBytes).PublicKeyOpenSsh);
    const Credentials::SshKeyCredential key{QUuid::createUuid(), QStringLiteral("k"), pair.PrivateKeySeed,
                                            pair.PublicKeyBytes};
    HostKeyVerificationService service;
    const QString host = QStringLiteral("127.0.0.1");
    const QString confirmed = sshd->HostKeyFingerprint();

    // Held to the key it shows, the probe logs in as usual.
    EXPECT_EQ(WaitFor(service.ProbeWithPasswordAsync(host, sshd->Port(), User, Password, confirmed,
                                                     Async::CancellationToken::None()))
                  .Outcome,
              Result<>{});
    // The session's own process logs its end after the probe returns; wait
    // for it, so it is not read as the restarted server's.
    ASSERT_TRUE(sshd->WaitForLog(QStringLiteral("Disconnected from user")));

    sshd->RestartWithNewHostKey();
    const qsizetype logBefore = sshd->Log().size();
    ASSERT_NE(sshd->HostKeyFingerprint(), confirmed);
    for (auto refused : {WaitFor(service.ProbeWithPasswordAsync(host, sshd->Port(), User, Password, confirmed,
                                                                Async::CancellationToken::None())),
                         WaitFor(service.ProbeWithSshKeyAsync(host, sshd->Port(), User, key, confirmed,
                                                              Async::CancellationToken::None()))}) {
        EXPECT_EQ(StageOf(refused), FailureStage::Identity);
        EXPECT_EQ(KindOf(refused), FailureKind::IdentityChanged);
        EXPECT_EQ(refused.FingerprintSha256, sshd->HostKeyFingerprint());
    }
    // Two connections reached the restarted server and neither authenticated
    // nor even named the user.
    QElapsedTimer waited;
    waited.start();
    while (sshd->Log().mid(logBefore).count(QStringLiteral("[preauth]")) < 2 && waited.elapsed() < 5000) {
        QThread::msleep(50);
    }
    const QString log = sshd->Log().mid(logBefore);
    EXPECT_GE(log.count(QStringLiteral("[preauth]")), 2) << log.toStdString();
    EXPECT_FALSE(log.contains(User)) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Accepted"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Failed"))) << log.toStdString();
}

// Each way a probe fails carries the kind the connect or the login met, so a
// page can say it in the user's language: refused, a name that does not
// resolve, no answer in time, a refused login.
TEST(HostKeyVerificationServiceTest, FailuresCarryTheirKind)
{
    HostKeyVerificationService service(400ms);
    const QString host = QStringLiteral("127.0.0.1");
    const RefusingPort refusing;
    EXPECT_EQ(WaitFor(service.ProbeFingerprintOnlyAsync(host, refusing.Port(), User, Async::CancellationToken::None()))
                  .Outcome.error()
                  .Kind,
              FailureKind::Refused);
    EXPECT_EQ(WaitFor(service.ProbeFingerprintOnlyAsync(QStringLiteral("no-such-host.invalid"), 22, User,
                                                        Async::CancellationToken::None()))
                  .Outcome.error()
                  .Kind,
              FailureKind::HostNotFound);
    SilentListener silent;
    EXPECT_EQ(WaitFor(service.ProbeFingerprintOnlyAsync(host, silent.Port(), User, Async::CancellationToken::None()))
                  .Outcome.error()
                  .Kind,
              FailureKind::TimedOut);

    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    const auto refused = WaitFor(HostKeyVerificationService().ProbeWithPasswordAsync(
        host, sshd->Port(), User, QStringLiteral("wrong"), std::nullopt, Async::CancellationToken::None()));
    EXPECT_EQ(StageOf(refused), FailureStage::Login);
    EXPECT_EQ(KindOf(refused), FailureKind::LoginRefused);
}

// The Windows endpoint's check: the login, then PowerShell once. A Linux host
// has none, and says so through its shell and exit status.
TEST(HostKeyVerificationServiceTest, CommandProbeReportsWhatTheHostSaid)
{
    TOLLGARD_REQUIRE_SSHD();
    auto sshd = SshdFixture::Start();
    ASSERT_TRUE(sshd);
    HostKeyVerificationService service;
    const QString host = QStringLiteral("127.0.0.1");
    const QString fingerprint = sshd->HostKeyFingerprint();

    const auto missing =
        WaitFor(service.ProbeCommandAsync(host, sshd->Port(), User, SshProbeCredential(Password), fingerprint,
                                          QStringLiteral("no-such-tool -x"), Async::CancellationToken::None()));
    EXPECT_EQ(StageOf(missing), FailureStage::Command);
    EXPECT_EQ(KindOf(missing), FailureKind::HostError);
    EXPECT_TRUE(MessageOf(missing) && MessageOf(missing)->contains(QStringLiteral("no-such-tool")))
        << MessageOf(missing).value_or(QString()).toStdString();

    const auto present =
        WaitFor(service.ProbeCommandAsync(host, sshd->Port(), User, SshProbeCredential(Password), fingerprint,
                                          QStringLiteral("true"), Async::CancellationToken::None()));
    EXPECT_EQ(StageOf(present), std::nullopt);
    EXPECT_EQ(KindOf(present), FailureKind::None);

    // Held to the confirmed key: another key gets neither the login nor the command.
    const auto other = WaitFor(service.ProbeCommandAsync(host, sshd->Port(), User, SshProbeCredential(Password),
                                                         QStringLiteral("SHA256:other"), QStringLiteral("true"),
                                                         Async::CancellationToken::None()));
    EXPECT_EQ(StageOf(other), FailureStage::Identity);
    EXPECT_EQ(KindOf(other), FailureKind::IdentityChanged);
}
