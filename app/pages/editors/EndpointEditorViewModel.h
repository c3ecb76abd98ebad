#pragma once

#include "app/framework/PageViewModel.h"
#include "app/framework/PropertyChanges.h"
#include "app/pages/editors/EndpointEditorServices.h"
#include "core/async/AsyncLock.h"

#include <QStringList>

#include <array>
#include <memory>
#include <optional>

namespace Tollgard::App::Pages::Editors {

using Theme::Tone;

// A selection list with the semantics the form relies on: replacing the items
// keeps the position (clamped, none stays none), selecting a name the list
// lacks leaves no selection.
struct Choice {
    QStringList Items;
    int Index = -1;

    QString Selected() const { return Index >= 0 && Index < Items.size() ? Items.at(Index) : QString(); }
};

// A fingerprint confirmed by a test (or loaded from a pin) together with the
// peer it was taken from: a pin is only ever written for that same kind,
// host and port.
struct ConfirmedFingerprint {
    QString Fingerprint;
    Core::Endpoints::EndpointType Type{};
    QString Host;
    std::int32_t Port = 0;
};

// The endpoint editor: kind, name, address, authentication by stored
// credential, the optional host SSH access of a Proxmox node, and the
// connection tests through which the user confirms certificates and host keys
// before the save pins them under the endpoint's id.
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
    Q_PROPERTY(QStringList identityItems READ IdentityItems NOTIFY identityItemsChanged)
    Q_PROPERTY(int identityIndex READ IdentityIndex WRITE pickIdentity NOTIFY identityIndexChanged)
    Q_PROPERTY(QStringList sshKeyItems READ SshKeyItems NOTIFY sshKeyItemsChanged)
    Q_PROPERTY(int sshKeyIndex READ SshKeyIndex WRITE pickSshKey NOTIFY sshKeyIndexChanged)
    Q_PROPERTY(QStringList apiKeyItems READ ApiKeyItems NOTIFY apiKeyItemsChanged)
    Q_PROPERTY(int apiKeyIndex READ ApiKeyIndex WRITE pickApiKey NOTIFY apiKeyIndexChanged)
    Q_PROPERTY(QString publicKeyLine READ PublicKeyLine NOTIFY publicKeyLineChanged)
    Q_PROPERTY(QString publicKeyFingerprint READ PublicKeyFingerprint NOTIFY publicKeyFingerprintChanged)
    Q_PROPERTY(QString hostSshPort READ HostSshPort WRITE SetHostSshPort NOTIFY hostSshPortChanged)
    Q_PROPERTY(QString hostSshUsername READ HostSshUsername WRITE SetHostSshUsername NOTIFY hostSshUsernameChanged)
    Q_PROPERTY(QStringList hostSshMethodItems READ HostSshMethodItems NOTIFY hostSshMethodItemsChanged)
    Q_PROPERTY(
        int hostSshMethodIndex READ HostSshMethodIndex WRITE selectHostSshMethod NOTIFY hostSshMethodIndexChanged)
    Q_PROPERTY(QStringList hostSshIdentityItems READ HostSshIdentityItems NOTIFY hostSshIdentityItemsChanged)
    Q_PROPERTY(
        int hostSshIdentityIndex READ HostSshIdentityIndex WRITE pickHostSshIdentity NOTIFY hostSshIdentityIndexChanged)
    Q_PROPERTY(QStringList hostSshKeyItems READ HostSshKeyItems NOTIFY hostSshKeyItemsChanged)
    Q_PROPERTY(int hostSshKeyIndex READ HostSshKeyIndex WRITE pickHostSshKey NOTIFY hostSshKeyIndexChanged)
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
    Q_PROPERTY(QString certStatus READ CertStatus NOTIFY certStatusChanged)
    Q_PROPERTY(int certTone READ CertTone NOTIFY certToneChanged)
    Q_PROPERTY(bool certTesting READ CertTesting NOTIFY certTestingChanged)
    Q_PROPERTY(QString sshKeyStatus READ SshKeyStatus NOTIFY sshKeyStatusChanged)
    Q_PROPERTY(int sshKeyTone READ SshKeyTone NOTIFY sshKeyToneChanged)
    Q_PROPERTY(bool sshKeyTesting READ SshKeyTesting NOTIFY sshKeyTestingChanged)
    Q_PROPERTY(QString identitySshStatus READ IdentitySshStatus NOTIFY identitySshStatusChanged)
    Q_PROPERTY(int identitySshTone READ IdentitySshTone NOTIFY identitySshToneChanged)
    Q_PROPERTY(bool identitySshTesting READ IdentitySshTesting NOTIFY identitySshTestingChanged)
    Q_PROPERTY(QString hostSshStatus READ HostSshStatus NOTIFY hostSshStatusChanged)
    Q_PROPERTY(int hostSshTone READ HostSshTone NOTIFY hostSshToneChanged)
    Q_PROPERTY(bool hostSshTesting READ HostSshTesting NOTIFY hostSshTestingChanged)
    Q_PROPERTY(QString rdpStatus READ RdpStatus NOTIFY rdpStatusChanged)
    Q_PROPERTY(int rdpTone READ RdpTone NOTIFY rdpToneChanged)
    Q_PROPERTY(bool rdpTesting READ RdpTesting NOTIFY rdpTestingChanged)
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

