#pragma once

#include "app/framework/PageViewModel.h"
#include "core/dyndns/INoIpCredentialStore.h"
#include "core/dyndns/INoIpStateStore.h"
#include "core/dyndns/INoIpUpdateCoordinator.h"

#include <QStringList>

#include <optional>

namespace Tollgard::App::Pages {

// The one No-IP account: user name, password, host name and whether the
// automatic update before SSH connections runs; Save stores it, Update now
// stores it and sends one update at once. The form stays disabled until the
// stored account is in (the secret store answers asynchronously), so nothing
// typed meanwhile is overwritten by the load. Where a Wi-Fi and a cellular
// interface are both up, the page offers which one carries the update.
class NoIpAccountViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings pages")
    Q_PROPERTY(bool loaded READ Loaded NOTIFY loadedChanged)
    Q_PROPERTY(QString username READ Username WRITE SetUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ Password WRITE SetPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString hostname READ Hostname WRITE SetHostname NOTIFY hostnameChanged)
    Q_PROPERTY(bool enabled READ Enabled WRITE SetEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool saving READ Saving NOTIFY savingChanged)
    Q_PROPERTY(bool updating READ Updating NOTIFY updatingChanged)
    Q_PROPERTY(bool interfaceChoiceShown READ InterfaceChoiceShown NOTIFY interfaceChoiceShownChanged)
    Q_PROPERTY(QStringList interfaceNames READ InterfaceNames CONSTANT)
    Q_PROPERTY(int interfaceIndex READ InterfaceIndex WRITE SetInterfaceIndex NOTIFY interfaceIndexChanged)

public:
    NoIpAccountViewModel(Core::DynDns::INoIpCredentialStore& credentials,
                         Core::DynDns::INoIpUpdateCoordinator& coordinator, Core::DynDns::INoIpStateStore& state);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/settings/NoIpAccountPage.qml")); }

    // The account the form describes, or the reason it is not one.
    struct Built {
        std::optional<Core::DynDns::NoIpCredentials> Account;
        // Why not, a sentence of the tables; none with an account.
        std::optional<Core::UserText> Error;
    };
    static Built BuildAccount(const QString& username, const QString& password, const QString& hostname, bool enabled);

    bool Loaded() const { return m_loaded; }
    QString Username() const { return m_username; }
    void SetUsername(const QString& value);
    QString Password() const { return m_password; }
    void SetPassword(const QString& value);
    QString Hostname() const { return m_hostname; }
    void SetHostname(const QString& value);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    bool Saving() const { return m_saving; }
    bool Updating() const { return m_updating; }
    bool InterfaceChoiceShown() const { return m_interfaceChoiceShown; }
    QStringList InterfaceNames() const;
    int InterfaceIndex() const { return m_interfaceIndex; }
    void SetInterfaceIndex(int index);

    QCoro::Task<> LoadAsync();
    QCoro::Task<> SaveAsync();
    QCoro::Task<> UpdateNowAsync();

    Q_INVOKABLE void save() { Run(SaveAsync()); }
    Q_INVOKABLE void updateNow() { Run(UpdateNowAsync()); }

Q_SIGNALS:
    void loadedChanged();
    void usernameChanged();
    void passwordChanged();
    void hostnameChanged();
    void enabledChanged();
    void savingChanged();
    void updatingChanged();
    void interfaceChoiceShownChanged();
    void interfaceIndexChanged();

protected:
    void OnAppearing() override;

private:
    // The update's outcome on the status line, worded from its reply and kind.
    void ShowUpdateResult(const Core::DynDns::NoIpUpdateResult& result);
    // Stores the form's account; false (with the reason shown) when it is
    // not one or the store refused it.
    QCoro::Task<bool> StoreAsync(Framework::Guard guard);
    void SetSaving(bool saving);
    void SetUpdating(bool updating);

    Core::DynDns::INoIpCredentialStore& m_credentials;
    Core::DynDns::INoIpUpdateCoordinator& m_coordinator;
    Core::DynDns::INoIpStateStore& m_state;
    bool m_loaded = false;
    QString m_username;
    QString m_password;
    QString m_hostname;
    bool m_enabled = false;
    bool m_saving = false;
    bool m_updating = false;
    bool m_interfaceChoiceShown = false;
    int m_interfaceIndex = 0;
};

} // namespace Tollgard::App::Pages
