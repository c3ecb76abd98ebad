#pragma once

#include "app/framework/PageViewModel.h"
#include "app/framework/PropertyChanges.h"
#include "app/pages/editors/EndpointEditorServices.h"
#include "app/pages/editors/EndpointEditorTrust.h"
#include "app/pages/editors/ProxmoxEditorSection.h"
#include "app/pages/editors/RdpEditorSection.h"
#include "app/pages/editors/SshHostEditorSection.h"
#include "app/pages/parts/credentials/CredentialChoice.h"
#include "app/pages/parts/credentials/TestStatusLine.h"

#include <QStringList>

#include <array>
#include <memory>
#include <optional>

namespace Tollgard::App::Pages::Editors {

using Theme::Tone;

// The endpoint editor: kind, name, address and authentication by stored
// credential, shared by every kind; the kind's own fields, checks and
// connection tests (through which the user confirms certificates and host
// keys before the save pins them under the endpoint's id) live in its
// section: Proxmox (with the node's host SSH access), SSH hosts, RDP.
class EndpointEditorViewModel : public Framework::PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the dashboard, the search page and the detail page")
    Q_PROPERTY(bool editing READ IsEditing CONSTANT)
    Q_PROPERTY(QString name READ Name WRITE SetName NOTIFY nameChanged)
    Q_PROPERTY(QString url READ Url WRITE SetUrl NOTIFY urlChanged)
    Q_PROPERTY(bool endpointEnabled READ IsEndpointEnabled WRITE SetEnabled NOTIFY endpointEnabledChanged)
    Q_PROPERTY(QStringList typeItems READ TypeItems NOTIFY typeItemsChanged)
    Q_PROPERTY(int typeIndex READ TypeIndex WRITE selectType NOTIFY typeIndexChanged)
    Q_PROPERTY(QString urlPlaceholder READ UrlPlaceholder NOTIFY urlPlaceholderChanged)
    Q_PROPERTY(QStringList authMethodItems READ AuthMethodItems NOTIFY authMethodItemsChanged)
    Q_PROPERTY(int authMethodIndex READ AuthMethodIndex WRITE selectAuthMethod NOTIFY authMethodIndexChanged)
    Q_PROPERTY(QString sshUsername READ SshUsername WRITE SetSshUsername NOTIFY sshUsernameChanged)
    Q_PROPERTY(QString sshUsernamePlaceholder READ SshUsernamePlaceholder NOTIFY sshUsernamePlaceholderChanged)
    // The credential pickers: the login's identity, SSH key or API key, and
    // the node's host SSH identity or key (which offer "no credential").
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* identityChoice READ IdentityChoice CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* sshKeyChoice READ SshKeyChoice CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* apiKeyChoice READ ApiKeyChoice CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* hostSshIdentityChoice READ HostSshIdentityChoice CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* hostSshKeyChoice READ HostSshKeyChoice CONSTANT)
    Q_PROPERTY(QString publicKeyLine READ PublicKeyLine NOTIFY publicKeyLineChanged)
    Q_PROPERTY(QString publicKeyFingerprint READ PublicKeyFingerprint NOTIFY publicKeyFingerprintChanged)
    Q_PROPERTY(QString hostSshPort READ HostSshPort WRITE SetHostSshPort NOTIFY hostSshPortChanged)
    Q_PROPERTY(QString hostSshUsername READ HostSshUsername WRITE SetHostSshUsername NOTIFY hostSshUsernameChanged)
    Q_PROPERTY(QStringList hostSshMethodItems READ HostSshMethodItems NOTIFY hostSshMethodItemsChanged)
    Q_PROPERTY(
        int hostSshMethodIndex READ HostSshMethodIndex WRITE selectHostSshMethod NOTIFY hostSshMethodIndexChanged)
    // The parts of the form the chosen kind and methods show.
    Q_PROPERTY(bool certSectionShown READ CertSectionShown NOTIFY certSectionShownChanged)
    Q_PROPERTY(bool hostSshSectionShown READ HostSshSectionShown NOTIFY hostSshSectionShownChanged)
    Q_PROPERTY(bool apiKeySectionShown READ ApiKeySectionShown NOTIFY apiKeySectionShownChanged)
    Q_PROPERTY(bool identitySectionShown READ IdentitySectionShown NOTIFY identitySectionShownChanged)
    Q_PROPERTY(bool sshKeySectionShown READ SshKeySectionShown NOTIFY sshKeySectionShownChanged)
    Q_PROPERTY(
        bool identitySshTestSectionShown READ IdentitySshTestSectionShown NOTIFY identitySshTestSectionShownChanged)
    Q_PROPERTY(
        bool identityRdpTestSectionShown READ IdentityRdpTestSectionShown NOTIFY identityRdpTestSectionShownChanged)
    Q_PROPERTY(
        bool hostSshIdentitySectionShown READ HostSshIdentitySectionShown NOTIFY hostSshIdentitySectionShownChanged)
    Q_PROPERTY(bool hostSshKeySectionShown READ HostSshKeySectionShown NOTIFY hostSshKeySectionShownChanged)
    // Each test's line (its text and Theme::Tone) and whether it runs.
    Q_PROPERTY(Tollgard::App::Pages::TestStatusLine* certTest READ CertTest CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::TestStatusLine* sshKeyTest READ SshKeyTest CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::TestStatusLine* identitySshTest READ IdentitySshTest CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::TestStatusLine* hostSshTest READ HostSshTest CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::TestStatusLine* rdpTest READ RdpTest CONSTANT)
    Q_PROPERTY(bool busy READ IsBusy NOTIFY busyChanged)

