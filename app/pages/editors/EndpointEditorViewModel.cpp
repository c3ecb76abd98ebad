#include "app/pages/editors/EndpointEditorViewModel.h"
#include "core/common/ControlCharacters.h"

#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/credentials/CredentialLookup.h"
#include "app/pages/parts/EndpointTypeDisplay.h"
#include "app/pages/editors/EditorTexts.h"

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
using Localization::AppStrings;
using Pages::EndpointTypeDisplay;

namespace {

// Picker slots: which picker an added credential is chosen in.
enum Slot { IdentitySlot, SshKeySlot, ApiKeySlot, HostIdentitySlot, HostKeySlot };

} // namespace

// ---- Page -----------------------------------------------------------------

EndpointEditorViewModel::EndpointEditorViewModel(EndpointEditorServices services,
                                                 std::optional<EndpointConfig> existing)
    : m_services(std::move(services)), m_existing(std::move(existing))
{
    // One id for the page's life: the tests address it and the save stores it.
    m_endpointId = m_existing ? m_existing->Id : QUuid::createUuid();
    m_ssh.setParent(this);
    m_proxmox.setParent(this);
    m_rdp.setParent(this);
    m_type.Items = EndpointTypeDisplay::AllLabels();
    m_methodValues = {AuthMethod::None, AuthMethod::ApiKey, AuthMethod::Identity, AuthMethod::SshKey};
    m_method.SetItems(MethodLabels(m_methodValues));
    Wire(m_identityChoice, CredentialKind::Identity, IdentitySlot, CredentialField);
    Wire(m_sshKeyChoice, CredentialKind::SshKey, SshKeySlot, CredentialField);
    Wire(m_apiKeyChoice, CredentialKind::ApiKey, ApiKeySlot, CredentialField);
    Wire(*m_proxmox.HostSshIdentityChoice(), CredentialKind::Identity, HostIdentitySlot, HostSshField);
    Wire(*m_proxmox.HostSshKeyChoice(), CredentialKind::SshKey, HostKeySlot, HostSshField);
    // The chosen key's public line shows below its picker.
    connect(&m_sshKeyChoice, &CredentialChoice::chosenChanged, this,
            [this] { m_ssh.ShowPublicKey(m_sshKeyChoice.ChosenIn(m_sshKeys)); });
    // A test's failure was about the credential it sent: another one chosen,
    // it no longer stands (the certificate test checks the node's API with
    // the form's login).
    const auto dropFailures = [this](CredentialChoice& choice, std::initializer_list<Test> tests) {
        connect(&choice, &CredentialChoice::chosenChanged, this, [this, lines = QList<Test>(tests)] {
            for (const Test test : lines) {
                Line(test).DropFailure();
            }
        });
    };
    dropFailures(m_identityChoice, {Test::IdentitySsh, Test::Cert});
    dropFailures(m_sshKeyChoice, {Test::SshKey});
    dropFailures(m_apiKeyChoice, {Test::Cert});
    dropFailures(*m_proxmox.HostSshIdentityChoice(), {Test::HostSsh});
    dropFailures(*m_proxmox.HostSshKeyChoice(), {Test::HostSsh});
    for (const Test test : {Test::Cert, Test::SshKey, Test::IdentitySsh, Test::HostSsh, Test::Rdp}) {
        connect(&Line(test), &TestStatusLine::passed, this, &EndpointEditorViewModel::OnTestPassed);
    }
    m_urlPlaceholder = UrlPlaceholderOf(EndpointType::ProxmoxVe);
    m_enabled = m_existing ? m_existing->IsEnabled : true;
    // The parts shown before any kind is chosen; each choice of a kind or a
    // method updates them.
    UpdateShown();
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
    Run(LoadAllAsync());
}

EndpointEditorViewModel::~EndpointEditorViewModel() = default;

EditorSectionContext EndpointEditorViewModel::SectionContext()
{
    return {m_services, m_trust, [this] { return Draft(); }, [this] { return Alive(); },
            [this](unsigned fields) { Edited(fields); }};
}

EditorDraft EndpointEditorViewModel::Draft() const
{
    return {m_endpointId,
            SelectedType(),
            m_name,
            m_url,
            m_sshUsername,
            BuildAuth(),
            IsDemoEndpoint(),
            m_identityChoice.ChosenId(),
            m_sshKeyChoice.ChosenId(),
            m_identities,
            m_sshKeys};
}

