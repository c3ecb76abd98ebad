#include "app/pages/editors/EndpointEditorViewModel.h"
#include "core/common/ControlCharacters.h"

#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/credentials/CredentialLookup.h"
#include "app/pages/parts/EndpointTypeDisplay.h"
#include "app/pages/editors/EditorTexts.h"
#include "core/ssh/SshKeyGenerator.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>

namespace Tollgard::App::Pages::Editors {

using Core::Credentials::ApiKeyCredential;
using Core::Credentials::IdentityCredential;
using Core::Credentials::SshKeyCredential;
using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointAuth;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Core::Host::HostSshConfig;
using Localization::AppStrings;
using Pages::EndpointTypeDisplay;

namespace {

// Picker slots: which picker an added credential is chosen in.
enum Slot { IdentitySlot, SshKeySlot, ApiKeySlot, HostIdentitySlot, HostKeySlot };

QString UrlPlaceholderOf(EndpointType type)
{
    switch (type) {
    case EndpointType::ProxmoxVe:
        return QStringLiteral("https://192.168.1.10:8006");
    case EndpointType::Pbs:
        return QStringLiteral("https://192.168.1.20:8007");
    case EndpointType::WindowsRdp:
        return QStringLiteral("192.168.1.40:3389");
    default:
        return QStringLiteral("192.168.1.30:22");
    }
}

void SetItems(Choice& choice, QStringList items)
{
    choice.Items = std::move(items);
    if (choice.Index >= choice.Items.size()) {
        choice.Index = static_cast<int>(choice.Items.size()) - 1;
    }
}

} // namespace

// ---- Page -----------------------------------------------------------------

EndpointEditorViewModel::EndpointEditorViewModel(EndpointEditorServices services,
                                                 std::optional<EndpointConfig> existing)
    : m_services(std::move(services)), m_existing(std::move(existing))
{
    // One id for the page's life: the tests address it and the save stores it.
    m_endpointId = m_existing ? m_existing->Id : QUuid::createUuid();
    m_type.Items = EndpointTypeDisplay::AllLabels();
    SetMethodItems(m_method, m_methodValues,
                   {AuthMethod::None, AuthMethod::ApiKey, AuthMethod::Identity, AuthMethod::SshKey});
    SetMethodItems(m_proxmox.HostSshMethod, m_proxmox.HostSshMethodValues, MethodsOffered(EndpointType::Ssh));
    m_proxmox.HostSshMethod.Index = 0;
    Wire(m_identityChoice, CredentialKind::Identity, IdentitySlot, CredentialField);
    Wire(m_sshKeyChoice, CredentialKind::SshKey, SshKeySlot, CredentialField);
    Wire(m_apiKeyChoice, CredentialKind::ApiKey, ApiKeySlot, CredentialField);
    Wire(m_hostIdentityChoice, CredentialKind::Identity, HostIdentitySlot, HostSshField);
    Wire(m_hostKeyChoice, CredentialKind::SshKey, HostKeySlot, HostSshField);
    // The chosen key's public line shows below its picker.
    connect(&m_sshKeyChoice, &CredentialChoice::chosenChanged, this, [this] {
        ApplySshKeySelection();
        Changed();
    });
    for (auto& line : m_lines) {
        line.setParent(this);
        connect(&line, &TestStatusLine::passed, this, &EndpointEditorViewModel::OnTestPassed);
    }
    m_urlPlaceholder = UrlPlaceholderOf(EndpointType::ProxmoxVe);
    m_enabled = m_existing ? m_existing->IsEnabled : true;
    if (m_existing) {
        SetTitle(Text("editor.endpoint.editTitle"));
        LoadExisting(*m_existing);
    } else {
        SetTitle(Text("editor.endpoint.addTitle"));
        selectType(0);
        selectAuthMethod(0);
    }
    // What the page chose on opening is no change of the user's.
    m_edited = false;
    m_changes.Snapshot();
    Run(LoadAllAsync());
}

EndpointEditorViewModel::~EndpointEditorViewModel() = default;

QString EndpointEditorViewModel::MethodLabel(AuthMethod method)
{
    switch (method) {
    case AuthMethod::None:
        return Text("editor.method.none");
    case AuthMethod::ApiKey:
        return Text("editor.method.apiKey");
    case AuthMethod::Identity:
        return Text("editor.method.identity");
    case AuthMethod::SshKey:
        return Text("editor.method.sshKey");
    }
    return QString::number(static_cast<int>(method));
}

void EndpointEditorViewModel::SetMethodItems(Choice& picker, QList<AuthMethod>& values,
                                             const QList<AuthMethod>& offered)
{
    values = offered;
    QStringList labels;
    for (const auto method : offered) {
        labels.append(MethodLabel(method));
    }
    SetItems(picker, labels);
}

QList<AuthMethod> EndpointEditorViewModel::MethodsOffered(EndpointType type)
{
    switch (type) {
    case EndpointType::ProxmoxVe:
        return {AuthMethod::ApiKey, AuthMethod::Identity};
    case EndpointType::Pbs:
        return {AuthMethod::ApiKey};
    case EndpointType::WindowsRdp:
        return {AuthMethod::Identity};
    default:
        return {AuthMethod::SshKey, AuthMethod::Identity};
    }
}

EndpointType EndpointEditorViewModel::SelectedType() const
{
    return m_type.Index < 0 ? EndpointType::Ssh : EndpointTypeDisplay::FromLabel(m_type.Selected());
}

AuthMethod EndpointEditorViewModel::SelectedAuthMethod() const
{
    return m_method.Index >= 0 && m_method.Index < m_methodValues.size() ? m_methodValues.at(m_method.Index)
                                                                         : AuthMethod::None;
}

AuthMethod EndpointEditorViewModel::SelectedHostSshAuthMethod() const { return m_proxmox.SelectedHostSshMethod(); }

EndpointAuth EndpointEditorViewModel::BuildAuth() const
{
    EndpointAuth auth;
    auth.Method = SelectedAuthMethod();
    switch (auth.Method) {
    case AuthMethod::ApiKey:
        auth.CredentialId = m_apiKeyChoice.ChosenId();
        break;
    case AuthMethod::Identity:
        auth.CredentialId = m_identityChoice.ChosenId();
        break;
    case AuthMethod::SshKey:
        auth.CredentialId = m_sshKeyChoice.ChosenId();
        auth.Username = m_sshUsername.trimmed();
        break;
    case AuthMethod::None:
        break;
    }
    return auth;
}

void EndpointEditorViewModel::LoadExisting(const EndpointConfig& existing)
{
    m_name = existing.DisplayName;
    m_url = existing.Url;
    selectType(static_cast<int>(m_type.Items.indexOf(EndpointTypeDisplay::Label(existing.Type))));
    selectAuthMethod(static_cast<int>(m_methodValues.indexOf(existing.Auth.Method)));
    m_sshUsername = existing.Auth.Username.value_or(QString());
}

void EndpointEditorViewModel::selectType(int index)
{
    if (index < -1 || index >= m_type.Items.size()) {
        index = -1;
    }
    if (index == m_type.Index) {
        return;
    }
    m_type.Index = index;
    OnTypeChanged();
    // Another kind asks for other fields and tests: no save error holds.
    Edited(~static_cast<unsigned>(NoField));
    Changed();
}

QString EndpointEditorViewModel::SshUsernamePlaceholder() const
{
    return Text(SelectedType() == EndpointType::WindowsSsh ? "editor.endpoint.windowsUsernamePlaceholder"
                                                           : "editor.endpoint.usernamePlaceholder");
}

void EndpointEditorViewModel::OnTypeChanged()
{
    const EndpointType type = SelectedType();
    // A demonstration endpoint is never contacted: it signs in with nothing,
    // whatever its kind.
    const QList<AuthMethod> offered = IsDemoEndpoint() ? QList<AuthMethod>{AuthMethod::None} : MethodsOffered(type);
    SetMethodItems(m_method, m_methodValues, offered);
    if (!offered.contains(SelectedAuthMethod())) {
        selectAuthMethod(0);
    }
    m_urlPlaceholder = UrlPlaceholderOf(type);
}

void EndpointEditorViewModel::selectAuthMethod(int index)
{
    if (index < -1 || index >= m_method.Items.size()) {
        index = -1;
    }
    if (index == m_method.Index) {
        return;
    }
    m_method.Index = index;
    Edited(MethodField | CredentialField | TestField);
    Changed();
}

void EndpointEditorViewModel::selectHostSshMethod(int index)
{
    auto& picker = m_proxmox.HostSshMethod;
    if (index < -1 || index >= picker.Items.size()) {
        index = -1;
    }
    if (index == picker.Index) {
        return;
    }
    picker.Index = index;
    Edited(HostSshField);
    Changed();
}

bool EndpointEditorViewModel::IsShown(Section section) const
{
    const EndpointType type = SelectedType();
    const AuthMethod method = SelectedAuthMethod();
    switch (section) {
    case Section::Cert:
    case Section::HostSsh:
        return IsProxmox(type);
    case Section::ApiKey:
        return method == AuthMethod::ApiKey;
    case Section::Identity:
        return method == AuthMethod::Identity;
    case Section::SshKey:
        return method == AuthMethod::SshKey;
    case Section::IdentitySshTest:
        return IsSshKind(type) && method == AuthMethod::Identity;
    case Section::IdentityRdpTest:
        return type == EndpointType::WindowsRdp && method == AuthMethod::Identity;
    case Section::HostSshIdentity:
        return SelectedHostSshAuthMethod() == AuthMethod::Identity;
    case Section::HostSshKey:
        return SelectedHostSshAuthMethod() == AuthMethod::SshKey;
    }
    return false;
}

void EndpointEditorViewModel::OnTestPassed()
{
    if ((m_errorFields & TestField) != 0) {
        m_errorFields = NoField;
        ClearStatus();
    }
}

void EndpointEditorViewModel::ShowError(const Framework::Failure& failure, unsigned fields)
{
    m_errorFields = fields;
    ShowFailure(failure);
}

void EndpointEditorViewModel::Edited(unsigned fields)
{
    m_edited = true;
    if ((m_errorFields & fields) != 0) {
        m_errorFields = NoField;
        ClearStatus();
    }
}

void EndpointEditorViewModel::Assign(QString& member, const QString& text, unsigned fields)
{
    if (text != member) {
        member = text;
        Edited(fields);
        Changed();
    }
}

void EndpointEditorViewModel::SetName(const QString& text) { Assign(m_name, text, NameField); }

void EndpointEditorViewModel::SetUrl(const QString& text) { Assign(m_url, text, UrlField); }

void EndpointEditorViewModel::SetEnabled(bool enabled)
{
    if (enabled != m_enabled) {
        m_enabled = enabled;
        Edited(NoField);
        Changed();
    }
}

void EndpointEditorViewModel::SetSshUsername(const QString& text) { Assign(m_sshUsername, text, UsernameField); }

void EndpointEditorViewModel::SetHostSshPort(const QString& text) { Assign(m_proxmox.HostSshPort, text, HostSshField); }

void EndpointEditorViewModel::SetHostSshUsername(const QString& text)
{
    Assign(m_proxmox.HostSshUsername, text, HostSshField);
}

bool EndpointEditorViewModel::OnBackRequested()
{
    // Nothing to lose, or the save is already on its way and closes the page.
    if (!m_edited || m_saving || m_deleting) {
        return false;
    }
    Run(ConfirmDiscardAsync());
    return true;
}

QCoro::Task<> EndpointEditorViewModel::ConfirmDiscardAsync()
{
    auto guard = Alive();
    const bool discard = co_await AskToDiscardAsync(m_services.Dialogs, Text("editor.discard.message"), guard.Token());
    if (guard && discard) {
        CloseSelf();
    }
}

// ---- Credentials and pickers ---------------------------------------------

QCoro::Task<> EndpointEditorViewModel::LoadAllAsync()
{
    auto guard = Alive();
    // Taken before anything is read, so that no test runs ahead of the pins.
    auto pins = co_await m_trust.HoldPinsAsync(guard);
    if (!guard) {
        co_return;
    }
    co_await LoadCredentialsAsync();
    if (!guard || !m_existing) {
        if (guard) {
            m_loading = false;
            Changed();
        }
        co_return;
    }
    // Pins already stored for the edited endpoint: each section reads those
    // of its kind.
    const EndpointConfig existing = *m_existing;
    co_await m_ssh.LoadPinsAsync(guard, existing);
    co_await m_proxmox.LoadPinsAsync(guard, existing);
    co_await m_rdp.LoadPinsAsync(guard, existing);
    if (!guard) {
        co_return;
    }
    m_loading = false;
    Changed();
}

QCoro::Task<> EndpointEditorViewModel::LoadCredentialsAsync()
{
    auto guard = Alive();
    try {
        auto identities = co_await m_services.Credentials.GetIdentitiesAsync();
        if (!guard) {
            co_return;
        }
        m_identities = identities;
        auto keys = co_await m_services.Credentials.GetSshKeysAsync();
        if (!guard) {
            co_return;
        }
        m_sshKeys = keys;
        auto apiKeys = co_await m_services.Credentials.GetApiKeysAsync();
        if (!guard) {
            co_return;
        }
        m_apiKeys = apiKeys;
    } catch (const std::exception&) {
        // Unreadable credentials: the pickers stay empty and the form usable.
        co_return;
    }
    const auto restore = [this](AuthMethod method) -> std::optional<QUuid> {
        if (m_existing && m_existing->Auth.Method == method) {
            return m_existing->Auth.CredentialId;
        }
        return std::nullopt;
    };
    m_identityChoice.Replace(m_identities, restore(AuthMethod::Identity));
    m_sshKeyChoice.Replace(m_sshKeys, restore(AuthMethod::SshKey));
    m_apiKeyChoice.Replace(m_apiKeys, restore(AuthMethod::ApiKey));
    Changed();
    if (m_existing && IsProxmox(m_existing->Type)) {
        co_await m_proxmox.LoadHostSshAsync(guard, *m_existing);
    } else {
        m_hostIdentityChoice.Replace(m_identities, std::nullopt);
        m_hostKeyChoice.Replace(m_sshKeys, std::nullopt);
        Changed();
    }
}

void EndpointEditorViewModel::ApplyExistingHostSsh(const std::optional<HostSshConfig>& config)
{
    if (!config) {
        m_hostIdentityChoice.Replace(m_identities, std::nullopt);
        m_hostKeyChoice.Replace(m_sshKeys, std::nullopt);
        Changed();
        return;
    }
    m_proxmox.HostSshPort = QString::number(config->Port);
    m_proxmox.HostSshUsername = config->Username.value_or(QString());
    // What was stored is no change of the user's.
    const bool edited = m_edited;
    selectHostSshMethod(static_cast<int>(m_proxmox.HostSshMethodValues.indexOf(config->Method)));
    m_edited = edited;
    m_hostIdentityChoice.Replace(
        m_identities, config->Method == AuthMethod::Identity ? std::optional(config->CredentialId) : std::nullopt);
    m_hostKeyChoice.Replace(m_sshKeys,
                            config->Method == AuthMethod::SshKey ? std::optional(config->CredentialId) : std::nullopt);
    Changed();
}

void EndpointEditorViewModel::ApplySshKeySelection()
{
    const auto key = m_sshKeyChoice.ChosenIn(m_sshKeys);
    if (!key) {
        m_publicKeyLine.clear();
        m_publicKeyFingerprint.clear();
        return;
    }
    const auto identity = Core::Ssh::SshKeyGenerator::ToPublicIdentity(key->PublicKeyBytes);
    m_publicKeyLine = identity.PublicKeyOpenSsh;
    m_publicKeyFingerprint = identity.FingerprintSha256;
}

void EndpointEditorViewModel::Wire(CredentialChoice& choice, CredentialKind kind, int slot, unsigned fields)
{
    choice.setParent(this);
    connect(&choice, &CredentialChoice::addRequested, this, [this, kind, slot] { OpenEditor(kind, slot); });
    connect(&choice, &CredentialChoice::picked, this, [this, fields] {
        Edited(fields);
        Changed();
    });
}

void EndpointEditorViewModel::OpenEditor(CredentialKind kind, int pickerSlot)
{
    if (!m_services.OpenEditor) {
        return;
    }
    QPointer<EndpointEditorViewModel> self(this);
    auto guard = Alive();
    m_services.OpenEditor(kind, [self, guard, pickerSlot](SavedCredential credential) {
        if (self && guard) {
            self->OnCredentialSaved(pickerSlot, credential);
        }
    });
}

void EndpointEditorViewModel::OnCredentialSaved(int pickerSlot, const SavedCredential& credential)
{
    // The new credential is chosen in the picker that added it; the other
    // picker of its kind keeps its choice.
    if (const auto* identity = std::get_if<IdentityCredential>(&credential)) {
        m_identities.append(*identity);
        const bool host = pickerSlot == HostIdentitySlot;
        m_identityChoice.Replace(m_identities, host ? m_identityChoice.ChosenId() : identity->Id);
        m_hostIdentityChoice.Replace(m_identities, host ? identity->Id : m_hostIdentityChoice.ChosenId());
    } else if (const auto* key = std::get_if<SshKeyCredential>(&credential)) {
        m_sshKeys.append(*key);
        const bool host = pickerSlot == HostKeySlot;
        m_sshKeyChoice.Replace(m_sshKeys, host ? m_sshKeyChoice.ChosenId() : key->Id);
        m_hostKeyChoice.Replace(m_sshKeys, host ? key->Id : m_hostKeyChoice.ChosenId());
    } else if (const auto* apiKey = std::get_if<ApiKeyCredential>(&credential)) {
        m_apiKeys.append(*apiKey);
        m_apiKeyChoice.Replace(m_apiKeys, apiKey->Id);
    }
    Changed();
}

void EndpointEditorViewModel::copyPublicKey()
{
    if (m_publicKeyLine.isEmpty()) {
        return;
    }
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(m_publicKeyLine);
    }
}

