#pragma once

#include "app/pages/files/FileTransferViewModel.h"
#include "core/ftp/IFtpClientService.h"

namespace Tollgard::App::Pages::Files {

// Browses, uploads to and downloads from an FTP server, plain or with
// explicit TLS (the certificate confirmed once per server while the page is
// open), with typed credentials, a stored identity's or the anonymous login.
class FtpToolViewModel : public FileTransferViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the tools")
    // 0 plain FTP, 1 explicit TLS.
    Q_PROPERTY(int security READ Security WRITE setSecurity NOTIFY securityChanged)
    Q_PROPERTY(bool anonymous READ IsAnonymous WRITE setAnonymous NOTIFY anonymousChanged)
    Q_PROPERTY(QString password READ Password WRITE setPassword NOTIFY passwordChanged)

public:
    static constexpr int DefaultPort = 21;
    static QString AnonymousUser() { return QStringLiteral("anonymous"); }
    static QString AnonymousPassword() { return QStringLiteral("anonymous@"); }

    FtpToolViewModel(FileTransferServices services, Core::Ftp::IFtpClientService& ftp);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/files/FtpToolPage.qml")); }

    int Security() const { return m_security; }
    void setSecurity(int security);
    Core::Ftp::FtpSecurityMode SelectedSecurityMode() const;
    bool IsAnonymous() const { return m_anonymous; }
    void setAnonymous(bool anonymous);
    QString Password() const { return m_password; }
    void setPassword(const QString& password)
    {
        if (SetField(m_password, password)) {
            Q_EMIT passwordChanged();
        }
    }

Q_SIGNALS:
    void securityChanged();
    void anonymousChanged();
    void passwordChanged();

protected:
    TargetOrProblem MakeTarget() override;
    QCoro::Task<std::optional<Framework::Failure>> SettleTrustAsync(RemoteTarget& target,
                                                                    Framework::Guard guard) override;
    void OnIdentityChosen(const Core::Credentials::IdentityCredential& identity) override;

private:
    Core::Ftp::IFtpClientService& m_ftp;
    int m_security = 0;
    bool m_anonymous = false;
    QString m_password;
};

} // namespace Tollgard::App::Pages::Files