TestStatusLine& EndpointEditorViewModel::Line(Test test)
{
    // In the order of Test.
    TestStatusLine* const lines[] = {m_proxmox.CertTest(), m_ssh.SshKeyTest(), m_ssh.IdentitySshTest(),
                                     m_proxmox.HostSshTest(), m_rdp.RdpTest()};
    return *lines[static_cast<size_t>(test)];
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
    const QString userPlaceholder = SshUsernamePlaceholder();
    m_type.Index = index;
    Q_EMIT typeIndexChanged();
    const EndpointType type = SelectedType();
    // A demonstration endpoint is never contacted: it signs in with nothing,
    // whatever its kind.
    const QList<AuthMethod> offered = IsDemoEndpoint() ? QList<AuthMethod>{AuthMethod::None} : MethodsOffered(type);
    SetMethods(offered);
    if (!offered.contains(SelectedAuthMethod())) {
        SetMethodIndex(0);
    }
    if (const QString placeholder = UrlPlaceholderOf(type); placeholder != m_urlPlaceholder) {
        m_urlPlaceholder = placeholder;
        Q_EMIT urlPlaceholderChanged();
    }
    if (SshUsernamePlaceholder() != userPlaceholder) {
        Q_EMIT sshUsernamePlaceholderChanged();
    }
    UpdateShown();
    // Another kind asks for other fields and tests: no save error holds.
    Edited(~static_cast<unsigned>(NoField));
}

QString EndpointEditorViewModel::SshUsernamePlaceholder() const
{
    return Text(SelectedType() == EndpointType::WindowsSsh ? "editor.endpoint.windowsUsernamePlaceholder"
                                                           : "editor.endpoint.usernamePlaceholder");
}

void EndpointEditorViewModel::SetMethods(const QList<AuthMethod>& offered)
{
    const int index = m_method.Index;
    const QStringList items = m_method.Items;
    m_methodValues = offered;
    m_method.SetItems(MethodLabels(offered));
    if (m_method.Items != items) {
        Q_EMIT authMethodItemsChanged();
    }
    if (m_method.Index != index) {
        Q_EMIT authMethodIndexChanged();
    }
}

void EndpointEditorViewModel::SetMethodIndex(int index)
{
    m_method.Index = index;
    Q_EMIT authMethodIndexChanged();
}

void EndpointEditorViewModel::selectAuthMethod(int index)
{
    if (index < -1 || index >= m_method.Items.size()) {
        index = -1;
    }
    if (index == m_method.Index) {
        return;
    }
    SetMethodIndex(index);
    UpdateShown();
    Edited(MethodField | CredentialField | TestField);
}

