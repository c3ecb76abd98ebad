#pragma once

#include "core/async/CancellationToken.h"
#include "core/async/EventLatch.h"
#include "core/common/Errors.h"
#include "core/common/ISecureStorage.h"
#include "core/credentials/ICredentialMigrationService.h"
#include "core/endpoints/IEndpointStore.h"
#include "core/sync/ICloudBackupSyncService.h"
#include "core/network/IIpGeolocationService.h"
#include "core/security/IBiometricAuthService.h"
#include "core/settings/IAppSettingsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>

namespace Tollgard::Tests {

// Holds callers until the test lets them through, one at a time, in order.
class Gate {
public:
    bool Closed = false;

    QCoro::Task<> PassAsync(Core::Async::CancellationToken token)
    {
        if (!Closed) {
            co_return;
        }
        auto latch = std::make_shared<Core::Async::EventLatch>();
        m_waiting.push_back(latch);
        const int code = co_await latch->WaitAsync(token);
        if (code == Core::Async::EventLatch::Canceled) {
            throw Core::Async::OperationCanceledError();
        }
    }
    int Waiting() const { return static_cast<int>(m_waiting.size()); }
    void ReleaseOne()
    {
        auto latch = m_waiting.front();
        m_waiting.pop_front();
        latch->Fire(1);
    }
    // Lets the most recent caller through first (to overtake older calls).
    void ReleaseLast()
    {
        auto latch = m_waiting.back();
        m_waiting.pop_back();
        latch->Fire(1);
    }
    void Open()
    {
        Closed = false;
        while (!m_waiting.empty()) {
            ReleaseOne();
        }
    }

private:
    std::deque<std::shared_ptr<Core::Async::EventLatch>> m_waiting;
};

// Runs the event loop until the condition holds (or thirty seconds pass: a
// backup key derivation under the sanitizers on a loaded machine takes seconds).
inline bool Eventually(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 30000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets every queued resumption run.
inline void Settle()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
}

// Runs the event loop for a while (to show that nothing happens meanwhile).
inline void Wait(std::chrono::milliseconds duration)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < duration.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

class FakeSettings final : public Core::Settings::IAppSettingsStore {
public:
    bool LockEnabled = false;
    bool LockReadFails = false;
    bool CloudSyncEnabled = false;
    Core::Settings::AppColorTheme Theme = Core::Settings::AppColorTheme::System;
    std::optional<Core::Settings::CloudSyncStatus> Status;
    QString Language = QStringLiteral("en");

    QCoro::Task<int32_t> GetDashboardRefreshSecondsAsync() override { co_return 20; }
    QCoro::Task<> SetDashboardRefreshSecondsAsync(int32_t) override { co_return; }
    QCoro::Task<bool> GetAppLockEnabledAsync() override
    {
        if (LockReadFails) {
            throw std::runtime_error("preferences unreadable");
        }
        co_return LockEnabled;
    }
    QCoro::Task<> SetAppLockEnabledAsync(bool enabled) override
    {
        LockEnabled = enabled;
        co_return;
    }
    QCoro::Task<bool> GetICloudSyncEnabledAsync() override { co_return CloudSyncEnabled; }
    QCoro::Task<> SetICloudSyncEnabledAsync(bool enabled) override
    {
        CloudSyncEnabled = enabled;
        co_return;
    }
    QCoro::Task<Core::Settings::CloudSyncStatus> GetICloudSyncStatusAsync() override
    {
        co_return Status.value_or(Core::Settings::CloudSyncStatus{});
    }
    QCoro::Task<> SetICloudSyncStatusAsync(QDateTime time, bool succeeded) override
    {
        Status = Core::Settings::CloudSyncStatus{time, succeeded};
        co_return;
    }
    QCoro::Task<std::optional<QString>> GetICloudLastAppliedRevisionAsync() override { co_return std::nullopt; }
    QCoro::Task<> SetICloudLastAppliedRevisionAsync(QString) override { co_return; }
    QCoro::Task<Core::Settings::AppColorTheme> GetAppColorThemeAsync() override { co_return Theme; }
    QCoro::Task<> SetAppColorThemeAsync(Core::Settings::AppColorTheme theme) override
    {
        Theme = theme;
        co_return;
    }
    QCoro::Task<QString> GetAppLanguageAsync() override
    {
        // QCoro moves from what co_return names: hand it a copy.
        QString copy = Language;
        co_return copy;
    }
    QCoro::Task<> SetAppLanguageAsync(QString language) override
    {
        Language = language;
        co_return;
    }
    QCoro::Task<bool> GetHasSeededDemoEndpointsAsync() override { co_return false; }
    QCoro::Task<> SetHasSeededDemoEndpointsAsync() override { co_return; }
    QCoro::Task<> ClearHasSeededDemoEndpointsAsync() override { co_return; }
    QCoro::Task<bool> GetServerLocationLookupEnabledAsync() override { co_return true; }
    QCoro::Task<> SetServerLocationLookupEnabledAsync(bool) override { co_return; }
};

// Records what ran, in order, into a shared journal.
class FakeMigration final : public Core::Credentials::ICredentialMigrationService {
public:
    explicit FakeMigration(QStringList& journal) : m_journal(journal) {}
    bool Fails = false;

