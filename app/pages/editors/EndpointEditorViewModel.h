#pragma once

#include "app/framework/PageViewModel.h"
#include "app/pages/editors/EditorKinds.h"
#include "app/pages/editors/EndpointEditorServices.h"
#include "app/pages/editors/EndpointEditorTrust.h"
#include "app/pages/editors/ProxmoxEditorSection.h"
#include "app/pages/editors/RdpEditorSection.h"
#include "app/pages/editors/SshHostEditorSection.h"
#include "app/pages/parts/credentials/CredentialChoice.h"
#include "app/pages/parts/credentials/TestStatusLine.h"

#include <QStringList>

#include <array>
#include <optional>

namespace Tollgard::App::Pages::Editors {

using Theme::Tone;

// The endpoint editor: kind, name, address and authentication by stored
// credential, shared by every kind; the kind's own fields, checks and
// connection tests (through which the user confirms certificates and host
// keys before the save pins them under the endpoint's id) live in its
// section, an object QML reaches through the form: Proxmox (with the node's
// host SSH access), SSH hosts, RDP.
class EndpointEditorViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the dashboard, the search page and the detail page")
    Q_PROPERTY(bool editing READ IsEditing CONSTANT)
    Q_PROPERTY(QString name READ Name WRITE SetName NOTIFY nameChanged)
    Q_PROPERTY(QString url READ Url WRITE SetUrl NOTIFY urlChanged)
    Q_PROPERTY(bool endpointEnabled READ IsEndpointEnabled WRITE SetEnabled NOTIFY endpointEnabledChanged)
    Q_PROPERTY(QStringList typeItems READ TypeItems CONSTANT)
    Q_PROPERTY(int typeIndex READ TypeIndex WRITE selectType NOTIFY typeIndexChanged)
    Q_PROPERTY(QString urlPlaceholder READ UrlPlaceholder NOTIFY urlPlaceholderChanged)
    Q_PROPERTY(QStringList authMethodItems READ AuthMethodItems NOTIFY authMethodItemsChanged)
    Q_PROPERTY(int authMethodIndex READ AuthMethodIndex WRITE selectAuthMethod NOTIFY authMethodIndexChanged)
    Q_PROPERTY(QString sshUsername READ SshUsername WRITE SetSshUsername NOTIFY sshUsernameChanged)
    Q_PROPERTY(QString sshUsernamePlaceholder READ SshUsernamePlaceholder NOTIFY sshUsernamePlaceholderChanged)
    // The login's credential pickers: identity, SSH key or API key.
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* identityChoice READ IdentityChoice CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* sshKeyChoice READ SshKeyChoice CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* apiKeyChoice READ ApiKeyChoice CONSTANT)
    // The parts of the form the chosen kind and method show.
    Q_PROPERTY(bool certSectionShown READ CertSectionShown NOTIFY certSectionShownChanged)
    Q_PROPERTY(bool hostSshSectionShown READ HostSshSectionShown NOTIFY hostSshSectionShownChanged)
    Q_PROPERTY(bool apiKeySectionShown READ ApiKeySectionShown NOTIFY apiKeySectionShownChanged)
    Q_PROPERTY(bool identitySectionShown READ IdentitySectionShown NOTIFY identitySectionShownChanged)
    Q_PROPERTY(bool sshKeySectionShown READ SshKeySectionShown NOTIFY sshKeySectionShownChanged)
    Q_PROPERTY(
        bool identitySshTestSectionShown READ IdentitySshTestSectionShown NOTIFY identitySshTestSectionShownChanged)
    Q_PROPERTY(
        bool identityRdpTestSectionShown READ IdentityRdpTestSectionShown NOTIFY identityRdpTestSectionShownChanged)
    // The sections of the kinds: their own fields and test lines.
    Q_PROPERTY(Tollgard::App::Pages::Editors::ProxmoxEditorSection* proxmox READ Proxmox CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::Editors::SshHostEditorSection* ssh READ Ssh CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::Editors::RdpEditorSection* rdp READ Rdp CONSTANT)
    Q_PROPERTY(bool busy READ IsBusy NOTIFY busyChanged)

