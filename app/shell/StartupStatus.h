#pragma once

#include "app/platform/StoreChanges.h"
#include "core/common/ISecureStorage.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

namespace Tollgard::App::Shell {

// What the window must tell the user as soon as it opens, and whenever it
// learns it later: that the secure store cannot be used (none reachable, or a
// read or write refused), so nothing the user enters could be kept.
class StartupStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made at start-up")
    Q_PROPERTY(QString secureStorageProblem READ SecureStorageProblem NOTIFY Changed)

public:
    using QObject::QObject;

    QString SecureStorageProblem() const { return m_secureStorageProblem; }

    // Asks the store in the background; the property changes when it answers.
    void CheckSecureStorage(std::shared_ptr<Core::ISecureStorage> storage);
    // Shows the banner, with the store's reason, whenever a read or write of
    // the secure store fails: a keyring that answered the check may still
    // refuse (its creation cancelled, its unlock refused).
    void Watch(Platform::StoreChanges& changes);
    // Shows the banner for the store's reason (the latest one wins).
    void ReportSecureStorageFailure(const QString& reason);

Q_SIGNALS:
    void Changed();

private:
    QString m_secureStorageProblem;
};

} // namespace Tollgard::App::Shell