    // Checks a Proxmox address: an absolute https URL with an explicit port
    // other than 443. A port other than the kind's own is accepted with a
    // warning. Errors go to the certificate status line.
    bool ValidateProxmoxUrl(EndpointType type, std::optional<QString>& warning);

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
    QStringList AuthMethodItems() const { return m_method.Items; }
    int AuthMethodIndex() const { return m_method.Index; }
    QStringList IdentityItems() const { return m_identityPicker.Items; }
    int IdentityIndex() const { return m_identityPicker.Index; }
    QStringList SshKeyItems() const { return m_sshKeyPicker.Items; }
    int SshKeyIndex() const { return m_sshKeyPicker.Index; }
    QStringList ApiKeyItems() const { return m_apiKeyPicker.Items; }
    int ApiKeyIndex() const { return m_apiKeyPicker.Index; }
    QStringList HostSshMethodItems() const { return m_hostMethod.Items; }
    int HostSshMethodIndex() const { return m_hostMethod.Index; }
    QStringList HostSshIdentityItems() const { return m_hostIdentityPicker.Items; }
    int HostSshIdentityIndex() const { return m_hostIdentityPicker.Index; }
    QStringList HostSshKeyItems() const { return m_hostKeyPicker.Items; }
    int HostSshKeyIndex() const { return m_hostKeyPicker.Index; }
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
    QString CertStatus() const { return TestStatus(Test::Cert); }
    int CertTone() const { return static_cast<int>(StatusToneOf(Test::Cert)); }
    bool CertTesting() const { return IsTesting(Test::Cert); }
    QString SshKeyStatus() const { return TestStatus(Test::SshKey); }
    int SshKeyTone() const { return static_cast<int>(StatusToneOf(Test::SshKey)); }
    bool SshKeyTesting() const { return IsTesting(Test::SshKey); }
    QString IdentitySshStatus() const { return TestStatus(Test::IdentitySsh); }
    int IdentitySshTone() const { return static_cast<int>(StatusToneOf(Test::IdentitySsh)); }
    bool IdentitySshTesting() const { return IsTesting(Test::IdentitySsh); }
    QString HostSshStatus() const { return TestStatus(Test::HostSsh); }
    int HostSshTone() const { return static_cast<int>(StatusToneOf(Test::HostSsh)); }
    bool HostSshTesting() const { return IsTesting(Test::HostSsh); }
    QString RdpStatus() const { return TestStatus(Test::Rdp); }
    int RdpTone() const { return static_cast<int>(StatusToneOf(Test::Rdp)); }
    bool RdpTesting() const { return IsTesting(Test::Rdp); }
    bool IsBusy() const { return m_saving || m_deleting; }
    // The user changed something since the page opened.
    bool HasChanges() const { return m_edited; }

    QString TestStatus(Test test) const;
    Tone StatusToneOf(Test test) const;
    bool IsTesting(Test test) const;

    std::optional<QUuid> SelectedIdentityId() const { return m_selectedIdentity; }
    std::optional<QUuid> SelectedSshKeyId() const { return m_selectedSshKey; }
    std::optional<QUuid> SelectedApiKeyId() const { return m_selectedApiKey; }
    std::optional<QUuid> SelectedHostSshIdentityId() const { return m_selectedHostIdentity; }
    std::optional<QUuid> SelectedHostSshKeyId() const { return m_selectedHostKey; }
    const std::optional<ConfirmedFingerprint>& TrustedFingerprint() const { return m_trustedSsh; }
    const std::optional<ConfirmedFingerprint>& TrustedCertFingerprint() const { return m_trustedCert; }
    const std::optional<ConfirmedFingerprint>& TrustedHostSshFingerprint() const { return m_trustedHostSsh; }
    const std::optional<ConfirmedFingerprint>& TrustedRdpFingerprint() const { return m_trustedRdp; }
    bool SshProbeFailed() const { return m_sshProbeFailed; }
    bool HostSshProbeFailed() const { return m_hostSshProbeFailed; }