public:
    using EndpointType = Core::Endpoints::EndpointType;
    using AuthMethod = Core::Endpoints::AuthMethod;

    // The five test status lines, each held by its section.
    enum class Test { Cert, SshKey, IdentitySsh, HostSsh, Rdp };

    EndpointEditorViewModel(EndpointEditorServices services,
                            std::optional<Core::Endpoints::EndpointConfig> existing = std::nullopt);
    ~EndpointEditorViewModel() override;

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/editors/EndpointEditorPage.qml")); }

    ProxmoxEditorSection* Proxmox() { return &m_proxmox; }
    SshHostEditorSection* Ssh() { return &m_ssh; }
    RdpEditorSection* Rdp() { return &m_rdp; }

    // The id every test and the save use: the edited endpoint's, or one made
    // when the page opened.
    QUuid EndpointId() const { return m_endpointId; }
    bool IsEditing() const { return m_existing.has_value(); }
    bool IsDemoEndpoint() const { return m_existing && m_existing->IsDemo; }
    EndpointType SelectedType() const;
    AuthMethod SelectedAuthMethod() const;
    Core::Endpoints::EndpointAuth BuildAuth() const;

    // Form state for tests and QML.
    QStringList TypeItems() const { return m_type.Items; }
    int TypeIndex() const { return m_type.Index; }
    QString UrlPlaceholder() const { return m_urlPlaceholder; }
    // An account of the selected kind's own system.
    QString SshUsernamePlaceholder() const;
    QStringList AuthMethodItems() const { return m_method.Items; }
    int AuthMethodIndex() const { return m_method.Index; }
    CredentialChoice* IdentityChoice() { return &m_identityChoice; }
    CredentialChoice* SshKeyChoice() { return &m_sshKeyChoice; }
    CredentialChoice* ApiKeyChoice() { return &m_apiKeyChoice; }
    QStringList IdentityItems() const { return m_identityChoice.Items(); }
    int IdentityIndex() const { return m_identityChoice.Index(); }
    QStringList SshKeyItems() const { return m_sshKeyChoice.Items(); }
    int SshKeyIndex() const { return m_sshKeyChoice.Index(); }
    QStringList ApiKeyItems() const { return m_apiKeyChoice.Items(); }
    int ApiKeyIndex() const { return m_apiKeyChoice.Index(); }
    // The form's parts by the names above (without "Shown").
    using Section = FormPart;
    bool IsShown(Section section) const { return m_shown[static_cast<size_t>(section)]; }
    bool CertSectionShown() const { return IsShown(Section::Cert); }
    bool HostSshSectionShown() const { return IsShown(Section::HostSsh); }
    bool ApiKeySectionShown() const { return IsShown(Section::ApiKey); }
    bool IdentitySectionShown() const { return IsShown(Section::Identity); }
    bool SshKeySectionShown() const { return IsShown(Section::SshKey); }
    bool IdentitySshTestSectionShown() const { return IsShown(Section::IdentitySshTest); }
    bool IdentityRdpTestSectionShown() const { return IsShown(Section::IdentityRdpTest); }
    bool IsBusy() const { return m_saving || m_deleting; }
    // The user changed something since the page opened.
    bool HasChanges() const { return m_edited; }

    // The line of each test, in the section that runs it.
    TestStatusLine& Line(Test test);
    const TestStatusLine& Line(Test test) const { return const_cast<EndpointEditorViewModel*>(this)->Line(test); }
    TestStatusLine* IdentitySshTest() { return &Line(Test::IdentitySsh); }
    QString TestStatus(Test test) const { return Line(test).Text(); }
    Tone StatusToneOf(Test test) const { return Line(test).StatusTone(); }
    bool IsTesting(Test test) const { return Line(test).IsTesting(); }

    std::optional<QUuid> SelectedIdentityId() const { return m_identityChoice.ChosenId(); }
    std::optional<QUuid> SelectedSshKeyId() const { return m_sshKeyChoice.ChosenId(); }
    std::optional<QUuid> SelectedApiKeyId() const { return m_apiKeyChoice.ChosenId(); }
    // The stored credentials the pickers offer.
    const QList<Core::Credentials::IdentityCredential>& Identities() const { return m_identities; }
    const QList<Core::Credentials::SshKeyCredential>& SshKeys() const { return m_sshKeys; }

    QString Name() const { return m_name; }
    QString Url() const { return m_url; }
    bool IsEndpointEnabled() const { return m_enabled; }
    QString SshUsername() const { return m_sshUsername; }
    // The fields as the user types them; a save error that names the field
    // goes when it changes.
    void SetName(const QString& text);
    void SetUrl(const QString& text);
    void SetEnabled(bool enabled);
    void SetSshUsername(const QString& text);

    // Back with changes asks before discarding them.
    bool OnBackRequested() override;

    // Actions. Each returns the task the QML click starts; tests await it.
    Q_INVOKABLE void selectType(int index);
    Q_INVOKABLE void selectAuthMethod(int index);
    void pickIdentity(int index) { m_identityChoice.pick(index); }
    void pickSshKey(int index) { m_sshKeyChoice.pick(index); }
    void pickApiKey(int index) { m_apiKeyChoice.pick(index); }
    Q_INVOKABLE void testCertificate() { Run(TestCertificateAsync()); }
    Q_INVOKABLE void testSshKey() { Run(TestSshKeyAsync()); }
    Q_INVOKABLE void testIdentitySsh() { Run(TestIdentitySshAsync()); }
    Q_INVOKABLE void testHostSsh() { Run(TestHostSshAsync()); }
    Q_INVOKABLE void testRdp() { Run(TestRdpAsync()); }
    Q_INVOKABLE void save() { Run(SaveAsync()); }
    Q_INVOKABLE void remove() { Run(DeleteAsync()); }

    QCoro::Task<> LoadCredentialsAsync();
    QCoro::Task<> TestCertificateAsync() { return m_proxmox.TestCertificateAsync(); }
    QCoro::Task<> TestSshKeyAsync() { return m_ssh.TestSshKeyAsync(); }
    QCoro::Task<> TestIdentitySshAsync() { return m_ssh.TestIdentityAsync(); }
    QCoro::Task<> TestHostSshAsync() { return m_proxmox.TestHostSshAsync(); }
    QCoro::Task<> TestRdpAsync() { return m_rdp.TestAsync(); }
    QCoro::Task<> SaveAsync();
    QCoro::Task<> DeleteAsync();
    // Asks whether to discard the changes, and closes the page if so.
    QCoro::Task<> ConfirmDiscardAsync();
    // The credentials and pins the page reads when it opens are still on their way.
    bool IsLoading() const { return m_loading; }