public:
    using EndpointType = Core::Endpoints::EndpointType;
    using AuthMethod = Core::Endpoints::AuthMethod;

    // The five test status lines, by the name QML reads them under.
    enum class Test { Cert, SshKey, IdentitySsh, HostSsh, Rdp };

    EndpointEditorViewModel(EndpointEditorServices services,
                            std::optional<Core::Endpoints::EndpointConfig> existing = std::nullopt);
    ~EndpointEditorViewModel() override;

    QUrl PageUrl() const override { return QUrl(QStringLiteral("qrc:/Tollgard/pages/editors/EndpointEditorPage.qml")); }

    // What the method pickers show for a method, in the applied language (the
    // stored value stays the method itself).
    static QString MethodLabel(AuthMethod method);
    static QList<AuthMethod> MethodsOffered(EndpointType type);

    // Checks a Proxmox address (see ProxmoxEditorSection::ValidateUrl).
    bool ValidateProxmoxUrl(EndpointType type, std::optional<QString>& warning)
    {
        return m_proxmox.ValidateUrl(type, warning);
    }
    static bool IsProxmox(EndpointType type) { return type == EndpointType::ProxmoxVe || type == EndpointType::Pbs; }
    static bool IsSshKind(EndpointType type)
    {
        return type == EndpointType::Ssh || type == EndpointType::WindowsSsh || type == EndpointType::Esxi;
    }

    // The id every test and the save use: the edited endpoint's, or one made
    // when the page opened.
    QUuid EndpointId() const { return m_endpointId; }
    bool IsEditing() const { return m_existing.has_value(); }
    bool IsDemoEndpoint() const { return m_existing && m_existing->IsDemo; }
    EndpointType SelectedType() const;
    AuthMethod SelectedAuthMethod() const;
    AuthMethod SelectedHostSshAuthMethod() const;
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
    CredentialChoice* HostSshIdentityChoice() { return &m_hostIdentityChoice; }
    CredentialChoice* HostSshKeyChoice() { return &m_hostKeyChoice; }
    QStringList IdentityItems() const { return m_identityChoice.Items(); }
    int IdentityIndex() const { return m_identityChoice.Index(); }
    QStringList SshKeyItems() const { return m_sshKeyChoice.Items(); }
    int SshKeyIndex() const { return m_sshKeyChoice.Index(); }
    QStringList ApiKeyItems() const { return m_apiKeyChoice.Items(); }
    int ApiKeyIndex() const { return m_apiKeyChoice.Index(); }
    QStringList HostSshMethodItems() const { return m_proxmox.HostSshMethod.Items; }
    int HostSshMethodIndex() const { return m_proxmox.HostSshMethod.Index; }
    QStringList HostSshIdentityItems() const { return m_hostIdentityChoice.Items(); }
    int HostSshIdentityIndex() const { return m_hostIdentityChoice.Index(); }
    QStringList HostSshKeyItems() const { return m_hostKeyChoice.Items(); }
    int HostSshKeyIndex() const { return m_hostKeyChoice.Index(); }
    QString PublicKeyLine() const { return m_publicKeyLine; }
    QString PublicKeyFingerprint() const { return m_publicKeyFingerprint; }
    // The form's parts by the names above (without "Shown").
    enum class Section {
        Cert,
        HostSsh,
        ApiKey,
        Identity,
        SshKey,
        IdentitySshTest,
        IdentityRdpTest,
        HostSshIdentity,
        HostSshKey
    };
    bool IsShown(Section section) const;
    bool CertSectionShown() const { return IsShown(Section::Cert); }
    bool HostSshSectionShown() const { return IsShown(Section::HostSsh); }
    bool ApiKeySectionShown() const { return IsShown(Section::ApiKey); }
    bool IdentitySectionShown() const { return IsShown(Section::Identity); }
    bool SshKeySectionShown() const { return IsShown(Section::SshKey); }
    bool IdentitySshTestSectionShown() const { return IsShown(Section::IdentitySshTest); }
    bool IdentityRdpTestSectionShown() const { return IsShown(Section::IdentityRdpTest); }
    bool HostSshIdentitySectionShown() const { return IsShown(Section::HostSshIdentity); }
    bool HostSshKeySectionShown() const { return IsShown(Section::HostSshKey); }
    TestStatusLine* CertTest() { return &Line(Test::Cert); }
    TestStatusLine* SshKeyTest() { return &Line(Test::SshKey); }
    TestStatusLine* IdentitySshTest() { return &Line(Test::IdentitySsh); }
    TestStatusLine* HostSshTest() { return &Line(Test::HostSsh); }
    TestStatusLine* RdpTest() { return &Line(Test::Rdp); }
    bool IsBusy() const { return m_saving || m_deleting; }
    // The user changed something since the page opened.
    bool HasChanges() const { return m_edited; }

    // The line of each test, which its section writes.
    TestStatusLine& Line(Test test) { return m_lines[static_cast<size_t>(test)]; }
    const TestStatusLine& Line(Test test) const { return m_lines[static_cast<size_t>(test)]; }
    QString TestStatus(Test test) const { return Line(test).Text(); }
    Tone StatusToneOf(Test test) const { return Line(test).StatusTone(); }
    bool IsTesting(Test test) const { return Line(test).IsTesting(); }

    std::optional<QUuid> SelectedIdentityId() const { return m_identityChoice.ChosenId(); }
    std::optional<QUuid> SelectedSshKeyId() const { return m_sshKeyChoice.ChosenId(); }
    std::optional<QUuid> SelectedApiKeyId() const { return m_apiKeyChoice.ChosenId(); }
    std::optional<QUuid> SelectedHostSshIdentityId() const { return m_hostIdentityChoice.ChosenId(); }
    std::optional<QUuid> SelectedHostSshKeyId() const { return m_hostKeyChoice.ChosenId(); }
    const std::optional<ConfirmedFingerprint>& TrustedFingerprint() const { return m_ssh.Trusted(); }
    const std::optional<ConfirmedFingerprint>& TrustedCertFingerprint() const { return m_proxmox.TrustedCertificate(); }
    const std::optional<ConfirmedFingerprint>& TrustedHostSshFingerprint() const { return m_proxmox.TrustedHostSsh(); }
    const std::optional<ConfirmedFingerprint>& TrustedRdpFingerprint() const { return m_rdp.Trusted(); }
    bool SshProbeFailed() const { return m_ssh.ProbeFailed(); }
    bool HostSshProbeFailed() const { return m_proxmox.HostSshProbeFailed(); }
    // The stored credentials the pickers offer.
    const QList<Core::Credentials::IdentityCredential>& Identities() const { return m_identities; }
    const QList<Core::Credentials::SshKeyCredential>& SshKeys() const { return m_sshKeys; }

    QString Name() const { return m_name; }
    QString Url() const { return m_url; }
    bool IsEndpointEnabled() const { return m_enabled; }
    QString SshUsername() const { return m_sshUsername; }
    QString HostSshPort() const { return m_proxmox.HostSshPort; }
    QString HostSshUsername() const { return m_proxmox.HostSshUsername; }
    // The fields as the user types them; a save error that names the field
    // goes when it changes.
    void SetName(const QString& text);
    void SetUrl(const QString& text);
    void SetEnabled(bool enabled);
    void SetSshUsername(const QString& text);
    void SetHostSshPort(const QString& text);
    void SetHostSshUsername(const QString& text);

    // Back with changes asks before discarding them.
    bool OnBackRequested() override;

    // Actions. Each returns the task the QML click starts; tests await it.
    Q_INVOKABLE void selectType(int index);
    Q_INVOKABLE void selectAuthMethod(int index);
    Q_INVOKABLE void selectHostSshMethod(int index);
    void pickIdentity(int index) { m_identityChoice.pick(index); }
    void pickSshKey(int index) { m_sshKeyChoice.pick(index); }
    void pickApiKey(int index) { m_apiKeyChoice.pick(index); }
    void pickHostSshIdentity(int index) { m_hostIdentityChoice.pick(index); }
    void pickHostSshKey(int index) { m_hostKeyChoice.pick(index); }
    Q_INVOKABLE void testCertificate() { Run(TestCertificateAsync()); }
    Q_INVOKABLE void testSshKey() { Run(TestSshKeyAsync()); }
    Q_INVOKABLE void testIdentitySsh() { Run(TestIdentitySshAsync()); }
    Q_INVOKABLE void testHostSsh() { Run(TestHostSshAsync()); }
    Q_INVOKABLE void testRdp() { Run(TestRdpAsync()); }
    Q_INVOKABLE void save() { Run(SaveAsync()); }
    Q_INVOKABLE void remove() { Run(DeleteAsync()); }
    Q_INVOKABLE void copyPublicKey();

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

    // For the sections: a guard of the page for their tests' awaits, and the
    // stored host SSH access of the edited node applied to the form.
    Framework::Guard PageGuard() const { return Alive(); }
    void ApplyExistingHostSsh(const std::optional<Core::Host::HostSshConfig>& config);

