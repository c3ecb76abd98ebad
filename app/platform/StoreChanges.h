#pragma once

#include "core/common/ISecureStorage.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace Tollgard::App::Platform {

// Tells the pages that show stored data when it changed, whoever wrote it:
// an editor, a backup import, a cloud pull, the credential migration. Every
// write of a data store goes through the secure store, which reports here
// (NotifyingSecureStorage), so a page subscribes once instead of every opener
// passing it a callback. Signals arrive on the UI thread, after the write.
class StoreChanges : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The store key that was written; raises the signals below.
    void Notify(const QString& key);
    // The secure store refused a read or a write, for the reason given.
    void NotifyFailure(const QString& reason);

Q_SIGNALS:
    void endpointsChanged();
    void credentialsChanged();
    // A certificate or host-key pin.
    void pinsChanged();
    // The host, guest and Hyper-V SSH configurations.
    void sshConfigsChanged();
    void wakeOnLanTargetsChanged();
    void noIpAccountChanged();
    // Any key, including those above.
    void keyChanged(const QString& key);
    // A read or write of the secure store failed (a keyring that is locked,
    // refused or missing): the store's own reason.
    void storageFailed(const QString& reason);
};

// The secure store as the data stores use it, reporting each completed write
// and each failure of the store itself (which still reaches the caller).
class NotifyingSecureStorage final : public Core::ISecureStorage {
public:
    NotifyingSecureStorage(std::shared_ptr<Core::ISecureStorage> inner, std::shared_ptr<StoreChanges> changes)
        : m_inner(std::move(inner)), m_changes(std::move(changes))
    {
    }

    QCoro::Task<std::optional<QString>> GetAsync(QString key) override;
    QCoro::Task<> SetAsync(QString key, QString value) override;
    QCoro::Task<Core::SecureStorageAvailability> CheckAvailabilityAsync() override
    {
        return m_inner->CheckAvailabilityAsync();
    }

private:
    std::shared_ptr<Core::ISecureStorage> m_inner;
    std::shared_ptr<StoreChanges> m_changes;
};

} // namespace Tollgard::App::Platform