    QCoro::Task<> MigrateAsync() override
    {
        m_journal.append(QStringLiteral("migrate"));
        if (Fails) {
            throw std::runtime_error("store unreadable");
        }
        co_return;
    }

private:
    QStringList& m_journal;
};

class FakeCloudSync final : public Core::Sync::ICloudBackupSyncService {
public:
    explicit FakeCloudSync(QStringList& journal) : m_journal(journal) {}
    bool PushSucceeds = true;
    bool PushIgnoresCancel = false;
    bool RestoreImports = false;
    bool PullImports = false;
    Gate PushGate;
    Gate PullGate;

    bool IsSupported() const override { return true; }
    QString Folder() const override { return FolderPath; }
    void SetFolder(const QString& folder) override { FolderPath = folder; }
    QCoro::Task<bool> JoinAsync(Core::Sync::CloudJoin how) override
    {
        m_journal.append(QStringLiteral("join %1").arg(static_cast<int>(how)));
        co_return PushSucceeds;
    }
    QCoro::Task<bool> PushAsync(Core::Async::CancellationToken token) override
    {
        m_journal.append(QStringLiteral("push"));
        // The real push does not observe the token (a hung folder holds it
        // until the folder's own time limit).
        co_await PushGate.PassAsync(PushIgnoresCancel ? Core::Async::CancellationToken::None() : token);
        m_journal.append(QStringLiteral("push done"));
        co_return PushSucceeds;
    }
    QCoro::Task<bool> TryRestoreIfEmptyAsync(Core::Async::CancellationToken) override
    {
        m_journal.append(QStringLiteral("restore"));
        co_return RestoreImports;
    }
    QCoro::Task<bool> TryPullIfNewerAsync(Core::Async::CancellationToken) override
    {
        m_journal.append(QStringLiteral("pull"));
        co_await PullGate.PassAsync(Core::Async::CancellationToken::None());
        m_journal.append(QStringLiteral("pull done"));
        co_return PullImports;
    }
    QCoro::Task<> ClearAsync(Core::Async::CancellationToken) override
    {
        m_journal.append(QStringLiteral("clear"));
        if (ClearFails) {
            throw std::runtime_error("cloud folder is read-only");
        }
        co_return;
    }
    QCoro::Task<bool> HasUnappliedCloudCopyAsync() override { co_return UnappliedCopy; }
    QCoro::Task<> SetPassphraseAsync(QString passphrase) override
    {
        if (passphrase.trimmed().isEmpty()) {
            throw Core::ArgumentError(Core::FailureKind::InvalidInput,
                                      QStringLiteral("The synchronisation passphrase must not be blank."));
        }
        Passphrase = passphrase;
        co_return;
    }
    QCoro::Task<bool> HasPassphraseAsync() override { co_return !Passphrase.isEmpty(); }
    Core::Sync::CloudSyncReport LastReport() const override { return Report; }
    Core::Sync::CloudSyncNotifier& Notifier() override { return Reports; }
    // Reports as the service does: stores it and tells the listeners.
    void Tell(Core::Sync::CloudSyncReport report)
    {
        Report = std::move(report);
        Q_EMIT Reports.reported();
    }