    QString Name() const { return m_name; }
    QString Url() const { return m_url; }
    bool IsEndpointEnabled() const { return m_enabled; }
    QString SshUsername() const { return m_sshUsername; }
    QString HostSshPort() const { return m_hostSshPort; }
    QString HostSshUsername() const { return m_hostSshUsername; }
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
    Q_INVOKABLE void pickIdentity(int index);
    Q_INVOKABLE void pickSshKey(int index);
    Q_INVOKABLE void pickApiKey(int index);
    Q_INVOKABLE void pickHostSshIdentity(int index);
    Q_INVOKABLE void pickHostSshKey(int index);
    Q_INVOKABLE void testCertificate() { Run(TestCertificateAsync()); }
    Q_INVOKABLE void testSshKey() { Run(TestSshKeyAsync()); }
    Q_INVOKABLE void testIdentitySsh() { Run(TestIdentitySshAsync()); }
    Q_INVOKABLE void testHostSsh() { Run(TestHostSshAsync()); }
    Q_INVOKABLE void testRdp() { Run(TestRdpAsync()); }
    Q_INVOKABLE void save() { Run(SaveAsync()); }
    Q_INVOKABLE void remove() { Run(DeleteAsync()); }
    Q_INVOKABLE void copyPublicKey();

    QCoro::Task<> LoadCredentialsAsync();
    QCoro::Task<> TestCertificateAsync();
    QCoro::Task<> TestSshKeyAsync();
    QCoro::Task<> TestIdentitySshAsync();
    QCoro::Task<> TestHostSshAsync();
    QCoro::Task<> TestRdpAsync();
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
    void typeItemsChanged();
    void typeIndexChanged();
    void urlPlaceholderChanged();
    void authMethodItemsChanged();
    void authMethodIndexChanged();
    void sshUsernameChanged();
    void identityItemsChanged();
    void identityIndexChanged();
    void sshKeyItemsChanged();
    void sshKeyIndexChanged();
    void apiKeyItemsChanged();
    void apiKeyIndexChanged();
    void publicKeyLineChanged();
    void publicKeyFingerprintChanged();
    void hostSshPortChanged();
    void hostSshUsernameChanged();
    void hostSshMethodItemsChanged();
    void hostSshMethodIndexChanged();
    void hostSshIdentityItemsChanged();
    void hostSshIdentityIndexChanged();
    void hostSshKeyItemsChanged();
    void hostSshKeyIndexChanged();
    void certSectionShownChanged();
    void hostSshSectionShownChanged();
    void apiKeySectionShownChanged();
    void identitySectionShownChanged();
    void sshKeySectionShownChanged();
    void identitySshTestSectionShownChanged();
    void identityRdpTestSectionShownChanged();
    void hostSshIdentitySectionShownChanged();
    void hostSshKeySectionShownChanged();
    void certStatusChanged();
    void certToneChanged();
    void certTestingChanged();
    void sshKeyStatusChanged();
    void sshKeyToneChanged();
    void sshKeyTestingChanged();
    void identitySshStatusChanged();
    void identitySshToneChanged();
    void identitySshTestingChanged();
    void hostSshStatusChanged();
    void hostSshToneChanged();
    void hostSshTestingChanged();
    void rdpStatusChanged();
    void rdpToneChanged();
    void rdpTestingChanged();
    void busyChanged();
    // After every save (add or update) and every confirmed delete.
    void EndpointAdded();

private:
    struct Status {
        QString Text;
        Tone Tone = Tone::None;
    };
    struct SshTarget {
        QString Host;
        std::int32_t Port = 0;
        QString Username;
        std::optional<Core::Credentials::IdentityCredential> Identity;
        std::optional<Core::Credentials::SshKeyCredential> Key;
    };

    void LoadExisting(const Core::Endpoints::EndpointConfig& existing);
    void ApplyExistingHostSsh(const std::optional<Core::Host::HostSshConfig>& config);
    void OnTypeChanged();
    void RefreshIdentityPicker(std::optional<QUuid> select);
    void RefreshSshKeyPicker(std::optional<QUuid> select);
    void RefreshApiKeyPicker(std::optional<QUuid> select);
    void RefreshHostSshIdentityPicker(std::optional<QUuid> select);
    void RefreshHostSshKeyPicker(std::optional<QUuid> select);
    void ApplySshKeySelection(int index);
    void OpenEditor(CredentialKind kind, int pickerSlot);
    void OnCredentialSaved(int pickerSlot, const SavedCredential& credential);
    void SetStatus(Test test, Tone tone, QString text);
    void SetFailure(Test test, const Framework::Failure& failure);
    // The fields a save error names: when one of them changes, it goes.
    enum Field : unsigned {
        NoField = 0,
        NameField = 1U << 0U,
        UrlField = 1U << 1U,
        UsernameField = 1U << 2U,
        CredentialField = 1U << 3U,
        MethodField = 1U << 4U,
        HostSshField = 1U << 5U,
        TestField = 1U << 6U,
    };
    void ShowError(const Framework::Failure& failure, unsigned fields);
    // A user's change to the named fields: marks the form edited and clears
    // an error about them.
    void Edited(unsigned fields);
    void Assign(QString& member, const QString& text, unsigned fields);
    void SetMethodItems(Choice& picker, QList<AuthMethod>& values, const QList<AuthMethod>& offered);
    bool SshPinNeeded(EndpointType type) const;
    struct Blocker {
        QString Text;
        unsigned Fields = NoField;
    };
    std::optional<Blocker> SaveBlocker(EndpointType type, const Core::Endpoints::EndpointAuth& auth, bool hostSshInUse);
    // After any change of state: notifies each property whose value moved.
    void Changed() { m_changes.Notify(); }
    std::int32_t HostSshPortValue() const;
    bool HostSshInUse() const;

