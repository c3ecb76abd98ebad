#include "core/async/AsyncLock.h"
#include "core/async/Delay.h"
#include "core/async/WaitFor.h"
#include "core/async/WhenAll.h"
#include "core/common/Errors.h"
#include "core/dyndns/NoIpUpdateCoordinator.h"
#include "core/dyndns/NoIpUpdateService.h"
#include "core/dyndns/PublicIpProbe.h"
#include "core/storage/SecureStorageValueStores.h"
#include "core/storage/StorageKeys.h"
#include "tests/support/InMemorySecureStorage.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestPki.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace Tollgard::Core;
using namespace Tollgard::Core::DynDns;
using namespace Tollgard::Tests;
using namespace std::chrono_literals;

namespace {

NoIpUpdateResult Ok(const QString& message, std::optional<QString> address)
{
    return NoIpUpdate{message, std::move(address), NoIpReply::Updated};
}

NoIpUpdateResult Refusal(const QString& message, FailureKind kind, std::optional<UserText> statement,
                         FailureStage stage)
{
    return Fail(Failure(kind, message, std::move(statement), stage));
}

// QCoro 0.8 moves from a non-const lvalue given to co_return: the fakes hand
// out their members through std::as_const so that they keep them.

// The application's account store over an in-memory secure store.
struct AccountStore {
    AccountStore() : Storage(std::make_shared<InMemorySecureStorage>()), Store(Storage) {}

    void Set(NoIpCredentials account, bool enabled = true)
    {
        account.Enabled = enabled;
        Async::WaitFor(Store.SaveAsync(std::move(account)));
    }
    // What is stored does not read as an account.
    void Damage() { Storage->Put(Storage::StorageKeys::NoIpAccount, QStringLiteral("{")); }
    int Reads() const { return Storage->GetCount(Storage::StorageKeys::NoIpAccount); }

    std::shared_ptr<InMemorySecureStorage> Storage;
    Storage::SecureStorageNoIpCredentialStore Store;
};

// The preference-file state store is a platform layer: kept in memory here.
class MemoryStateStore final : public INoIpStateStore {
public:
    QCoro::Task<std::optional<QString>> GetLastKnownIpAsync() override { co_return std::as_const(LastKnownIp); }
    QCoro::Task<> SaveLastKnownIpAsync(QString address) override
    {
        if (FailSaves) {
            throw InvalidOperationError(Tollgard::Core::FailureKind::Failed,
                                        QStringLiteral("The preferences cannot be written."));
        }
        LastKnownIp = std::move(address);
        co_return;
    }

    std::optional<QString> LastKnownIp;
    bool FailSaves = false;
};

class FakeProbe final : public IPublicIpProbe {
public:
    QCoro::Task<std::optional<QString>> GetCurrentIpAsync(Async::CancellationToken) override
    {
        ++Calls;
        co_await Async::Delay(10ms, Async::CancellationToken::None());
        co_return std::as_const(Address);
    }

    std::optional<QString> Address = QStringLiteral("203.0.113.7");
    int Calls = 0;
};

class FakeUpdater final : public INoIpUpdateService {
public:
    QCoro::Task<NoIpUpdateResult> UpdateAsync(NoIpCredentials account, PreferredNetworkInterface kind,
                                              Async::CancellationToken) override
    {
        Sent.append({account, kind});
        co_await Async::Delay(Duration, Async::CancellationToken::None());
        co_return std::as_const(Result);
    }

    NoIpUpdateResult Result = Ok(QStringLiteral("updated"), QStringLiteral("203.0.113.7"));
    std::chrono::milliseconds Duration{10};
    QList<QPair<NoIpCredentials, PreferredNetworkInterface>> Sent;
};

const NoIpCredentials kAccount{QStringLiteral("user"), QStringLiteral("secret"), QStringLiteral("lab.ddns.net"), true};
const QDateTime kStart = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

class NoIpUpdateCoordinatorTest : public ::testing::Test {
protected:
    void Ensure() { Async::WaitFor(m_coordinator.EnsureUpdatedAsync(Async::CancellationToken::None())); }
    NoIpUpdateResult Force(PreferredNetworkInterface kind = PreferredNetworkInterface::Automatic)
    {
        return Async::WaitFor(m_coordinator.ForceUpdateAsync(kind, Async::CancellationToken::None()));
    }