Q_SIGNALS:
    // One per property above, each emitted only when its value changed.
    void nameChanged();
    void urlChanged();
    void endpointEnabledChanged();
    void typeItemsChanged();
    void typeIndexChanged();
    void urlPlaceholderChanged();
    void sshUsernamePlaceholderChanged();
    void authMethodItemsChanged();
    void authMethodIndexChanged();
    void sshUsernameChanged();
    void publicKeyLineChanged();
    void publicKeyFingerprintChanged();
    void hostSshPortChanged();
    void hostSshUsernameChanged();
    void hostSshMethodItemsChanged();
    void hostSshMethodIndexChanged();
    void certSectionShownChanged();
    void hostSshSectionShownChanged();
    void apiKeySectionShownChanged();
    void identitySectionShownChanged();
    void sshKeySectionShownChanged();
    void identitySshTestSectionShownChanged();
    void identityRdpTestSectionShownChanged();
    void hostSshIdentitySectionShownChanged();
    void hostSshKeySectionShownChanged();
    void busyChanged();
    // After every save (add or update) and every confirmed delete.
    void EndpointAdded();

private:
    void LoadExisting(const Core::Endpoints::EndpointConfig& existing);
    void OnTypeChanged();
    // Wires a picker: a pick is the user's change of `fields`, its add entry
    // opens the add form for `slot`.
    void Wire(CredentialChoice& choice, CredentialKind kind, int slot, unsigned fields);
    // Shows the chosen SSH key's public line and fingerprint.
    void ApplySshKeySelection();
    void OpenEditor(CredentialKind kind, int pickerSlot);
    void OnCredentialSaved(int pickerSlot, const SavedCredential& credential);
    // A test that passed answers "test first": that save error goes.
    void OnTestPassed();
    void ShowError(const Framework::Failure& failure, unsigned fields);
    // A user's change to the named fields (EditorField): marks the form
    // edited and clears an error about them.
    void Edited(unsigned fields);
    void Assign(QString& member, const QString& text, unsigned fields);
    void SetMethodItems(Choice& picker, QList<AuthMethod>& values, const QList<AuthMethod>& offered);
    // The section of a kind.
    EndpointEditorSection& SectionOf(EndpointType type);
    // The first reason the form cannot be saved yet, in the order the user
    // meets them; nothing when it can be saved.
    std::optional<SaveBlocker> FindSaveBlocker(EndpointType type, const Core::Endpoints::EndpointAuth& auth);
    // After any change of state: notifies each property whose value moved.
    void Changed() { m_changes.Notify(); }

    QCoro::Task<> LoadAllAsync();
    EndpointSaveStores Stores() const;

    EndpointEditorServices m_services;
    EndpointEditorTrust m_trust{m_services};
    SshHostEditorSection m_ssh{*this, m_services, m_trust};
    ProxmoxEditorSection m_proxmox{*this, m_services, m_trust};
    RdpEditorSection m_rdp{*this, m_services, m_trust};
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
    CredentialChoice m_identityChoice{{false, true, true}};
    CredentialChoice m_sshKeyChoice{{false, true, true}};
    CredentialChoice m_apiKeyChoice{{false, true, true}};
    QString m_publicKeyLine;
    QString m_publicKeyFingerprint;
    CredentialChoice m_hostIdentityChoice{{true, false, true}};
    CredentialChoice m_hostKeyChoice{{true, false, true}};
    // What the save error on the status line is about (NoField: none shown).
    unsigned m_errorFields = NoField;
    bool m_edited = false;

    QList<Core::Credentials::IdentityCredential> m_identities;
    QList<Core::Credentials::SshKeyCredential> m_sshKeys;
    QList<Core::Credentials::ApiKeyCredential> m_apiKeys;

    std::array<TestStatusLine, 5> m_lines;
    bool m_saving = false;
    bool m_deleting = false;
    bool m_loading = true;
    Framework::PropertyChanges m_changes{*this, staticMetaObject};
};

} // namespace Tollgard::App::Pages::Editors
