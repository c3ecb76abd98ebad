#include "core/export/CloudBackupSyncService.h"

#include "core/common/Errors.h"
#include "core/crypto/CryptographicError.h"
#include "core/export/BackupEncryption.h"
#include "core/export/ExportTexts.h"

#include "core/async/BlockingPool.h"

#include <QThreadPool>
#include <QUuid>

namespace Tollgard::Core::Export {

CloudBackupSyncService::CloudBackupSyncService(std::shared_ptr<IBackupService> backup,
                                               std::shared_ptr<Endpoints::IEndpointStore> endpoints,
                                               std::shared_ptr<ISynchronizableKeyStore> keyStore,
                                               std::shared_ptr<IUbiquitousValueStore> cloudStore,
                                               std::shared_ptr<Settings::IAppSettingsStore> settings)
    : m_backup(std::move(backup)), m_endpoints(std::move(endpoints)), m_keyStore(std::move(keyStore)),
      m_cloudStore(std::move(cloudStore)), m_settings(std::move(settings))
{
}

bool CloudBackupSyncService::IsSupported() const { return m_cloudStore->IsSupported(); }

CloudSyncReport CloudBackupSyncService::LastReport() const { return m_lastReport; }

bool CloudBackupSyncService::Report(CloudSyncOutcome outcome, std::optional<QString> message)
{
    m_lastReport = CloudSyncReport{outcome, std::move(message)};
    return outcome == CloudSyncOutcome::Pushed || outcome == CloudSyncOutcome::Imported;
}

QCoro::Task<> CloudBackupSyncService::SetPassphraseAsync(QString passphrase)
{
    if (passphrase.trimmed().isEmpty()) {
        throw ArgumentError(ExportTexts::BlankPassphrase());
    }
    co_await m_keyStore->SetKeyAsync(passphrase);
}

QCoro::Task<bool> CloudBackupSyncService::HasPassphraseAsync()
{
    const auto passphrase = co_await m_keyStore->GetKeyAsync();
    co_return passphrase.has_value();
}

namespace {

// Whether the passphrase opens the sealed copy; its content is wiped at once.
// The key derivation takes a noticeable time: keep it off the calling (UI) thread.
QCoro::Task<bool> OpensWithAsync(QByteArray sealed, QString passphrase)
{
    auto tryOpen = [&sealed, &passphrase] {
        try {
            QByteArray plaintext = BackupEncryption::Decrypt(sealed, passphrase);
            plaintext.fill('\0');
            return true;
        } catch (const Crypto::CryptographicError&) {
            return false;
        }
    };
    const bool opens =
        co_await Async::RunBlocking(*QThreadPool::globalInstance(), tryOpen, Async::CancellationToken::None());
    co_return opens;
}

} // namespace

QCoro::Task<CloudSyncReport> CloudBackupSyncService::PushLockedAsync(Async::CancellationToken token)
{
    const auto passphrase = co_await m_keyStore->GetKeyAsync();
    if (!passphrase) {
        co_return CloudSyncReport{CloudSyncOutcome::NoPassphrase, ExportTexts::CloudNoPassphrase()};
    }
    // Last writer wins only among devices that can read each other: a copy
    // this device never applied and cannot open may be the only one the
    // user's other devices can read, so it is never replaced from here.
    // A copy this device applied last is its own to replace, also after the
    // user changed the passphrase here.
    const auto cloudRevision = co_await m_cloudStore->GetRevisionAsync();
    const auto lastApplied = co_await m_settings->GetICloudLastAppliedRevisionAsync();
    if (!cloudRevision || cloudRevision != lastApplied) {
        const auto cloudBlob = co_await m_cloudStore->GetAsync();
        if (cloudBlob) {
            const bool opens = co_await OpensWithAsync(*cloudBlob, *passphrase);
            if (!opens) {
                co_return CloudSyncReport{CloudSyncOutcome::WrongPassphrase, ExportTexts::CloudWrongPassphrase()};
            }
        }
    }
    const QByteArray blob = co_await m_backup->ExportAsync(*passphrase, token);
    const QString revision = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Blob first: a revision never announces a blob that is not there yet.
    co_await m_cloudStore->SetAsync(blob);
    co_await m_cloudStore->SetRevisionAsync(revision);
    co_await m_settings->SetICloudLastAppliedRevisionAsync(revision);
    co_return CloudSyncReport{CloudSyncOutcome::Pushed, std::nullopt};
}

QCoro::Task<CloudSyncReport> CloudBackupSyncService::ImportCloudCopyAsync(Async::CancellationToken token)
{
    const auto blob = co_await m_cloudStore->GetAsync();
    if (!blob) {
        co_return CloudSyncReport{CloudSyncOutcome::NothingToDo, std::nullopt};
    }
    const auto passphrase = co_await m_keyStore->GetKeyAsync();
    if (!passphrase) {
        co_return CloudSyncReport{CloudSyncOutcome::NoPassphrase, ExportTexts::CloudNoPassphrase()};
    }
    // A refused copy (another passphrase, damaged) is no error: nothing was changed.
    const auto result = co_await m_backup->ImportAsync(*blob, *passphrase, token);
    if (result.Success) {
        co_return CloudSyncReport{CloudSyncOutcome::Imported, std::nullopt};
    }
    if (result.ErrorMessage == ExportTexts::DecryptFailed()) {
        co_return CloudSyncReport{CloudSyncOutcome::WrongPassphrase, ExportTexts::CloudWrongPassphrase()};
    }
    co_return CloudSyncReport{CloudSyncOutcome::Unreadable, result.ErrorMessage};
}

QCoro::Task<bool> CloudBackupSyncService::PushAsync(Async::CancellationToken token)
{
    if (!IsSupported()) {
        co_return false;
    }
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    try {
        const auto report = co_await PushLockedAsync(token);
        co_return Report(report.Outcome, report.Message);
    } catch (const std::exception& error) {
        co_return Report(CloudSyncOutcome::Failed, ExportTexts::CloudFailed(QString::fromUtf8(error.what())));
    } catch (...) {
        co_return Report(CloudSyncOutcome::Failed, ExportTexts::CloudFailed(QStringLiteral("unknown error")));
    }
}

QCoro::Task<bool> CloudBackupSyncService::TryPullIfNewerAsync(Async::CancellationToken token)
{
    if (!IsSupported()) {
        co_return false;
    }
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    const auto revision = co_await m_cloudStore->GetRevisionAsync();
    if (!revision) {
        co_return Report(CloudSyncOutcome::NothingToDo);
    }
    const auto lastApplied = co_await m_settings->GetICloudLastAppliedRevisionAsync();
    if (lastApplied == revision) {
        co_return Report(CloudSyncOutcome::NothingToDo);
    }
    const auto report = co_await ImportCloudCopyAsync(token);
    if (report.Outcome != CloudSyncOutcome::Imported) {
        // The revision is not recorded, so the next pull tries again.
        co_return Report(report.Outcome, report.Message);
    }
    co_await m_settings->SetICloudLastAppliedRevisionAsync(*revision);
    co_return Report(report.Outcome);
}

QCoro::Task<bool> CloudBackupSyncService::TryRestoreIfEmptyAsync(Async::CancellationToken token)
{
    if (!IsSupported()) {
        co_return false;
    }
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    // A device that has endpoints is never overwritten by a restore.
    const auto endpoints = co_await m_endpoints->GetAllAsync();
    if (!endpoints.isEmpty()) {
        co_return Report(CloudSyncOutcome::NothingToDo);
    }
    const auto report = co_await ImportCloudCopyAsync(token);
    if (report.Outcome != CloudSyncOutcome::Imported) {
        co_return Report(report.Outcome, report.Message);
    }
    if (const auto revision = co_await m_cloudStore->GetRevisionAsync()) {
        co_await m_settings->SetICloudLastAppliedRevisionAsync(*revision);
    }
    co_return Report(report.Outcome);
}

QCoro::Task<bool> CloudBackupSyncService::HasUnappliedCloudCopyAsync()
{
    if (!IsSupported()) {
        co_return false;
    }
    // In turn with pushes and pulls, so the answer is not taken halfway
    // through one of them.
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    const auto cloudRevision = co_await m_cloudStore->GetRevisionAsync();
    if (!cloudRevision) {
        co_return false;
    }
    const auto lastApplied = co_await m_settings->GetICloudLastAppliedRevisionAsync();
    if (cloudRevision == lastApplied) {
        co_return false;
    }
    const auto blob = co_await m_cloudStore->GetAsync();
    co_return blob.has_value();
}

QCoro::Task<> CloudBackupSyncService::ClearAsync(Async::CancellationToken /*token*/)
{
    if (!IsSupported()) {
        co_return;
    }
    auto held = co_await m_lock.LockAsync(Async::CancellationToken::None());
    // The last applied revision stays: a later push of another device is newer.
    co_await m_cloudStore->RemoveAsync();
}

} // namespace Tollgard::Core::Export