// ---- Save and delete --------------------------------------------------------

EndpointEditorSection& EndpointEditorViewModel::SectionOf(EndpointType type)
{
    if (IsProxmox(type)) {
        return m_proxmox;
    }
    if (type == EndpointType::WindowsRdp) {
        return m_rdp;
    }
    return m_ssh;
}

std::optional<SaveBlocker> EndpointEditorViewModel::FindSaveBlocker(EndpointType type, const EndpointAuth& auth)
{
    if (m_name.trimmed().isEmpty() || m_url.trimmed().isEmpty()) {
        return SaveBlocker{Text("editor.save.nameAndAddressRequired"), NameField | UrlField};
    }
    // A line break inside would become a second command or header line.
    if (Core::ControlCharacters::In(m_url.trimmed())) {
        return SaveBlocker{Text("input.controlCharacter.address"), UrlField};
    }
    if (auth.Username && Core::ControlCharacters::In(*auth.Username)) {
        return SaveBlocker{Text("input.controlCharacter.userName"), UsernameField};
    }
    // Nothing signs in to a demonstration endpoint and nothing is pinned for
    // it: its name, address and switches are all there is to save.
    if (IsDemoEndpoint()) {
        return std::nullopt;
    }
    auto& section = SectionOf(type);
    if (auto blocker = section.TestBlocker()) {
        return blocker;
    }
    if (!auth.IsValid()) {
        return SaveBlocker{Text("editor.save.authIncomplete"), CredentialField | MethodField};
    }
    // A method the kind does not offer (an old record's None, say) would
    // store an endpoint that nothing can log in to.
    if (!MethodsOffered(type).contains(SelectedAuthMethod())) {
        return SaveBlocker{Text("editor.save.methodNotOffered"), MethodField};
    }
    return section.AddressBlocker();
}