    QCoro::Task<> LoadAllAsync();
    // Marks a test as running (its button disabled) until the handle goes.
    std::shared_ptr<void> BeginTest(Test test);
    // The pins already stored for an edited endpoint, one field each.
    enum class Pin { HostKey, Certificate, HostSshKey, Rdp };
    QCoro::Task<> LoadPinAsync(Pin pin, QUuid id, ConfirmedFingerprint target);
    // The fingerprint a test compares with, once the stored pins are read:
    // a test started before its pin arrived would take a changed key for a
    // first use.
    QCoro::Task<std::optional<QString>> TrustedAfterPinsAsync(
        Framework::Guard guard, std::optional<ConfirmedFingerprint> EndpointEditorViewModel::*field,
        ConfirmedFingerprint target);
    // A probed certificate, confirmed by the user (or equal to the field's)
    // and then kept in the field; none after a failed probe or a refusal.
    QCoro::Task<std::optional<QString>> ConfirmCertificateAsync(
        Test test, Core::Tls::TlsProbeResult probe, ConfirmedFingerprint target,
        std::optional<ConfirmedFingerprint> EndpointEditorViewModel::*field);
    // The SSH test shared by the three SSH buttons: key probe, confirmation,
    // credential probe held to the confirmed key.
    QCoro::Task<> RunSshTestAsync(Test test, SshTarget target, bool hostSsh);

    // Where a Proxmox address leads, for tying a certificate to it.
    ConfirmedFingerprint CertTarget() const;
    ConfirmedFingerprint SshTargetOf(EndpointType type) const;
    ConfirmedFingerprint HostSshTarget() const;
    ConfirmedFingerprint RdpTarget() const;
    static bool SameTarget(const ConfirmedFingerprint& a, const ConfirmedFingerprint& b);

    EndpointEditorServices m_services;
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
    Choice m_identityPicker;
    Choice m_sshKeyPicker;
    Choice m_apiKeyPicker;
    QString m_publicKeyLine;
    QString m_publicKeyFingerprint;
    QString m_hostSshPort = QStringLiteral("22");
    QString m_hostSshUsername;
    Choice m_hostMethod;
    QList<AuthMethod> m_hostMethodValues;
    Choice m_hostIdentityPicker;
    Choice m_hostKeyPicker;
    // What the save error on the status line is about (NoField: none shown).
    unsigned m_errorFields = NoField;
    bool m_edited = false;

    QList<Core::Credentials::IdentityCredential> m_identities;
    QList<Core::Credentials::SshKeyCredential> m_sshKeys;
    QList<Core::Credentials::ApiKeyCredential> m_apiKeys;
    std::optional<QUuid> m_selectedIdentity;
    std::optional<QUuid> m_selectedSshKey;
    std::optional<QUuid> m_selectedApiKey;
    std::optional<QUuid> m_selectedHostIdentity;
    std::optional<QUuid> m_selectedHostKey;

    std::optional<ConfirmedFingerprint> m_trustedSsh;
    std::optional<ConfirmedFingerprint> m_trustedCert;
    std::optional<ConfirmedFingerprint> m_trustedHostSsh;
    std::optional<ConfirmedFingerprint> m_trustedRdp;
    // Held by the load while it reads the stored pins.
    Core::Async::AsyncSemaphore m_pinLoad{1};
    bool m_sshProbeFailed = false;
    bool m_hostSshProbeFailed = false;

    std::array<Status, 5> m_status;
    std::array<bool, 5> m_testing{};
    bool m_saving = false;
    bool m_deleting = false;
    bool m_loading = true;
    Framework::PropertyChanges m_changes{*this, staticMetaObject};
};

} // namespace Tollgard::App::Pages::Editors
