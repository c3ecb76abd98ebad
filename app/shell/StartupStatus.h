#pragma once

#include "core/common/ISecureStorage.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

namespace Tollgard::App::Shell {

// What the window must tell the user as soon as it opens. Today: that no
// secure store is reachable, so nothing the user enters could be kept.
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

Q_SIGNALS:
    void Changed();

private:
    QString m_secureStorageProblem;
};

} // namespace Tollgard::App::Shell