    AccountStore m_account;
    MemoryStateStore m_state;
    FakeProbe m_probe;
    FakeUpdater m_updater;
    QDateTime m_now = kStart;
    NoIpUpdateCoordinator m_coordinator{m_account.Store, m_updater, m_probe, m_state, [this] { return m_now; }};
};

TEST_F(NoIpUpdateCoordinatorTest, ChecksAtMostOnceEveryFiveMinutes)
{
    m_account.Set(kAccount);
    Ensure();
    EXPECT_EQ(m_probe.Calls, 1);
    EXPECT_EQ(m_updater.Sent.size(), 1);
    EXPECT_EQ(m_state.LastKnownIp, QStringLiteral("203.0.113.7"));

    // Inside the window nothing is read, let alone sent.
    m_now = kStart.addSecs(4 * 60 + 59);
    Ensure();
    EXPECT_EQ(m_account.Reads(), 1);
    EXPECT_EQ(m_probe.Calls, 1);

    // Exactly five minutes is outside; the address has not moved: no update.
    m_now = kStart.addSecs(5 * 60);
    Ensure();
    EXPECT_EQ(m_probe.Calls, 2);
    EXPECT_EQ(m_updater.Sent.size(), 1);

    // A clock set back counts as inside the window.
    m_now = kStart.addSecs(-3600);
    Ensure();
    EXPECT_EQ(m_probe.Calls, 2);
    m_now = kStart.addSecs(10 * 60);
    m_probe.Address = QStringLiteral("198.51.100.1");
    Ensure();
    EXPECT_EQ(m_probe.Calls, 3);
    ASSERT_EQ(m_updater.Sent.size(), 2);
    EXPECT_EQ(m_updater.Sent[1].first, kAccount);
    EXPECT_EQ(m_updater.Sent[1].second, PreferredNetworkInterface::Automatic);
}

TEST_F(NoIpUpdateCoordinatorTest, NoEnabledAccountDoesNothingAndLeavesTheWindowOpen)
{
    Ensure();
    m_account.Set(kAccount, false);
    Ensure();
    EXPECT_EQ(m_probe.Calls, 0);
    EXPECT_EQ(m_account.Reads(), 2);

    // Enabled a moment later: the very next check runs.
    m_account.Set(kAccount);
    Ensure();
    EXPECT_EQ(m_probe.Calls, 1);
}

TEST_F(NoIpUpdateCoordinatorTest, ProbeFailureOrUnchangedAddressSendsNothingButClosesTheWindow)
{
    m_account.Set(kAccount);
    m_probe.Address.reset();
    Ensure();
    EXPECT_EQ(m_probe.Calls, 1);
    m_probe.Address = QStringLiteral("203.0.113.7");
    Ensure();
    EXPECT_EQ(m_probe.Calls, 1);

    m_now = kStart.addSecs(300);
    m_state.LastKnownIp = QStringLiteral("203.0.113.7");
    Ensure();
    EXPECT_EQ(m_probe.Calls, 2);
    EXPECT_TRUE(m_updater.Sent.isEmpty());
}

TEST_F(NoIpUpdateCoordinatorTest, OnlyASuccessWithAnAddressIsRemembered)
{
    m_account.Set(kAccount);
    m_state.LastKnownIp = QStringLiteral("192.0.2.1");
    const auto checkWith = [this](const NoIpUpdateResult& result) {
        m_updater.Result = result;
        m_now = m_now.addSecs(300);
        Ensure();
        return m_state.LastKnownIp.value_or(QString());
    };
    EXPECT_EQ(checkWith(Ok(QStringLiteral("done"), std::nullopt)), QStringLiteral("192.0.2.1"));
    EXPECT_EQ(
        checkWith(Refusal(QStringLiteral("refused"), FailureKind::LoginRefused, std::nullopt, FailureStage::Login)),
        QStringLiteral("192.0.2.1"));
    EXPECT_EQ(checkWith(Ok(QStringLiteral("done"), QStringLiteral("203.0.113.9"))), QStringLiteral("203.0.113.9"));
    // The probe still says 203.0.113.7 while the provider confirmed .9: the
    // next window sends again.
    EXPECT_EQ(m_updater.Sent.size(), 3);
}

TEST_F(NoIpUpdateCoordinatorTest, ForcedUpdateIgnoresTheFlagAndTheWindowAndClosesIt)
{
    EXPECT_EQ(Force(), Refusal(QStringLiteral("No dynamic-DNS account is configured."), FailureKind::InvalidInput,
                               UserText::Of("noIp.reply.noAccount"), FailureStage::Login));
    EXPECT_TRUE(m_updater.Sent.isEmpty());

    m_account.Set(kAccount, false);
    m_updater.Result = Refusal(QStringLiteral("badauth"), FailureKind::LoginRefused, std::nullopt, FailureStage::Login);
    EXPECT_EQ(Force(PreferredNetworkInterface::Cellular), m_updater.Result);
    ASSERT_EQ(m_updater.Sent.size(), 1);
    EXPECT_EQ(m_updater.Sent[0].second, PreferredNetworkInterface::Cellular);

    // A failed forced update still starts the window.
    m_account.Set(kAccount);
    m_now = kStart.addSecs(60);
    Ensure();
    EXPECT_EQ(m_probe.Calls, 0);

    // And a forced update goes out inside the window.
    m_updater.Result = Ok(QStringLiteral("good"), QStringLiteral("203.0.113.7"));
    EXPECT_TRUE(Force(PreferredNetworkInterface::WiFi).has_value());
    EXPECT_EQ(m_state.LastKnownIp, QStringLiteral("203.0.113.7"));
}

TEST_F(NoIpUpdateCoordinatorTest, StoreFailuresEndTheAutomaticCheckQuietlyButReachTheForcedUpdate)
{
    m_account.Damage();
    EXPECT_NO_THROW(Ensure());
    EXPECT_THROW(Force(), FormatError);

    m_account.Set(kAccount);
    m_state.FailSaves = true;
    EXPECT_NO_THROW(Ensure());
    EXPECT_EQ(m_updater.Sent.size(), 1);
    m_now = kStart.addSecs(300);
    EXPECT_THROW(Force(), InvalidOperationError);
    // The lock was released on every way out.
    m_state.FailSaves = false;
    EXPECT_TRUE(Force().has_value());
}

TEST_F(NoIpUpdateCoordinatorTest, CancellationWhileWaitingForTheLockIsRaised)
{
    m_account.Set(kAccount);
    m_updater.Duration = 500ms;
    auto first = m_coordinator.ForceUpdateAsync(PreferredNetworkInterface::Automatic, Async::CancellationToken::None());
    Async::CancellationTokenSource cancel;
    QTimer::singleShot(50, [&] { cancel.Cancel(); });

    EXPECT_THROW(Async::WaitFor(m_coordinator.EnsureUpdatedAsync(cancel.Token())), Async::OperationCanceledError);
    EXPECT_TRUE(Async::WaitFor(std::move(first)).has_value());
    EXPECT_EQ(m_probe.Calls, 0);
}

TEST(NoIpUpdateCoordinatorInterfacesTest, BothKindsMustHaveAnAddress)
{
    AccountStore account;
    MemoryStateStore state;
    FakeProbe probe;
    FakeUpdater updater;
    struct Case {
        bool wifi;
        bool cellular;
        bool expected;
        int lookups;
    };
    for (const Case c : {Case{true, true, true, 2}, Case{true, false, false, 2}, Case{false, true, false, 1}}) {
        int lookups = 0;
        NoIpUpdateCoordinator coordinator(
            account.Store, updater, probe, state, {},
            [&](PreferredNetworkInterface kind) -> std::optional<QHostAddress> {
                ++lookups;
                const bool up = kind == PreferredNetworkInterface::WiFi ? c.wifi : c.cellular;
                return up ? std::optional(QHostAddress(QHostAddress::LocalHost)) : std::nullopt;
            });
        EXPECT_EQ(coordinator.AreBothInterfacesActive(), c.expected);
        EXPECT_EQ(lookups, c.lookups);
    }
}

// The whole path against local peers: the echo service and the provider
// behind one HTTPS server the process trusts.
TEST(NoIpUpdateCoordinatorNetworkTest, TwentyConcurrentChecksProbeOnceAndUpdateOnce)
{
    ScopedTrustedAuthority trust(SharedLocalAuthority().Authority.Certificate);
    LocalHttpServer server({SharedLocalAuthority().Server, {}}, [](const ReceivedRequest& request) {
        if (request.Target == "/ip") {
            // Slow enough that the other nineteen queue behind the lock.
            return ServerReply{200, "203.0.113.7\n", 200ms};
        }
        if (request.Target.startsWith("/nic/update?hostname=lab.ddns.net")) {
            return ServerReply{200, "good 203.0.113.7"};
        }
        return ServerReply{404, "unknown"};
    });
    PublicIpProbe probe({server.Url(QStringLiteral("/ip"))});
    NoIpUpdateService::Settings settings;
    settings.UpdateEndpoint = server.Url(QStringLiteral("/nic/update")).toString() + QStringLiteral("?hostname=");
    NoIpUpdateService updater(settings);
    AccountStore account;
    account.Set(kAccount);
    MemoryStateStore state;
    QDateTime now = kStart;
    NoIpUpdateCoordinator coordinator(account.Store, updater, probe, state, [&now] { return now; });

    const auto targets = [&server] {
        QList<QByteArray> list;
        for (const ReceivedRequest& request : server.Requests()) {
            list.append(request.Target.split('?').first());
        }
        return list;
    };

    std::vector<QCoro::Task<>> checks;
    for (int i = 0; i < 20; ++i) {
        checks.push_back(coordinator.EnsureUpdatedAsync(Async::CancellationToken::None()));
    }
    Async::WaitFor(Async::WhenAll(std::move(checks)));
    EXPECT_EQ(targets(), (QList<QByteArray>{"/ip", "/nic/update"}));
    EXPECT_EQ(state.LastKnownIp, QStringLiteral("203.0.113.7"));

    now = kStart.addSecs(4 * 60);
    Async::WaitFor(coordinator.EnsureUpdatedAsync(Async::CancellationToken::None()));
    EXPECT_EQ(server.Requests().size(), 2);

    // Past the window the address is asked again, and is unchanged.
    now = kStart.addSecs(5 * 60);
    Async::WaitFor(coordinator.EnsureUpdatedAsync(Async::CancellationToken::None()));
    EXPECT_EQ(targets(), (QList<QByteArray>{"/ip", "/nic/update", "/ip"}));
}

} // namespace