    bool UnappliedCopy = false;
    bool ClearFails = false;
    QString FolderPath = QStringLiteral("/shared/tollgard");
    QString Passphrase = QStringLiteral("shared secret");
    Core::Sync::CloudSyncReport Report;
    Core::Sync::CloudSyncNotifier Reports;

private:
    QStringList& m_journal;
};

// Answers from a script; counts prompts; can hold them open.
class FakeAuthenticator final : public Core::Security::IBiometricAuthService {
public:
    bool Available = true;
    bool AvailabilityFails = false;
    QString AcceptedPassword = QStringLiteral("right");
    int Prompts = 0;
    Gate Prompt;
    Gate Availability;

    QCoro::Task<bool> IsAvailableAsync() override
    {
        co_await Availability.PassAsync(Core::Async::CancellationToken::None());
        if (AvailabilityFails) {
            throw std::runtime_error("no authentication module");
        }
        co_return Available;
    }
    QCoro::Task<bool> AuthenticateAsync(QString, QString password, Core::Async::CancellationToken) override
    {
        ++Prompts;
        co_await Prompt.PassAsync(Core::Async::CancellationToken::None());
        co_return !password.isEmpty() && password == AcceptedPassword;
    }
};

// An endpoint store whose reads can be held, to overtake one load with another.
// Locates addresses with the answer set when the call started; calls can be
// held at the gate.
class FakeGeolocation final : public Core::Network::IIpGeolocationService {
public:
    std::optional<Core::Network::IpGeolocationInfo> Answer;
    QStringList Asked;
    Gate Held;
    // A reply already on its way: the caller's cancel does not stop it.
    bool IgnoresCancel = false;

    // Why there is no answer, when there is none.
    Core::FailureKind Failure = Core::FailureKind::TimedOut;

    QCoro::Task<Core::Network::IpGeolocationLookup> GetLocationAsync(QString ip,
                                                                     Core::Async::CancellationToken token) override
    {
        Asked.append(ip);
        const Core::Network::IpGeolocationLookup answer =
            Answer ? Core::Network::IpGeolocationLookup(*Answer) : Core::Fail(Core::Failure(Failure));
        const Core::Async::CancellationToken gateToken = IgnoresCancel ? Core::Async::CancellationToken::None() : token;
        co_await Held.PassAsync(gateToken);
        co_return answer;
    }
};

class GatedEndpointStore final : public Core::Endpoints::IEndpointStore {
public:
    QList<Core::Endpoints::EndpointConfig> Endpoints;
    bool Fails = false;
    // Writes fail as a refused keyring's do.
    bool AddFails = false;
    Gate Reads;
    int ReadCount = 0;
    void ReleaseLast() { Reads.ReleaseLast(); }

    QCoro::Task<QList<Core::Endpoints::EndpointConfig>> GetAllAsync() override
    {
        ++ReadCount;
        // What was stored when the read began, as a real store answers.
        auto snapshot = Endpoints;
        const bool fails = Fails;
        co_await Reads.PassAsync(Core::Async::CancellationToken::None());
        if (fails) {
            throw std::runtime_error("secure store locked");
        }
        co_return snapshot;
    }
    QCoro::Task<> AddAsync(Core::Endpoints::EndpointConfig endpoint) override
    {
        if (AddFails) {
            throw Core::SecureStorageError(Core::FailureKind::Failed, QStringLiteral("keyring creation dismissed"));
        }
        Endpoints.append(endpoint);
        co_return;
    }
    QCoro::Task<> UpdateAsync(Core::Endpoints::EndpointConfig) override { co_return; }
    QCoro::Task<> DeleteAsync(QUuid) override { co_return; }
    QCoro::Task<std::optional<QString>> ReplaceAllAsync(QList<Core::Endpoints::EndpointConfig> endpoints) override
    {
        Endpoints = endpoints;
        co_return std::nullopt;
    }
    QCoro::Task<> RestoreStoredTextAsync(std::optional<QString>) override { co_return; }
};

} // namespace Tollgard::Tests