Q_SIGNALS:
    // One per property above, each emitted only when its value changed.
    void nameChanged();
    void urlChanged();
    void endpointEnabledChanged();
    void typeIndexChanged();
    void urlPlaceholderChanged();
    void sshUsernamePlaceholderChanged();
    void authMethodItemsChanged();
    void authMethodIndexChanged();
    void sshUsernameChanged();
    void certSectionShownChanged();
    void hostSshSectionShownChanged();
    void apiKeySectionShownChanged();
    void identitySectionShownChanged();
    void sshKeySectionShownChanged();
    void identitySshTestSectionShownChanged();
    void identityRdpTestSectionShownChanged();
    void busyChanged();
    // After every save (add or update) and every confirmed delete.
    void EndpointAdded();

private:
    using Signal = void (EndpointEditorViewModel::*)();

    void LoadExisting(const Core::Endpoints::EndpointConfig& existing);
    // The values the sections read of the form, and the callbacks they call.
    EditorDraft Draft() const;
    EditorSectionContext SectionContext();
    // Wires a picker: a pick is the user's change of `fields`, its add entry
    // opens the add form for `slot`.
    void Wire(CredentialChoice& choice, CredentialKind kind, int slot, unsigned fields);
    void OpenEditor(CredentialKind kind, int pickerSlot);
    void OnCredentialSaved(int pickerSlot, const SavedCredential& credential);
    // A test that passed answers "test first": that save error goes.
    void OnTestPassed();
    void ShowError(const Framework::Failure& failure, unsigned fields);
    // A user's change to the named fields (EditorField): marks the form
    // edited and clears an error about them.
    void Edited(unsigned fields);
    void Assign(QString& member, const QString& text, unsigned fields, Signal changed);
    // The method list of a kind, and the position in it; each notifies when
    // it moved.
    void SetMethods(const QList<AuthMethod>& offered);
    void SetMethodIndex(int index);
    // Takes whether the kind and method show each part into its flag, and
    // notifies those that moved.
    void UpdateShown();
    void SetBusy(bool& flag, bool value);
    // The section of a kind.
    EndpointEditorSection& SectionOf(EndpointType type);
    // The first reason the form cannot be saved yet, in the order the user
    // meets them; nothing when it can be saved.
    std::optional<SaveBlocker> FindSaveBlocker(EndpointType type, const Core::Endpoints::EndpointAuth& auth);

    QCoro::Task<> LoadAllAsync();
    EndpointSaveStores Stores() const;

    EndpointEditorServices m_services;
    EndpointEditorTrust m_trust{m_services};
    SshHostEditorSection m_ssh{SectionContext()};
    ProxmoxEditorSection m_proxmox{SectionContext()};
    RdpEditorSection m_rdp{SectionContext()};
    std::optional<Core::Endpoints::EndpointConfig> m_existing;
    QUuid m_endpointId;

    QString m_name;
    QString m_url;
    bool m_enabled = false;
    Choice m_type;
    QString m_urlPlaceholder;
    Choice m_method;
    QList<AuthMethod> m_methodValues;
    QString m_sshUsername;
    CredentialChoice m_identityChoice{{false, true, true}, this};
    CredentialChoice m_sshKeyChoice{{false, true, true}, this};
    CredentialChoice m_apiKeyChoice{{false, true, true}, this};
    // What the save error on the status line is about (NoField: none shown).
    unsigned m_errorFields = NoField;
    bool m_edited = false;
    // Each part's flag, in Section order.
    std::array<bool, FormPartCount> m_shown{};

    QList<Core::Credentials::IdentityCredential> m_identities;
    QList<Core::Credentials::SshKeyCredential> m_sshKeys;
    QList<Core::Credentials::ApiKeyCredential> m_apiKeys;

    bool m_saving = false;
    bool m_deleting = false;
    bool m_loading = true;
};

} // namespace Tollgard::App::Pages::Editors
