#include "core/backup/BackupService.h"
#include "core/backup/ControlCharacterCheck.h"

#include "core/async/BlockingPool.h"
#include "core/common/Errors.h"
#include "core/common/Json.h"
#include "core/backup/BackupEncryption.h"
#include "core/backup/BackupTexts.h"

#include <QMessageAuthenticationCode>
#include <QSet>
#include <QThreadPool>

#include <exception>

namespace Tollgard::Core::Backup {

namespace {

// The key derivation takes a noticeable time: keep it off the calling (UI) thread.
QThreadPool& CryptoPool() { return *QThreadPool::globalInstance(); }

// Runs a step of putting things back; its failure does not stop the others.
QCoro::Task<> IgnoreFailure(QCoro::Task<> step)
{
    try {
        co_await std::move(step);
    } catch (...) {
    }
}

} // namespace

// What an import has replaced so far, to put back if a later step fails.
struct BackupService::AppliedImport {
    // The stored text each list had, readable or not, once it was replaced.
    std::optional<std::optional<QString>> Endpoints;
    std::optional<std::optional<QString>> Credentials;
    std::optional<std::optional<QString>> WakeOnLanTargets;
    // Pins that were overwritten; ids that had none keep the new pin (the
    // host-key store offers no deletion).
    QMap<QUuid, QString> OverwrittenPins;
    bool DeviceKeyWritten = false;
    std::optional<Credentials::StoredSshKeyPair> PreviousDeviceKey;
    bool NoIpWritten = false;
    std::optional<DynDns::NoIpCredentials> PreviousNoIp;
};

BackupService::BackupService(std::shared_ptr<Endpoints::IEndpointStore> endpoints,
                             std::shared_ptr<Credentials::ICredentialStore> credentials,
                             std::shared_ptr<Credentials::ISshKeyStore> sshKeys,
                             std::shared_ptr<DynDns::INoIpCredentialStore> noIpCredentials,
                             std::shared_ptr<Ssh::IHostKeyStore> hostKeys,
                             std::shared_ptr<Network::IWakeOnLanTargetStore> wakeOnLanTargets,
                             std::shared_ptr<Async::AsyncLock> dataLock)
    : m_endpoints(std::move(endpoints)), m_credentials(std::move(credentials)), m_sshKeys(std::move(sshKeys)),
      m_noIpCredentials(std::move(noIpCredentials)), m_hostKeys(std::move(hostKeys)),
      m_wakeOnLanTargets(std::move(wakeOnLanTargets)), m_dataLock(std::move(dataLock))
{
}

namespace {

template<typename Record>
void RequireDistinctIds(const QList<Record>& records, const char* member, QSet<QUuid>* seen = nullptr)
{
    QSet<QUuid> own;
    QSet<QUuid>& ids = seen ? *seen : own;
    for (const auto& record : records) {
        if (ids.contains(record.Id)) {
            throw FormatError(FailureKind::InvalidInput,
                              QStringLiteral("%1 holds an id that is already taken").arg(QLatin1String(member)));
        }
        ids.insert(record.Id);
    }
}

} // namespace

BackupPayload BackupService::ReadPayload(QByteArrayView plaintext)
{
    const auto document = Json::Parse(plaintext);
    // Never shown: the import turns it into its refusal.
    if (!document.is_object()) {
        throw FormatError(FailureKind::InvalidInput, QStringLiteral("The backup content is not one JSON object"));
    }
    BackupPayload payload = Json::FromJson<BackupPayload>(document);
    // GUIDs read in either case, so two records may name one id in different
    // spellings; stored, they would be two records behind one id, and every
    // lookup would find only the first. Credentials of all three kinds share
    // one id space: an endpoint names its credential by id alone.
    RequireDistinctIds(payload.Endpoints, "Endpoints");
    QSet<QUuid> credentialIds;
    RequireDistinctIds(payload.Identities, "Identities", &credentialIds);
    RequireDistinctIds(payload.SshKeys, "SshKeys", &credentialIds);
    RequireDistinctIds(payload.ApiKeys, "ApiKeys", &credentialIds);
    RequireDistinctIds(payload.WakeOnLanTargets, "WakeOnLanTargets");
    return payload;
}

QCoro::Task<BackupPayload> BackupService::CollectLockedAsync()
{
    BackupPayload payload;
    payload.Version = WrittenVersion;
    payload.Endpoints = co_await m_endpoints->GetAllAsync();
    for (const auto& endpoint : payload.Endpoints) {
        // Any stored pin counts, the empty text included.
        if (auto pin = co_await m_hostKeys->GetFingerprintAsync(endpoint.Id)) {
            payload.HostKeyFingerprints.insert(endpoint.Id, *pin);
        }
    }
    payload.Identities = co_await m_credentials->GetIdentitiesAsync();
    payload.SshKeys = co_await m_credentials->GetSshKeysAsync();
    payload.ApiKeys = co_await m_credentials->GetApiKeysAsync();
    payload.NoIpCredentials = co_await m_noIpCredentials->GetAsync();
    payload.WakeOnLanTargets = co_await m_wakeOnLanTargets->GetAllAsync();
    // The legacy device key is read on import only; it is never exported.
    co_return payload;
}

QCoro::Task<QByteArray> BackupService::SealLockedAsync(QByteArray plaintext, QString password)
{
    auto encrypt = [&plaintext, &password] { return BackupEncryption::Encrypt(plaintext, password); };
    auto sealed = co_await Async::RunBlocking(CryptoPool(), encrypt, Async::CancellationToken::None());
    Crypto::Wipe(plaintext);
    co_return sealed;
}

QCoro::Task<OpenedBackup> BackupService::OpenLockedAsync(QByteArray data, QString password)
{
    QByteArray plaintext;
    try {
        auto decrypt = [&data, &password] { return BackupEncryption::Decrypt(data, password); };
        plaintext = co_await Async::RunBlocking(CryptoPool(), decrypt, Async::CancellationToken::None());
    } catch (...) {
        co_return OpenedBackup{BackupImportResult::Refused(BackupTexts::DecryptFailed(), BackupRefusal::NotDecrypted),
                               std::nullopt};
    }
    // The whole backup is read and checked before any store is touched.
    std::optional<BackupPayload> payload;
    try {
        payload = ReadPayload(plaintext);
    } catch (...) {
        Crypto::Wipe(plaintext);
        co_return OpenedBackup{BackupImportResult::Refused(BackupTexts::Unreadable(), BackupRefusal::Unreadable),
                               std::nullopt};
    }
    Crypto::Wipe(plaintext);
    co_return OpenedBackup{BackupImportResult::Ok(), std::move(payload)};
}

QCoro::Task<> BackupService::ApplyWholeAsync(const BackupPayload& payload)
{
    AppliedImport applied;
    std::exception_ptr failure;
    try {
        co_await ApplyAsync(payload, applied);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await RestoreAsync(applied);
        std::rethrow_exception(failure);
    }
}

QCoro::Task<QByteArray> BackupService::ExportAsync(QString password, Async::CancellationToken /*token*/)
{
    auto held = co_await m_dataLock->LockAsync(Async::CancellationToken::None());
    BackupPayload payload = co_await CollectLockedAsync();
    co_return co_await SealLockedAsync(Json::ToJsonText(payload), std::move(password));
}

QCoro::Task<BackupImportResult> BackupService::ImportAsync(QByteArray data, QString password,
                                                           Async::CancellationToken /*token*/)
{
    auto held = co_await m_dataLock->LockAsync(Async::CancellationToken::None());
    OpenedBackup opened = co_await OpenLockedAsync(std::move(data), std::move(password));
    if (!opened.Payload) {
        co_return opened.Result;
    }
    // Only what the editors could have made: a line break in a token or a
    // user name would become a second header or a second command once used,
    // an unknown kind would show as a card nothing can poll.
    if (const auto problem = RecordProblemIn(*opened.Payload)) {
        co_return BackupImportResult::Refused(ImportRefused(*problem), *problem);
    }
    co_await ApplyWholeAsync(*opened.Payload);
    co_return BackupImportResult::Ok();
}

QCoro::Task<> BackupService::UpdateAsync(Change change, Done done)
{
    auto held = co_await m_dataLock->LockAsync(Async::CancellationToken::None());
    const BackupPayload current = co_await CollectLockedAsync();
    std::optional<BackupPayload> replacement = change(current);
    if (!replacement) {
        co_await done(current);
        co_return;
    }
    co_await ApplyWholeAsync(*replacement);
    co_await done(co_await CollectLockedAsync());
}

QCoro::Task<QByteArray> BackupService::SealAsync(QByteArray plaintext, QString password)
{
    co_return co_await SealLockedAsync(std::move(plaintext), std::move(password));
}

QCoro::Task<QByteArray> BackupService::PassphraseCheckAsync(QString password, QByteArray salt)
{
    auto check = [&password, &salt] {
        const Crypto::SecretBytes key = BackupEncryption::DeriveKey(password, salt);
        QByteArray keyBytes = key.ToByteArray();
        QByteArray check = QMessageAuthenticationCode::hash(QByteArrayLiteral("Tollgard cloud passphrase check"),
                                                            keyBytes, QCryptographicHash::Sha256);
        Crypto::Wipe(keyBytes);
        return check;
    };
    co_return co_await Async::RunBlocking(CryptoPool(), check, Async::CancellationToken::None());
}

QCoro::Task<std::optional<QByteArray>> BackupService::OpenAsync(QByteArray data, QString password)
{
    try {
        auto decrypt = [&data, &password] { return BackupEncryption::Decrypt(data, password); };
        co_return co_await Async::RunBlocking(CryptoPool(), decrypt, Async::CancellationToken::None());
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<> BackupService::ApplyAsync(const BackupPayload& payload, AppliedImport& applied)
{
    // The lists first: each is replaced in one write and can be put back as
    // it was stored. The backup has been checked whole by now, so it may
    // replace a stored value that no longer reads (how a damaged keyring
    // entry is repaired); putting back restores that text unchanged.
    applied.Endpoints = co_await m_endpoints->ReplaceAllAsync(payload.Endpoints);
    // Named first: g++ 12 destroys an aggregate built inside a co_await expression twice.
    Credentials::CredentialStorePayload credentials{payload.Identities, payload.SshKeys, payload.ApiKeys};
    applied.Credentials = co_await m_credentials->ReplaceAllAsync(std::move(credentials));
    applied.WakeOnLanTargets = co_await m_wakeOnLanTargets->ReplaceAllAsync(payload.WakeOnLanTargets);

    // Pins of other ids stay; pins under the backup's ids are overwritten.
    for (auto it = payload.HostKeyFingerprints.cbegin(); it != payload.HostKeyFingerprints.cend(); ++it) {
        if (auto previous = co_await m_hostKeys->GetFingerprintAsync(it.key())) {
            applied.OverwrittenPins.insert(it.key(), *previous);
        }
        co_await m_hostKeys->SaveFingerprintAsync(it.key(), it.value());
    }

    // The single values are replaced only when the backup carries them. An
    // unreadable previous value cannot be put back, so it is not kept.
    if (payload.DeviceSshKey) {
        try {
            applied.PreviousDeviceKey = co_await m_sshKeys->GetAsync();
        } catch (const FormatError&) {
        }
        applied.DeviceKeyWritten = true;
        co_await m_sshKeys->SaveAsync(*payload.DeviceSshKey);
    }
    if (payload.NoIpCredentials) {
        try {
            applied.PreviousNoIp = co_await m_noIpCredentials->GetAsync();
        } catch (const FormatError&) {
        }
        applied.NoIpWritten = true;
        co_await m_noIpCredentials->SaveAsync(*payload.NoIpCredentials);
    }
}

QCoro::Task<> BackupService::RestoreAsync(const AppliedImport& applied)
{
    // Best effort, newest first; the caller receives the error that ended the import.
    if (applied.NoIpWritten && applied.PreviousNoIp) {
        co_await IgnoreFailure(m_noIpCredentials->SaveAsync(*applied.PreviousNoIp));
    }
    if (applied.DeviceKeyWritten && applied.PreviousDeviceKey) {
        co_await IgnoreFailure(m_sshKeys->SaveAsync(*applied.PreviousDeviceKey));
    }
    for (auto it = applied.OverwrittenPins.cbegin(); it != applied.OverwrittenPins.cend(); ++it) {
        co_await IgnoreFailure(m_hostKeys->SaveFingerprintAsync(it.key(), it.value()));
    }
    if (applied.WakeOnLanTargets) {
        co_await IgnoreFailure(m_wakeOnLanTargets->RestoreStoredTextAsync(*applied.WakeOnLanTargets));
    }
    if (applied.Credentials) {
        co_await IgnoreFailure(m_credentials->RestoreStoredTextAsync(*applied.Credentials));
    }
    if (applied.Endpoints) {
        co_await IgnoreFailure(m_endpoints->RestoreStoredTextAsync(*applied.Endpoints));
    }
}

} // namespace Tollgard::Core::Backup