QCoro::Task<> EndpointEditorViewModel::SaveAsync()
{
    if (m_saving || m_deleting) {
        co_return;
    }
    m_errorFields = NoField;
    ClearStatus();
    const EndpointType type = SelectedType();
    const EndpointAuth auth = BuildAuth();
    if (const auto reason = FindSaveBlocker(type, auth)) {
        ShowError(Framework::Failures::Invalid(reason->Text), reason->Fields);
        co_return;
    }

    EndpointSavePlan plan;
    plan.Endpoint.Id = m_endpointId;
    plan.Endpoint.Type = type;
    plan.Endpoint.DisplayName = m_name.trimmed();
    plan.Endpoint.Url = m_url.trimmed();
    plan.Endpoint.Auth = auth;
    plan.Endpoint.IsEnabled = m_enabled;
    if (m_existing) {
        plan.Endpoint.AutoRefreshEnabled = m_existing->AutoRefreshEnabled;
        plan.Endpoint.RefreshIntervalSeconds = m_existing->RefreshIntervalSeconds;
        plan.Endpoint.IsDemo = m_existing->IsDemo;
    }
    plan.Editing = m_existing.has_value();
    // Only the pins of the saved kind: the certificate and the host-key store
    // each hold one pin per id, which a leftover of another kind would replace.
    SectionOf(type).AddToPlan(plan);
    const QUuid id = plan.Endpoint.Id;

    auto guard = Alive();
    QPointer<EndpointEditorViewModel> self(this);
    m_saving = true;
    Changed();
    try {
        co_await SaveEndpointAsync(Stores(), std::move(plan));
    } catch (const std::exception&) {
        if (self && guard) {
            m_saving = false;
            auto failure = Framework::Failures::FromException(std::current_exception());
            failure.Action = Text("editor.save.action");
            ShowError(failure, NoField);
            Changed();
        }
        co_return;
    }
    m_services.Tickets.Invalidate(id);
    if (!self || !guard) {
        co_return;
    }
    m_saving = false;
    Changed();
    Q_EMIT EndpointAdded();
    CloseSelf();
}

