#pragma once

#include "app/framework/PageViewModel.h"
#include "core/security/IBiometricAuthService.h"

namespace Tollgard::App::Shell {

// The application lock screen. It asks for the device owner's password and
// raises Unlocked once it was accepted; back requests leave it in place, so
// only the application's Unlocked handler removes it. A refused attempt shows
// on the page's status line.
class LockPageViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Shown by the application")
    Q_PROPERTY(bool busy READ IsBusy NOTIFY BusyChanged)

public:
    explicit LockPageViewModel(Core::Security::IBiometricAuthService& authentication);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/shell/LockPage.qml")); }
    bool OnBackRequested() override { return true; }

    bool IsBusy() const { return m_busy; }

    // The unlock button (or Enter in the password field). Returns at once
    // while an attempt runs.
    Q_INVOKABLE void unlock(const QString& password);
    QCoro::Task<> TryUnlockAsync(QString password);

Q_SIGNALS:
    void BusyChanged();
    void Unlocked();

private:
    void SetBusy(bool busy);

    Core::Security::IBiometricAuthService& m_authentication;
    bool m_busy = false;
};

} // namespace Tollgard::App::Shell
