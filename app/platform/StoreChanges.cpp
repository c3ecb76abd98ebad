#include "app/platform/StoreChanges.h"

#include "core/storage/StorageKeys.h"

namespace Tollgard::App::Platform {

namespace Keys = Core::Storage::StorageKeys;

void StoreChanges::Notify(const QString& key)
{
    // A write may complete on another thread: the pages hear of it on theirs.
    QMetaObject::invokeMethod(
        this,
        [this, key] {
            if (key == Keys::Endpoints) {
                Q_EMIT endpointsChanged();
            } else if (key == Keys::Credentials || key == Keys::LegacySshKey) {
                Q_EMIT credentialsChanged();
            } else if (key.startsWith(Keys::CertificatePinPrefix) || key.startsWith(Keys::HostKeyPinPrefix)) {
                Q_EMIT pinsChanged();
            } else if (key == Keys::HostSshConfigs || key == Keys::HyperVGuestSshConfigs ||
                       key == Keys::GuestDockerConfigs || key == Keys::EsxiGuestDockerConfigs) {
                Q_EMIT sshConfigsChanged();
            } else if (key == Keys::WakeOnLanTargets) {
                Q_EMIT wakeOnLanTargetsChanged();
            } else if (key == Keys::NoIpAccount) {
                Q_EMIT noIpAccountChanged();
            }
            Q_EMIT keyChanged(key);
        },
        Qt::QueuedConnection);
}

void StoreChanges::NotifyFailure(const QString& reason)
{
    QMetaObject::invokeMethod(
        this, [this, reason] { Q_EMIT storageFailed(reason); }, Qt::QueuedConnection);
}

QCoro::Task<std::optional<QString>> NotifyingSecureStorage::GetAsync(QString key)
{
    std::optional<QString> value;
    try {
        value = co_await m_inner->GetAsync(std::move(key));
    } catch (const Core::SecureStorageError& error) {
        // Whoever reads learns of it; the window learns of it here, once for
        // every store, so a refused keyring never passes silently.
        m_changes->NotifyFailure(error.Message());
        throw;
    }
    co_return value;
}

QCoro::Task<> NotifyingSecureStorage::SetAsync(QString key, QString value)
{
    const QString written = key;
    try {
        co_await m_inner->SetAsync(std::move(key), std::move(value));
    } catch (const Core::SecureStorageError& error) {
        m_changes->NotifyFailure(error.Message());
        throw;
    }
    m_changes->Notify(written);
}

} // namespace Tollgard::App::Platform
