#pragma once

#include "app/framework/PageViewModel.h"
#include "core/security/IBiometricAuthService.h"

namespace Tollgard::App::Shell {

// The application lock screen. It asks for the device owner's password and
// raises Unlocked once it was accepted; back requests leave it in place, so
// only the application's Unlocked handler removes it.
class LockPageViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Shown by the application")
    Q_PROPERTY(bool busy READ IsBusy NOTIFY BusyChanged)
    Q_PROPERTY(QString errorText READ ErrorText NOTIFY ErrorChanged)
    Q_PROPERTY(bool errorVisible READ IsErrorVisible NOTIFY ErrorChanged)

public:
    explicit LockPageViewModel(Core::Security::IBiometricAuthService& authentication);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/shell/LockPage.qml")); }
    bool OnBackRequested() override { return true; }

    bool IsBusy() const { return m_busy; }
    QString ErrorText() const { return m_errorText; }
    bool IsErrorVisible() const { return m_errorVisible; }

    // The unlock button (or Enter in the password field). Returns at once
    // while an attempt runs.
    Q_INVOKABLE void unlock(const QString& password);
    QCoro::Task<> TryUnlockAsync(QString password);

Q_SIGNALS:
    void BusyChanged();
    void ErrorChanged();
    void Unlocked();

private:
    void SetBusy(bool busy);
    void ShowError(bool visible);

    Core::Security::IBiometricAuthService& m_authentication;
    bool m_busy = false;
    QString m_errorText;
    bool m_errorVisible = false;
};

} // namespace Tollgard::App::Shell
