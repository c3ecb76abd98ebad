#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/editors/CredentialEditorViewModel.h"

#include <QVariantList>

namespace Tollgard::App::Pages::Editors {

// The credential manager: every stored identity, SSH key and API key with a
// preview that shows no secret, read again whenever the page is shown, and
// the editors to add or change them.
class CredentialManagerViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened from the settings tab")
    // Rows of {name, preview}, in stored order.
    Q_PROPERTY(QVariantList identities READ Identities NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList sshKeys READ SshKeys NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList apiKeys READ ApiKeys NOTIFY rowsChanged)

public:
    explicit CredentialManagerViewModel(CredentialServices services);

    QUrl PageUrl() const override
    {
        return QUrl(QStringLiteral("qrc:/Tollgard/pages/editors/CredentialManagerPage.qml"));
    }

    // The preview of an API token: a fixed mask, then the last four
    // characters of a token longer than four; its length stays hidden.
    static QString MaskToken(const QString& token);
    // The fixed text after an identity's user name in its preview.
    static QString IdentitySuffix() { return QStringLiteral(" · ••••••"); }

    QVariantList Identities() const;
    QVariantList SshKeys() const;
    QVariantList ApiKeys() const;

    Q_INVOKABLE void openIdentity(int row);
    Q_INVOKABLE void openSshKey(int row);
    Q_INVOKABLE void openApiKey(int row);
    Q_INVOKABLE void addIdentity() { openIdentity(-1); }
    Q_INVOKABLE void addSshKey() { openSshKey(-1); }
    Q_INVOKABLE void addApiKey() { openApiKey(-1); }

    QCoro::Task<> ReloadAsync();

Q_SIGNALS:
    void rowsChanged();

protected:
    void OnAppearing() override { Run(ReloadAsync()); }

private:
    void Open(CredentialKind kind, std::optional<SavedCredential> credential);

    CredentialServices m_services;
    QList<Core::Credentials::IdentityCredential> m_identities;
    QList<Core::Credentials::SshKeyCredential> m_sshKeys;
    QList<Core::Credentials::ApiKeyCredential> m_apiKeys;
    Framework::Generation m_loads{PageLifetime()};
};

} // namespace Tollgard::App::Pages::Editors