EndpointSaveStores EndpointEditorViewModel::Stores() const
{
    return {m_services.Endpoints, m_services.HostKeys, m_services.CertificateTrust, m_services.HostSsh};
}

QCoro::Task<> EndpointEditorViewModel::DeleteAsync()
{
    if (!m_existing || m_saving || m_deleting) {
        co_return;
    }
    auto guard = Alive();
    QPointer<EndpointEditorViewModel> self(this);
    const EndpointConfig existing = *m_existing;
    m_deleting = true;
    Changed();
    QString title = Text("editor.delete.title");
    QString message = Text("editor.delete.message", {existing.DisplayName});
    QString accept = Text("editor.delete.accept");
    QString cancel = Text("common.cancel");
    const bool confirmed =
        co_await m_services.Dialogs.ConfirmAsync(title, message, accept, cancel, true, guard.Token());
    if (!self || !guard) {
        co_return;
    }
    if (!confirmed) {
        m_deleting = false;
        Changed();
        co_return;
    }
    try {
        co_await DeleteEndpointAsync(Stores(), existing.Id);
    } catch (const std::exception&) {
        if (self && guard) {
            m_deleting = false;
            auto failure = Framework::Failures::FromException(std::current_exception());
            failure.Action = Text("editor.delete.action");
            ShowError(failure, NoField);
            Changed();
        }
        co_return;
    }
    if (!self || !guard) {
        co_return;
    }
    m_deleting = false;
    Changed();
    Q_EMIT EndpointAdded();
    CloseSelf();
}

} // namespace Tollgard::App::Pages::Editors