void EndpointEditorViewModel::UpdateShown()
{
    static constexpr std::array<Signal, FormPartCount> Signals = {
        &EndpointEditorViewModel::certSectionShownChanged,
        &EndpointEditorViewModel::hostSshSectionShownChanged,
        &EndpointEditorViewModel::apiKeySectionShownChanged,
        &EndpointEditorViewModel::identitySectionShownChanged,
        &EndpointEditorViewModel::sshKeySectionShownChanged,
        &EndpointEditorViewModel::identitySshTestSectionShownChanged,
        &EndpointEditorViewModel::identityRdpTestSectionShownChanged,
    };
    const EndpointType type = SelectedType();
    const AuthMethod method = SelectedAuthMethod();
    for (size_t i = 0; i < m_shown.size(); ++i) {
        if (const bool shown = Shows(static_cast<Section>(i), type, method); shown != m_shown[i]) {
            m_shown[i] = shown;
            Q_EMIT(this->*Signals[i])();
        }
    }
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

void EndpointEditorViewModel::Assign(QString& member, const QString& text, unsigned fields, Signal changed)
{
    if (text != member) {
        member = text;
        Edited(fields);
        Q_EMIT(this->*changed)();
    }
}

void EndpointEditorViewModel::SetName(const QString& text)
{
    Assign(m_name, text, NameField, &EndpointEditorViewModel::nameChanged);
}

void EndpointEditorViewModel::SetUrl(const QString& text)
{
    Assign(m_url, text, UrlField, &EndpointEditorViewModel::urlChanged);
}

void EndpointEditorViewModel::SetEnabled(bool enabled)
{
    if (enabled != m_enabled) {
        m_enabled = enabled;
        Edited(NoField);
        Q_EMIT endpointEnabledChanged();
    }
}

void EndpointEditorViewModel::SetSshUsername(const QString& text)
{
    Assign(m_sshUsername, text, UsernameField, &EndpointEditorViewModel::sshUsernameChanged);
}

void EndpointEditorViewModel::SetBusy(bool& flag, bool value)
{
    const bool busy = IsBusy();
    flag = value;
    if (IsBusy() != busy) {
        Q_EMIT busyChanged();
    }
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
    if (m_existing && IsProxmox(m_existing->Type)) {
        co_await m_proxmox.LoadHostSshAsync(guard, *m_existing);
    } else {
        m_proxmox.ApplyStoredHostSsh(std::nullopt);
    }
}

void EndpointEditorViewModel::Wire(CredentialChoice& choice, CredentialKind kind, int slot, unsigned fields)
{
    connect(&choice, &CredentialChoice::addRequested, this, [this, kind, slot] { OpenEditor(kind, slot); });
    connect(&choice, &CredentialChoice::picked, this, [this, fields] { Edited(fields); });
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
        auto& hostChoice = *m_proxmox.HostSshIdentityChoice();
        m_identityChoice.Replace(m_identities, host ? m_identityChoice.ChosenId() : identity->Id);
        hostChoice.Replace(m_identities, host ? identity->Id : hostChoice.ChosenId());
    } else if (const auto* key = std::get_if<SshKeyCredential>(&credential)) {
        m_sshKeys.append(*key);
        const bool host = pickerSlot == HostKeySlot;
        auto& hostChoice = *m_proxmox.HostSshKeyChoice();
        m_sshKeyChoice.Replace(m_sshKeys, host ? m_sshKeyChoice.ChosenId() : key->Id);
        hostChoice.Replace(m_sshKeys, host ? key->Id : hostChoice.ChosenId());
    } else if (const auto* apiKey = std::get_if<ApiKeyCredential>(&credential)) {
        m_apiKeys.append(*apiKey);
        m_apiKeyChoice.Replace(m_apiKeys, apiKey->Id);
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
        return SaveBlocker{Framework::Failures::Invalid("editor.save.nameAndAddressRequired"), NameField | UrlField};
    }
    // A name appears in every sentence about the endpoint and in the logs.
    if (Core::ControlCharacters::In(m_name.trimmed())) {
        return SaveBlocker{Framework::Failures::Invalid("input.controlCharacter.name"), NameField};
    }
    // A line break inside would become a second command or header line.
    if (Core::ControlCharacters::In(m_url.trimmed())) {
        return SaveBlocker{Framework::Failures::Invalid("input.controlCharacter.address"), UrlField};
    }
    if (auth.Username && Core::ControlCharacters::In(*auth.Username)) {
        return SaveBlocker{Framework::Failures::Invalid("input.controlCharacter.userName"), UsernameField};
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
        return SaveBlocker{Framework::Failures::Invalid("editor.save.authIncomplete"), CredentialField | MethodField};
    }
    // A method the kind does not offer (an old record's None, say) would
    // store an endpoint that nothing can log in to.
    if (!MethodsOffered(type).contains(SelectedAuthMethod())) {
        return SaveBlocker{Framework::Failures::Invalid("editor.save.methodNotOffered"), MethodField};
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
        ShowError(reason->Problem, reason->Fields);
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
    SetBusy(m_saving, true);
    try {
        co_await SaveEndpointAsync(Stores(), std::move(plan));
    } catch (const std::exception&) {
        if (self && guard) {
            SetBusy(m_saving, false);
            auto failure = Framework::Failures::FromException(std::current_exception());
            failure.Action = Text("editor.save.action");
            ShowError(failure, NoField);
        }
        co_return;
    }
    m_services.Tickets.Invalidate(id);
    if (!self || !guard) {
        co_return;
    }
    SetBusy(m_saving, false);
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
    SetBusy(m_deleting, true);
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
        SetBusy(m_deleting, false);
        co_return;
    }
    try {
        co_await DeleteEndpointAsync(Stores(), existing.Id);
    } catch (const std::exception&) {
        if (self && guard) {
            SetBusy(m_deleting, false);
            auto failure = Framework::Failures::FromException(std::current_exception());
            failure.Action = Text("editor.delete.action");
            ShowError(failure, NoField);
        }
        co_return;
    }
    if (!self || !guard) {
        co_return;
    }
    SetBusy(m_deleting, false);
    Q_EMIT EndpointAdded();
    CloseSelf();
}

} // namespace Tollgard::App::Pages::Editors
