#pragma once

#include "app/framework/Lifetime.h"
#include "app/framework/PageViewModel.h"
#include "app/pages/parts/PageRoutes.h"
#include "app/pages/parts/credentials/CredentialChoice.h"
#include "app/platform/StoreChanges.h"
#include "core/credentials/ICredentialStore.h"
#include "core/ssh/HostKeyVerificationService.h"

namespace Tollgard::App::Framework {
class DialogService;
}

namespace Tollgard::App::Pages {

// An SSH terminal to a host that is no stored endpoint: the host key is read
// first and the user confirms its fingerprint; the terminal then accepts that
// key only, for its own life. The endpoint is never saved and no pin is
// stored.
class QuickSshViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the tools tab")
    Q_PROPERTY(QString host READ Host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QString port READ Port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString username READ Username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(int authMethod READ AuthMethodIndex WRITE setAuthMethod NOTIFY authMethodChanged)
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* identityChoice READ IdentityChoice CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* sshKeyChoice READ SshKeyChoice CONSTANT)
    Q_PROPERTY(bool noCredentialsVisible READ NoCredentialsVisible NOTIFY credentialsChanged)
    Q_PROPERTY(bool connecting READ Connecting NOTIFY connectingChanged)

public:
    // The choices of the method picker, in its order.
    enum Method : int { SshKeyMethod = 0, IdentityMethod = 1 };
    Q_ENUM(Method)
    static constexpr int DefaultPort = 22;

    QuickSshViewModel(Core::Ssh::IHostKeyVerificationService& hostKeys,
                      Core::Credentials::ICredentialStore& credentials, Platform::StoreChanges& changes,
                      Framework::DialogService& dialogs, PageRoutes& routes);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/tools/QuickSshPage.qml")); }

    QString Host() const { return m_host; }
    void setHost(const QString& host) { SetField(m_host, host, &QuickSshViewModel::hostChanged); }
    QString Port() const { return m_port; }
    void setPort(const QString& port) { SetField(m_port, port, &QuickSshViewModel::portChanged); }
    QString Username() const { return m_username; }
    void setUsername(const QString& username) { SetField(m_username, username, &QuickSshViewModel::usernameChanged); }
    int AuthMethodIndex() const { return m_method; }
    void setAuthMethod(int method);
    CredentialChoice* IdentityChoice() { return &m_identities; }
    CredentialChoice* SshKeyChoice() { return &m_sshKeys; }
    QStringList IdentityNames() const { return m_identities.Items(); }
    int IdentityIndex() const { return m_identities.Index(); }
    void setIdentityIndex(int index) { m_identities.pick(index); }
    QStringList SshKeyNames() const { return m_sshKeys.Items(); }
    int SshKeyIndex() const { return m_sshKeys.Index(); }
    void setSshKeyIndex(int index) { m_sshKeys.pick(index); }
    bool NoCredentialsVisible() const { return m_identities.NoneStored() && m_sshKeys.NoneStored(); }
    bool Connecting() const { return m_connecting; }

    QCoro::Task<> LoadCredentialsAsync();
    void addIdentity() { m_identities.add(); }
    Q_INVOKABLE void connectTerminal() { Run(ConnectAsync()); }
    QCoro::Task<> ConnectAsync();

Q_SIGNALS:
    void hostChanged();
    void portChanged();
    void usernameChanged();
    void authMethodChanged();
    void credentialsChanged();
    void connectingChanged();

protected:
    void OnAppearing() override { Run(LoadCredentialsAsync()); }

private:
    // Changes a text of the form and emits its own signal.
    void SetField(QString& field, const QString& value, void (QuickSshViewModel::*changed)());
    void SetConnecting(bool connecting);
    // The status line asks for a credential; it goes once the choice changes.
    void ShowCredentialRequired();
    void DropCredentialRequired();

    Core::Ssh::IHostKeyVerificationService& m_hostKeys;
    Core::Credentials::ICredentialStore& m_credentials;
    Framework::DialogService& m_dialogs;
    PageRoutes& m_routes;
    QString m_host;
    QString m_port;
    QString m_username;
    int m_method = SshKeyMethod;
    QList<Core::Credentials::IdentityCredential> m_identityList;
    QList<Core::Credentials::SshKeyCredential> m_sshKeyList;
    // Nothing chosen for the user: a credential goes only where they chose to send it.
    CredentialChoice m_identities{{}};
    CredentialChoice m_sshKeys{{}};
    bool m_connecting = false;
    bool m_credentialRequired = false;
    Framework::Generation m_loads{PageLifetime()};
};

} // namespace Tollgard::App::Pages
