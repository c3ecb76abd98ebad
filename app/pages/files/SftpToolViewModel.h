#pragma once

#include "app/pages/files/FileTransferViewModel.h"
#include "core/sftp/ISftpService.h"
#include "core/ssh/HostKeyVerificationService.h"

namespace Tollgard::App::Pages::Files {

// Browses, uploads to and downloads from an SFTP server with a stored SSH key
// (and a user name typed here) or a stored identity, after the user has
// confirmed the server's host key once for this page.
class SftpToolViewModel : public FileTransferViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the tools")
    // 0 a stored SSH key, 1 a stored identity.
    Q_PROPERTY(int authMethod READ AuthMethodIndex WRITE setAuthMethod NOTIFY authMethodChanged)
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* sshKeyChoice READ SshKeyChoice CONSTANT)
    Q_PROPERTY(bool noCredentialsVisible READ NoCredentialsVisible NOTIFY credentialsLoaded)

public:
    static constexpr int DefaultPort = 22;

    SftpToolViewModel(FileTransferServices services, Core::Sftp::ISftpService& sftp,
                      Core::Ssh::IHostKeyVerificationService& hostKeys);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/files/SftpToolPage.qml")); }

    int AuthMethodIndex() const { return m_authMethod; }
    void setAuthMethod(int method);
    Core::Endpoints::AuthMethod SelectedAuthMethod() const;
    CredentialChoice* SshKeyChoice() { return &m_sshKeyChoice; }
    QStringList SshKeyNames() const { return m_sshKeyChoice.Items(); }
    int SshKeyIndex() const { return m_sshKeyChoice.Index(); }
    void setSshKeyIndex(int index) { m_sshKeyChoice.pick(index); }
    bool NoCredentialsVisible() const;

Q_SIGNALS:
    void authMethodChanged();

protected:
    TargetOrProblem MakeTarget() override;
    // The login's home folder.
    QString StartPath() const override { return {}; }
    QCoro::Task<std::optional<Framework::Failure>> SettleTrustAsync(RemoteTarget& target,
                                                                    Framework::Guard guard) override;
    void OnCredentialsLoaded() override;

private:
    Core::Sftp::ISftpService& m_sftp;
    Core::Ssh::IHostKeyVerificationService& m_hostKeys;
    int m_authMethod = 0;
    CredentialChoice m_sshKeyChoice{{}};
};

} // namespace Tollgard::App::Pages::Files
