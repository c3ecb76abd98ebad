#pragma once

#include "app/pages/files/FileTransferViewModel.h"
#include "core/smb/ISmbClientService.h"

namespace Tollgard::App::Pages::Files {

// Browses a share on an SMB server, uploads to it and downloads from it, with
// the user name and password typed here (a stored identity can fill them)
// and an optional domain.
class SmbToolViewModel : public FileTransferViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the tools")
    Q_PROPERTY(QString share READ Share WRITE setShare NOTIFY shareChanged)
    Q_PROPERTY(QString password READ Password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString domain READ Domain WRITE setDomain NOTIFY domainChanged)

public:
    static constexpr int DefaultPort = 445;

    SmbToolViewModel(FileTransferServices services, Core::Smb::ISmbClientService& smb);

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/files/SmbToolPage.qml")); }

    QString Share() const { return m_share; }
    void setShare(const QString& share)
    {
        if (SetField(m_share, share)) {
            Q_EMIT shareChanged();
        }
    }
    QString Password() const { return m_password; }
    void setPassword(const QString& password)
    {
        if (SetField(m_password, password)) {
            Q_EMIT passwordChanged();
        }
    }
    QString Domain() const { return m_domain; }
    void setDomain(const QString& domain)
    {
        if (SetField(m_domain, domain)) {
            Q_EMIT domainChanged();
        }
    }

Q_SIGNALS:
    void shareChanged();
    void passwordChanged();
    void domainChanged();

protected:
    TargetOrProblem MakeTarget() override;
    void OnIdentityChosen(const Core::Credentials::IdentityCredential& identity) override;

private:
    Core::Smb::ISmbClientService& m_smb;
    QString m_share;
    QString m_password;
    QString m_domain;
};

} // namespace Tollgard::App::Pages::Files
