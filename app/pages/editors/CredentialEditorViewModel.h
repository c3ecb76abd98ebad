#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/editors/EndpointEditorServices.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace Tollgard::App::Pages::Editors {

// What the credential editors and the credential manager work with.
struct CredentialServices {
    Core::Credentials::ICredentialStore& Credentials;
    Core::Endpoints::IEndpointStore& Endpoints;
    Core::Proxmox::IProxmoxTicketAuthService& Tickets;
    // The Docker hosts inside Proxmox guests and inside ESXi virtual machines.
    Core::Docker::IGuestDockerConfigStore& GuestDocker;
    Core::HyperV::IHyperVGuestSshConfigStore& HyperVGuests;
    Core::Docker::IGuestDockerConfigStore& EsxiGuests;
    Core::Host::IHostSshConfigStore& HostSsh;
    Framework::Navigator& Navigator;
    Framework::DialogService& Dialogs;
};

// What still uses a credential: the display name of each endpoint whose
// credential id is this one (whatever its method), then each guest and host
// SSH configuration that uses it under the given method. A host SSH
// configuration whose endpoint is gone is named by the endpoint id.
QCoro::Task<QStringList> FindCredentialReferencesAsync(CredentialServices services, QUuid credentialId,
                                                       Core::Endpoints::AuthMethod method, bool endpointsOnly);

// The fixed texts of a secret entry's reveal button, masked state first.
struct RevealTexts {
    static QString Masked();
    static QString Shown();
};

// One editor for each kind of stored credential (identity, SSH key, API key),
// in add mode or edit mode, plus the short identity form the tool pages open
// (add only, no delete). A credential that anything still uses is never
// deleted.
class CredentialEditorViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the credential manager and the pickers")
    Q_PROPERTY(int kind READ KindValue CONSTANT)
    Q_PROPERTY(bool editing READ IsEditing CONSTANT)
    Q_PROPERTY(bool quick READ IsQuick CONSTANT)
    Q_PROPERTY(QString name READ Name WRITE SetName NOTIFY nameChanged)
    Q_PROPERTY(QString username READ Username WRITE SetUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString secret READ Secret WRITE SetSecret NOTIFY secretChanged)
    Q_PROPERTY(bool secretShown READ IsSecretShown NOTIFY secretShownChanged)
    Q_PROPERTY(QString revealText READ RevealText NOTIFY revealTextChanged)
    Q_PROPERTY(QString publicKeyLine READ PublicKeyLine CONSTANT)
    Q_PROPERTY(QString publicKeyFingerprint READ PublicKeyFingerprint CONSTANT)
    Q_PROPERTY(bool busy READ IsBusy NOTIFY busyChanged)

public:
    using OnSaved = std::function<void(SavedCredential)>;

    // Add mode without a credential; the credential's kind decides the form.
    CredentialEditorViewModel(CredentialServices services, CredentialKind kind,
                              std::optional<SavedCredential> existing = std::nullopt, OnSaved onSaved = {});
    // The short identity form of the tool pages.
    static std::unique_ptr<CredentialEditorViewModel> QuickIdentity(CredentialServices services, OnSaved onSaved);

    QUrl PageUrl() const override
    {
        return QUrl(QStringLiteral("qrc:/Tollgard/pages/editors/CredentialEditorPage.qml"));
    }

    CredentialKind Kind() const { return m_kind; }
    int KindValue() const { return static_cast<int>(m_kind); }
    bool IsEditing() const { return m_existing.has_value(); }
    bool IsQuick() const { return m_quick; }
    bool IsSecretShown() const { return m_secretShown; }
    QString RevealText() const { return m_secretShown ? RevealTexts::Shown() : RevealTexts::Masked(); }
    QString PublicKeyLine() const { return m_publicKeyLine; }
    QString PublicKeyFingerprint() const { return m_publicKeyFingerprint; }
    bool IsBusy() const { return m_busy; }
    // The user changed something since the page opened.
    bool HasChanges() const { return m_edited; }

    QString Name() const { return m_name; }
    QString Username() const { return m_username; }
    QString Secret() const { return m_secret; }
    // The fields as typed; a save error about them goes when one changes.
    void SetName(const QString& text);
    void SetUsername(const QString& text);
    void SetSecret(const QString& text);

    // Back with changes asks before discarding them.
    bool OnBackRequested() override;

    Q_INVOKABLE void toggleReveal();
    Q_INVOKABLE void copyPublicKey();
    Q_INVOKABLE void save() { Run(SaveAsync()); }
    Q_INVOKABLE void remove() { Run(DeleteAsync()); }

    QCoro::Task<> SaveAsync();
    QCoro::Task<> DeleteAsync();
    QCoro::Task<> ConfirmDiscardAsync();

Q_SIGNALS:
    void nameChanged();
    void usernameChanged();
    void secretChanged();
    void secretShownChanged();
    void revealTextChanged();
    void busyChanged();
    void saved();

private:
    void ShowError(Core::UserText statement);
    void Edited();
    void SetBusy(bool busy);

    CredentialServices m_services;
    CredentialKind m_kind;
    std::optional<SavedCredential> m_existing;
    OnSaved m_onSaved;
    bool m_quick = false;
    // The key a new SSH-key page made: shown, copied and saved as one.
    std::optional<Core::Credentials::SshKeyCredential> m_workingKey;

    QString m_name;
    QString m_username;
    QString m_secret;
    bool m_secretShown = false;
    QString m_publicKeyLine;
    QString m_publicKeyFingerprint;
    bool m_busy = false;
    bool m_edited = false;
};

} // namespace Tollgard::App::Pages::Editors
