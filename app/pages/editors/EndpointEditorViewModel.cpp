#include "app/pages/editors/EndpointEditorViewModel.h"

#include "app/framework/DialogService.h"
#include "app/framework/Navigator.h"
#include "app/framework/HostIdentity.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/CredentialLookup.h"
#include "app/pages/parts/EndpointTypeDisplay.h"
#include "app/pages/editors/EditorTexts.h"
#include "core/proxmox/PbsService.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "core/ssh/PowerShell.h"
#include "core/ssh/SshKeyGenerator.h"
#include "core/ssh/SshUrlParser.h"
#include "core/tls/RdpTrustKey.h"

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
using Core::Monitoring::ConnectivityState;
using Core::Ssh::SshAuthProbeStatus;
using Core::Ssh::SshUrlParser;
using Core::Tls::TlsProbeStatus;
using Localization::AppStrings;
using Pages::EndpointTypeDisplay;

namespace {

const QString PortNoteSeparator = QStringLiteral(" · ");

bool IsProxmox(EndpointType type) { return type == EndpointType::ProxmoxVe || type == EndpointType::Pbs; }

bool IsSshKind(EndpointType type)
{
    return type == EndpointType::Ssh || type == EndpointType::WindowsSsh || type == EndpointType::Esxi;
}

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

// The host-SSH port as typed: a number of at least 1, else the SSH default.
// Range is checked by the save, which refuses what no TCP port can be.
std::int32_t ParsePort(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 1) {
        return 22;
    }
    return static_cast<std::int32_t>(std::min<qlonglong>(value, std::numeric_limits<std::int32_t>::max()));
}

// A trust store that holds one certificate for the one call it serves.
class ConfirmedCertificateStore final : public Core::Tls::ICertificateTrustStore {
public:
    explicit ConfirmedCertificateStore(QString fingerprint) : m_fingerprint(std::move(fingerprint)) {}
    QCoro::Task<std::optional<QString>> GetFingerprintAsync(QUuid) override
    {
        std::optional<QString> pin = m_fingerprint;
        co_return pin;
    }
    QCoro::Task<> SaveFingerprintAsync(QUuid, QString) override { co_return; }

private:
    QString m_fingerprint;
};

} // namespace

// ---- Pinned API check -----------------------------------------------------

PinnedNodeCheck::PinnedNodeCheck(Core::Credentials::ICredentialStore& credentials,
                                 Core::Proxmox::HttpHandlerFactory handlerFactory)
    : m_credentials(credentials), m_handlerFactory(std::move(handlerFactory))
{
}

Core::Monitoring::PollTask<Core::Proxmox::ProxmoxNodeStatus> PinnedNodeCheck::CheckAsync(
    EndpointConfig endpoint, QString confirmedCertificate, Core::Async::CancellationToken token)
{
    // The login of an identity goes through the ticket service, which reads
    // the pin too: it gets the confirmed certificate as well, and a cache of
    // its own so that no ticket from the check outlives it.
    ConfirmedCertificateStore pin(std::move(confirmedCertificate));
    auto tickets = std::make_shared<Core::Proxmox::ProxmoxTicketAuthService>(pin, m_credentials, m_handlerFactory);
    if (endpoint.Type == EndpointType::Pbs) {
        Core::Proxmox::PbsService service(pin, m_credentials, m_handlerFactory, tickets);
        auto result = co_await service.GetNodeStatusAsync(std::move(endpoint), std::move(token));
        co_return result;
    }
    Core::Proxmox::ProxmoxVeService service(pin, m_credentials, m_handlerFactory, tickets);
    auto result = co_await service.GetNodeStatusAsync(std::move(endpoint), std::move(token));
    co_return result;
}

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
    SetMethodItems(m_hostMethod, m_hostMethodValues, MethodsOffered(EndpointType::Ssh));
    m_hostMethod.Index = 0;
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

AuthMethod EndpointEditorViewModel::SelectedHostSshAuthMethod() const
{
    return m_hostMethod.Index >= 0 && m_hostMethod.Index < m_hostMethodValues.size()
               ? m_hostMethodValues.at(m_hostMethod.Index)
               : AuthMethod::SshKey;
}

EndpointAuth EndpointEditorViewModel::BuildAuth() const
{
    EndpointAuth auth;
    auth.Method = SelectedAuthMethod();
    switch (auth.Method) {
    case AuthMethod::ApiKey:
        auth.CredentialId = m_selectedApiKey;
        break;
    case AuthMethod::Identity:
        auth.CredentialId = m_selectedIdentity;
        break;
    case AuthMethod::SshKey:
        auth.CredentialId = m_selectedSshKey;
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
    if (index < -1 || index >= m_hostMethod.Items.size()) {
        index = -1;
    }
    if (index == m_hostMethod.Index) {
        return;
    }
    m_hostMethod.Index = index;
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

QString EndpointEditorViewModel::TestStatus(Test test) const { return m_status[static_cast<size_t>(test)].Text; }

Tone EndpointEditorViewModel::StatusToneOf(Test test) const { return m_status[static_cast<size_t>(test)].Tone; }

bool EndpointEditorViewModel::IsTesting(Test test) const { return m_testing[static_cast<size_t>(test)]; }

void EndpointEditorViewModel::SetStatus(Test test, Tone tone, QString text)
{
    m_status[static_cast<size_t>(test)] = Status{std::move(text), tone};
    // A test that passed answers "test first": that error goes.
    if (tone == Tone::Success && (m_errorFields & TestField) != 0) {
        m_errorFields = NoField;
        ClearStatus();
    }
    Changed();
}

void EndpointEditorViewModel::SetFailure(Test test, const Framework::Failure& failure)
{
    const auto view = Framework::Failures::Describe(failure);
    SetStatus(test, view.Tone, view.Text);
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

void EndpointEditorViewModel::SetHostSshPort(const QString& text) { Assign(m_hostSshPort, text, HostSshField); }

void EndpointEditorViewModel::SetHostSshUsername(const QString& text) { Assign(m_hostSshUsername, text, HostSshField); }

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

bool EndpointEditorViewModel::ValidateProxmoxUrl(EndpointType type, std::optional<QString>& warning)
{
    warning.reset();
    const int expected = type == EndpointType::ProxmoxVe ? 8006 : 8007;
    // Ports as plain digits: a culture's group separator has no place in an address.
    const QString expectedText = QString::number(expected);
    const QUrl url(m_url.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) {
        SetFailure(Test::Cert, Framework::Failures::Invalid(Text("editor.endpoint.invalidAddress", {expectedText})));
        return false;
    }
    if (url.port(443) == 443) {
        SetFailure(Test::Cert,
                   Framework::Failures::Invalid(Text("editor.endpoint.missingPort", {url.host(), expectedText})));
        return false;
    }
    if (url.port() != expected) {
        warning = Text("editor.endpoint.unexpectedPort",
                       {QString::number(url.port()), expectedText, EndpointTypeDisplay::Label(type)});
    }
    return true;
}

// ---- Credentials and pickers ---------------------------------------------

QCoro::Task<> EndpointEditorViewModel::LoadAllAsync()
{
    auto guard = Alive();
    // Taken before anything is read, so that no test runs ahead of the pins.
    auto pins = co_await m_pinLoad.AcquireAsync(guard.Token());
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
    // Pins already stored for the edited endpoint, each tied to the peer the
    // endpoint named when it was saved.
    const EndpointConfig existing = *m_existing;
    const EndpointType type = existing.Type;
    const auto ssh = SshUrlParser::ParseHostPort(existing.Url.trimmed(), 22);
    if (existing.Auth.Method == AuthMethod::SshKey ||
        (IsSshKind(type) && existing.Auth.Method == AuthMethod::Identity)) {
        ConfirmedFingerprint target{{}, type, ssh.Host, ssh.Port};
        co_await LoadPinAsync(Pin::HostKey, existing.Id, target);
    }
    if (IsProxmox(type)) {
        const QUrl url(existing.Url.trimmed());
        ConfirmedFingerprint target{{}, type, url.host(), url.port(443)};
        co_await LoadPinAsync(Pin::Certificate, existing.Id, target);
    }
    if (type == EndpointType::WindowsRdp) {
        const auto rdp = SshUrlParser::ParseHostPort(existing.Url.trimmed(), 3389);
        ConfirmedFingerprint target{{}, type, rdp.Host, rdp.Port};
        co_await LoadPinAsync(Pin::Rdp, existing.Id, target);
    }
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
    RefreshIdentityPicker(restore(AuthMethod::Identity));
    RefreshSshKeyPicker(restore(AuthMethod::SshKey));
    RefreshApiKeyPicker(restore(AuthMethod::ApiKey));
    Changed();
    if (m_existing && IsProxmox(m_existing->Type)) {
        const QUuid id = m_existing->Id;
        const QString address = m_existing->Url.trimmed();
        const EndpointType type = m_existing->Type;
        std::optional<HostSshConfig> config;
        try {
            config = co_await m_services.HostSsh.GetAsync(id);
        } catch (const std::exception&) {
            co_return;
        }
        if (!guard) {
            co_return;
        }
        ApplyExistingHostSsh(config);
        if (config) {
            // The host-SSH pin shares the endpoint's id with its own SSH target.
            const auto host = SshUrlParser::ParseHostPort(address, 22);
            ConfirmedFingerprint target{{}, type, host.Host, config->Port};
            co_await LoadPinAsync(Pin::HostSshKey, config->EndpointId, target);
        }
    } else {
        RefreshHostSshIdentityPicker(std::nullopt);
        RefreshHostSshKeyPicker(std::nullopt);
        Changed();
    }
}

void EndpointEditorViewModel::ApplyExistingHostSsh(const std::optional<HostSshConfig>& config)
{
    if (!config) {
        RefreshHostSshIdentityPicker(std::nullopt);
        RefreshHostSshKeyPicker(std::nullopt);
        Changed();
        return;
    }
    m_hostSshPort = QString::number(config->Port);
    m_hostSshUsername = config->Username.value_or(QString());
    // What was stored is no change of the user's.
    const bool edited = m_edited;
    selectHostSshMethod(static_cast<int>(m_hostMethodValues.indexOf(config->Method)));
    m_edited = edited;
    RefreshHostSshIdentityPicker(config->Method == AuthMethod::Identity ? std::optional(config->CredentialId)
                                                                        : std::nullopt);
    RefreshHostSshKeyPicker(config->Method == AuthMethod::SshKey ? std::optional(config->CredentialId) : std::nullopt);
    Changed();
}

namespace {

// How a picker is filled: the main pickers fall back to the first
// credential; the host-SSH pickers start with "no credential", which leaves
// host SSH off, and fall back to it.
enum class PickerKind { FallsBackToFirst, OffersNone };

// Fills a picker (its credentials' names, then the add-new entry) and
// chooses the credential to select; returns its position in the list (-1:
// none).
template<class T>
int Refill(Choice& picker, const QList<T>& list, const std::optional<QUuid>& select, PickerKind kind)
{
    const bool offersNone = kind == PickerKind::OffersNone;
    QStringList items;
    if (offersNone) {
        items.append(Text("editor.picker.none"));
    }
    for (const auto& credential : list) {
        items.append(credential.Name);
    }
    items.append(AppStrings::Get(QStringLiteral("editor.picker.addNew")));
    picker.Items = items;
    int position = -1;
    if (select) {
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).Id == *select) {
                position = i;
                break;
            }
        }
    }
    if (position < 0 && !offersNone && !list.isEmpty()) {
        position = 0;
    }
    picker.Index = offersNone ? position + 1 : position;
    return position;
}

template<class T>
std::optional<QUuid> IdAt(const QList<T>& list, int position)
{
    return position >= 0 && position < list.size() ? std::optional(list.at(position).Id) : std::nullopt;
}

} // namespace

void EndpointEditorViewModel::RefreshIdentityPicker(std::optional<QUuid> select)
{
    m_selectedIdentity =
        IdAt(m_identities, Refill(m_identityPicker, m_identities, select, PickerKind::FallsBackToFirst));
}

void EndpointEditorViewModel::RefreshSshKeyPicker(std::optional<QUuid> select)
{
    ApplySshKeySelection(Refill(m_sshKeyPicker, m_sshKeys, select, PickerKind::FallsBackToFirst));
}

void EndpointEditorViewModel::RefreshApiKeyPicker(std::optional<QUuid> select)
{
    m_selectedApiKey = IdAt(m_apiKeys, Refill(m_apiKeyPicker, m_apiKeys, select, PickerKind::FallsBackToFirst));
}

void EndpointEditorViewModel::RefreshHostSshIdentityPicker(std::optional<QUuid> select)
{
    m_selectedHostIdentity =
        IdAt(m_identities, Refill(m_hostIdentityPicker, m_identities, select, PickerKind::OffersNone));
}

void EndpointEditorViewModel::RefreshHostSshKeyPicker(std::optional<QUuid> select)
{
    m_selectedHostKey = IdAt(m_sshKeys, Refill(m_hostKeyPicker, m_sshKeys, select, PickerKind::OffersNone));
}

void EndpointEditorViewModel::ApplySshKeySelection(int index)
{
    if (index < 0 || index >= m_sshKeys.size()) {
        m_selectedSshKey.reset();
        m_publicKeyLine.clear();
        m_publicKeyFingerprint.clear();
        return;
    }
    const SshKeyCredential& key = m_sshKeys.at(index);
    m_selectedSshKey = key.Id;
    const auto identity = Core::Ssh::SshKeyGenerator::ToPublicIdentity(key.PublicKeyBytes);
    m_publicKeyLine = identity.PublicKeyOpenSsh;
    m_publicKeyFingerprint = identity.FingerprintSha256;
}

// Picker slots: which list and remembered choice a picker feeds.
namespace {
enum Slot { IdentitySlot, SshKeySlot, ApiKeySlot, HostIdentitySlot, HostKeySlot };
}

namespace {

// What a picker's selection change means: nothing for no position on a main
// picker; no credential for the first entry (or no position) of a host-SSH
// picker; the add form for the entry after the list; else that credential.
enum class PickOutcome { Nothing, AddNew, Chosen };

template<class T>
PickOutcome Pick(Choice& picker, const QList<T>& list, int index, PickerKind kind, std::optional<QUuid>& remembered)
{
    const bool offersNone = kind == PickerKind::OffersNone;
    if (index < 0 || (offersNone && index == 0)) {
        if (offersNone) {
            picker.Index = 0;
            remembered.reset();
        }
        return PickOutcome::Nothing;
    }
    picker.Index = index;
    const int position = offersNone ? index - 1 : index;
    if (position == list.size()) {
        return PickOutcome::AddNew;
    }
    if (position < list.size()) {
        remembered = list.at(position).Id;
        return PickOutcome::Chosen;
    }
    return PickOutcome::Nothing;
}

} // namespace

void EndpointEditorViewModel::pickIdentity(int index)
{
    if (Pick(m_identityPicker, m_identities, index, PickerKind::FallsBackToFirst, m_selectedIdentity) ==
        PickOutcome::AddNew) {
        OpenEditor(CredentialKind::Identity, IdentitySlot);
    }
    Edited(CredentialField);
    Changed();
}

void EndpointEditorViewModel::pickSshKey(int index)
{
    std::optional<QUuid> chosen = m_selectedSshKey;
    const auto outcome = Pick(m_sshKeyPicker, m_sshKeys, index, PickerKind::FallsBackToFirst, chosen);
    if (outcome == PickOutcome::AddNew) {
        OpenEditor(CredentialKind::SshKey, SshKeySlot);
    } else if (outcome == PickOutcome::Chosen) {
        // Also shows the chosen key's public line and fingerprint.
        ApplySshKeySelection(index);
    }
    Edited(CredentialField);
    Changed();
}

void EndpointEditorViewModel::pickApiKey(int index)
{
    if (Pick(m_apiKeyPicker, m_apiKeys, index, PickerKind::FallsBackToFirst, m_selectedApiKey) == PickOutcome::AddNew) {
        OpenEditor(CredentialKind::ApiKey, ApiKeySlot);
    }
    Edited(CredentialField);
    Changed();
}

void EndpointEditorViewModel::pickHostSshIdentity(int index)
{
    if (Pick(m_hostIdentityPicker, m_identities, index, PickerKind::OffersNone, m_selectedHostIdentity) ==
        PickOutcome::AddNew) {
        OpenEditor(CredentialKind::Identity, HostIdentitySlot);
    }
    Edited(HostSshField);
    Changed();
}

void EndpointEditorViewModel::pickHostSshKey(int index)
{
    if (Pick(m_hostKeyPicker, m_sshKeys, index, PickerKind::OffersNone, m_selectedHostKey) == PickOutcome::AddNew) {
        OpenEditor(CredentialKind::SshKey, HostKeySlot);
    }
    Edited(HostSshField);
    Changed();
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
    if (const auto* identity = std::get_if<IdentityCredential>(&credential)) {
        m_identities.append(*identity);
        if (pickerSlot == HostIdentitySlot) {
            RefreshIdentityPicker(m_selectedIdentity);
            RefreshHostSshIdentityPicker(identity->Id);
        } else {
            RefreshIdentityPicker(identity->Id);
            RefreshHostSshIdentityPicker(m_selectedHostIdentity);
        }
    } else if (const auto* key = std::get_if<SshKeyCredential>(&credential)) {
        m_sshKeys.append(*key);
        if (pickerSlot == HostKeySlot) {
            RefreshSshKeyPicker(m_selectedSshKey);
            RefreshHostSshKeyPicker(key->Id);
        } else {
            RefreshSshKeyPicker(key->Id);
            RefreshHostSshKeyPicker(m_selectedHostKey);
        }
    } else if (const auto* apiKey = std::get_if<ApiKeyCredential>(&credential)) {
        m_apiKeys.append(*apiKey);
        RefreshApiKeyPicker(apiKey->Id);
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

// ---- Trust ------------------------------------------------------------------

ConfirmedFingerprint EndpointEditorViewModel::CertTarget() const
{
    const QUrl url(m_url.trimmed());
    return {{}, SelectedType(), url.host(), url.port(443)};
}

ConfirmedFingerprint EndpointEditorViewModel::SshTargetOf(EndpointType type) const
{
    const auto hostPort = SshUrlParser::ParseHostPort(m_url.trimmed(), 22);
    return {{}, type, hostPort.Host, hostPort.Port};
}

ConfirmedFingerprint EndpointEditorViewModel::HostSshTarget() const
{
    const auto hostPort = SshUrlParser::ParseHostPort(m_url.trimmed(), 22);
    return {{}, SelectedType(), hostPort.Host, HostSshPortValue()};
}

ConfirmedFingerprint EndpointEditorViewModel::RdpTarget() const
{
    const auto hostPort = SshUrlParser::ParseHostPort(m_url.trimmed(), 3389);
    return {{}, EndpointType::WindowsRdp, hostPort.Host, hostPort.Port};
}

bool EndpointEditorViewModel::SameTarget(const ConfirmedFingerprint& a, const ConfirmedFingerprint& b)
{
    return a.Type == b.Type && a.Port == b.Port && a.Host.compare(b.Host, Qt::CaseInsensitive) == 0;
}

std::int32_t EndpointEditorViewModel::HostSshPortValue() const { return ParsePort(m_hostSshPort); }

bool EndpointEditorViewModel::HostSshInUse() const
{
    return SelectedHostSshAuthMethod() == AuthMethod::SshKey ? m_selectedHostKey.has_value()
                                                             : m_selectedHostIdentity.has_value();
}

QCoro::Task<> EndpointEditorViewModel::LoadPinAsync(Pin pin, QUuid id, ConfirmedFingerprint target)
{
    auto guard = Alive();
    std::optional<QString> stored;
    try {
        if (pin == Pin::HostKey || pin == Pin::HostSshKey) {
            stored = co_await m_services.HostKeys.GetFingerprintAsync(id);
        } else {
            // The RDP pin is read under the same key the RDP console reads.
            const QUuid key = pin == Pin::Rdp ? Core::Tls::RdpTrustKey(id) : id;
            stored = co_await m_services.CertificateTrust.GetFingerprintAsync(key);
        }
    } catch (const std::exception&) {
        // An unreadable pin leaves the field empty: the user tests again.
        co_return;
    }
    if (!guard || !stored) {
        co_return;
    }
    // A confirmation made on the page meanwhile is newer than the stored pin:
    // the load never replaces it, nor the status line of a test that runs
    // (whose confirmation, when it comes, replaces the pin in turn).
    std::optional<ConfirmedFingerprint>* field = nullptr;
    Test label = Test::Cert;
    QString text;
    switch (pin) {
    case Pin::HostKey:
        field = &m_trustedSsh;
        label = SelectedAuthMethod() == AuthMethod::Identity ? Test::IdentitySsh : Test::SshKey;
        text = Text("editor.test.storedHostKey", {*stored});
        break;
    case Pin::HostSshKey:
        field = &m_trustedHostSsh;
        label = Test::HostSsh;
        text = Text("editor.test.storedHostKey", {*stored});
        break;
    case Pin::Certificate:
        field = &m_trustedCert;
        label = Test::Cert;
        text = Text("editor.test.certificateTrusted", {*stored});
        break;
    case Pin::Rdp:
        field = &m_trustedRdp;
        label = Test::Rdp;
        text = Text("editor.test.certificateTrusted", {*stored});
        break;
    }
    if (field->has_value()) {
        co_return;
    }
    target.Fingerprint = *stored;
    *field = target;
    if (!IsTesting(label)) {
        SetStatus(label, Tone::Neutral, text);
    }
}

namespace {

// The trusted value to compare a probe with: only a fingerprint taken from
// the same peer counts; one from another kind, host or port is a first use.
std::optional<QString> TrustedFor(const std::optional<ConfirmedFingerprint>& field, const ConfirmedFingerprint& target,
                                  bool (*same)(const ConfirmedFingerprint&, const ConfirmedFingerprint&))
{
    if (field && same(*field, target)) {
        return field->Fingerprint;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<QString>> EndpointEditorViewModel::TrustedAfterPinsAsync(
    Framework::Guard guard, std::optional<ConfirmedFingerprint> EndpointEditorViewModel::*field,
    ConfirmedFingerprint target)
{
    std::optional<QString> trusted;
    try {
        auto loaded = co_await m_pinLoad.AcquireAsync(guard.Token());
    } catch (const Core::Async::OperationCanceledError&) {
        // The page closed while its pins were read: the caller stops.
        co_return trusted;
    }
    if (guard) {
        trusted = TrustedFor(this->*field, target, &SameTarget);
    }
    co_return trusted;
}

std::shared_ptr<void> EndpointEditorViewModel::BeginTest(Test test)
{
    const auto index = static_cast<size_t>(test);
    m_testing[index] = true;
    SetStatus(test, Tone::Neutral, Text("editor.test.inProgress"));
    // Released when the test's coroutine ends, however it ends.
    QPointer<EndpointEditorViewModel> self(this);
    return std::shared_ptr<void>(nullptr, [self, guard = Alive(), index](void*) {
        if (self && guard) {
            self->m_testing[index] = false;
            self->Changed();
        }
    });
}

QCoro::Task<> EndpointEditorViewModel::TestCertificateAsync()
{
    const Test test = Test::Cert;
    if (m_testing[static_cast<size_t>(test)]) {
        co_return;
    }
    if (m_url.trimmed().isEmpty()) {
        SetFailure(test, Framework::Failures::Invalid(Text("editor.test.addressRequired")));
        co_return;
    }
    const EndpointType type = SelectedType();
    std::optional<QString> warning;
    if (!ValidateProxmoxUrl(type, warning)) {
        co_return;
    }
    const QString portNote = warning ? PortNoteSeparator + *warning : QString();
    auto guard = Alive();
    const auto run = BeginTest(test);
    const QString url = m_url.trimmed();
    const ConfirmedFingerprint target = CertTarget();
    auto probe = co_await m_services.CertificateProbe.ProbeAsync(url, guard.Token());
    if (!guard) {
        co_return;
    }
    const auto field = &EndpointEditorViewModel::m_trustedCert;
    const auto confirmed = co_await ConfirmCertificateAsync(test, probe, target, field);
    if (!guard || !confirmed) {
        co_return;
    }
    const QString seen = *confirmed;
    const EndpointAuth auth = BuildAuth();
    if (!auth.IsValid() || auth.Method == AuthMethod::None) {
        SetStatus(test, Tone::Warning, Text("editor.test.certificateTrustedIncomplete", {seen, portNote}));
        co_return;
    }
    SetStatus(test, Tone::Neutral, Text("editor.test.apiCheckInProgress"));
    EndpointConfig probeEndpoint;
    probeEndpoint.Id = m_endpointId;
    probeEndpoint.Type = type;
    probeEndpoint.DisplayName = m_name.trimmed().isEmpty() ? QStringLiteral("Test") : m_name.trimmed();
    probeEndpoint.Url = url;
    probeEndpoint.Auth = auth;
    m_services.Tickets.Invalidate(probeEndpoint.Id);
    // Held to the certificate just confirmed: the credential goes nowhere else.
    auto result = co_await m_services.ApiCheck.CheckAsync(probeEndpoint, seen, guard.Token());
    if (!guard) {
        co_return;
    }
    if (result.State == ConnectivityState::Reachable) {
        SetStatus(test, Tone::Success, Text("editor.test.apiCheckPassed", {seen, portNote}));
    } else {
        SetFailure(test,
                   Framework::Failures::FromPoll(result, Text("editor.test.apiCheckAction", {seen}), QUrl(url).host()));
    }
}

QCoro::Task<> EndpointEditorViewModel::TestSshKeyAsync()
{
    if (m_url.trimmed().isEmpty() || m_sshUsername.trimmed().isEmpty()) {
        SetFailure(Test::SshKey, Framework::Failures::Invalid(Text("editor.test.addressAndUserRequired")));
        co_return;
    }
    const auto key = FindById(m_sshKeys, m_selectedSshKey);
    if (!key) {
        SetFailure(Test::SshKey, Framework::Failures::Invalid(Text("editor.test.sshKeyRequired")));
        co_return;
    }
    const auto hostPort = SshUrlParser::ParseHostPort(m_url.trimmed(), 22);
    SshTarget target{hostPort.Host, hostPort.Port, m_sshUsername.trimmed(), std::nullopt, key};
    co_await RunSshTestAsync(Test::SshKey, target, false);
}

QCoro::Task<> EndpointEditorViewModel::TestIdentitySshAsync()
{
    if (m_url.trimmed().isEmpty()) {
        SetFailure(Test::IdentitySsh, Framework::Failures::Invalid(Text("editor.test.identityAddressRequired")));
        co_return;
    }
    const auto identity = FindById(m_identities, m_selectedIdentity);
    if (!identity) {
        SetFailure(Test::IdentitySsh, Framework::Failures::Invalid(Text("editor.test.identityRequired")));
        co_return;
    }
    const auto hostPort = SshUrlParser::ParseHostPort(m_url.trimmed(), 22);
    SshTarget target{hostPort.Host, hostPort.Port, identity->Username, identity, std::nullopt};
    co_await RunSshTestAsync(Test::IdentitySsh, target, false);
}

QCoro::Task<> EndpointEditorViewModel::TestHostSshAsync()
{
    if (m_url.trimmed().isEmpty()) {
        SetFailure(Test::HostSsh, Framework::Failures::Invalid(Text("editor.test.addressRequired")));
        co_return;
    }
    const auto hostPort = SshUrlParser::ParseHostPort(m_url.trimmed(), 22);
    SshTarget target{hostPort.Host, HostSshPortValue(), {}, std::nullopt, std::nullopt};
    if (SelectedHostSshAuthMethod() == AuthMethod::SshKey) {
        target.Key = FindById(m_sshKeys, m_selectedHostKey);
        if (!target.Key || m_hostSshUsername.trimmed().isEmpty()) {
            SetFailure(Test::HostSsh, Framework::Failures::Invalid(Text("editor.test.sshKeyRequired")));
            co_return;
        }
        target.Username = m_hostSshUsername.trimmed();
    } else {
        target.Identity = FindById(m_identities, m_selectedHostIdentity);
        if (!target.Identity) {
            SetFailure(Test::HostSsh, Framework::Failures::Invalid(Text("editor.test.identityRequired")));
            co_return;
        }
        target.Username = target.Identity->Username;
    }
    co_await RunSshTestAsync(Test::HostSsh, target, true);
}

QCoro::Task<> EndpointEditorViewModel::RunSshTestAsync(Test test, SshTarget target, bool hostSsh)
{
    if (m_testing[static_cast<size_t>(test)]) {
        co_return;
    }
    auto guard = Alive();
    const auto run = BeginTest(test);
    const ConfirmedFingerprint peer{{}, SelectedType(), target.Host, target.Port};
    auto probe = co_await m_services.HostKeyProbe.ProbeFingerprintOnlyAsync(target.Host, target.Port, target.Username,
                                                                            guard.Token());
    if (!guard) {
        co_return;
    }
    const auto presented = Framework::PresentedIdentity::FromSsh(probe, Text("editor.test.sshAction"), target.Host);
    const auto trustedField =
        hostSsh ? &EndpointEditorViewModel::m_trustedHostSsh : &EndpointEditorViewModel::m_trustedSsh;
    const std::optional<QString> trusted = co_await TrustedAfterPinsAsync(guard, trustedField, peer);
    if (!guard) {
        co_return;
    }
    Framework::HostIdentity identity(m_services.Dialogs);
    const auto settled = co_await identity.SettleAsync(trusted, presented, guard.Token());
    if (!guard) {
        co_return;
    }
    if (!settled.Trusted()) {
        SetFailure(test, *settled.Problem);
        co_return;
    }
    const QString seen = settled.Fingerprint;
    // The credential probe is held to the key just confirmed: a server that
    // shows another key by now is left before any credential is sent.
    std::optional<QString> expected = seen;
    Core::Ssh::SshHostProbeResult result;
    // A Windows endpoint is read through PowerShell: a host without it (a
    // Linux host chosen as Windows) would pass the login and fail every poll.
    const bool windows = !hostSsh && SelectedType() == EndpointType::WindowsSsh;
    if (windows) {
        const Core::Ssh::SshProbeCredential credential = target.Key
                                                             ? Core::Ssh::SshProbeCredential(*target.Key)
                                                             : Core::Ssh::SshProbeCredential(target.Identity->Password);
        const QString check = Core::Ssh::PowerShell::EncodedCommand(QStringLiteral("exit 0"));
        result = co_await m_services.HostKeyProbe.ProbeCommandAsync(target.Host, target.Port, target.Username,
                                                                    credential, seen, check, guard.Token());
    } else if (target.Key) {
        result = co_await m_services.HostKeyProbe.ProbeWithSshKeyAsync(target.Host, target.Port, target.Username,
                                                                       *target.Key, expected, guard.Token());
    } else {
        const QString password = target.Identity->Password;
        result = co_await m_services.HostKeyProbe.ProbeWithPasswordAsync(target.Host, target.Port, target.Username,
                                                                         password, expected, guard.Token());
    }
    if (!guard) {
        co_return;
    }
    std::optional<ConfirmedFingerprint>& field = hostSsh ? m_trustedHostSsh : m_trustedSsh;
    bool& failed = hostSsh ? m_hostSshProbeFailed : m_sshProbeFailed;
    if (result.FingerprintSha256 && *result.FingerprintSha256 != seen) {
        field.reset();
        failed = true;
        SetFailure(test, Framework::Failures::FromKind(Framework::Outcome::IdentityChanged, std::nullopt,
                                                       Text("editor.test.sshAction"), target.Host));
        co_return;
    }
    if (result.FingerprintSha256) {
        ConfirmedFingerprint confirmed = peer;
        confirmed.Fingerprint = *result.FingerprintSha256;
        field = confirmed;
    } else {
        field.reset();
    }
    failed = result.Status != SshAuthProbeStatus::Authenticated;
    switch (result.Status) {
    case SshAuthProbeStatus::Authenticated:
        SetStatus(test, Tone::Success, Text("editor.test.sshAuthenticated", {seen}));
        break;
    case SshAuthProbeStatus::AuthenticationFailed:
        SetStatus(test, Tone::Warning,
                  test == Test::IdentitySsh ? Text("editor.test.identityAuthFailed", {seen})
                                            : Text("editor.test.sshAuthFailed", {seen}));
        break;
    case SshAuthProbeStatus::CommandFailed:
        SetFailure(test, result.Kind == Framework::Outcome::HostError
                             ? Framework::Failures::Stated(Text("editor.test.noPowerShell", {target.Host}))
                             : Framework::Failures::FromKind(result.Kind, result.ErrorMessage,
                                                             Text("editor.test.sshAction"), target.Host));
        break;
    default:
        SetFailure(test, Framework::Failures::FromKind(result.Kind, result.ErrorMessage, Text("editor.test.sshAction"),
                                                       target.Host));
        break;
    }
}

QCoro::Task<> EndpointEditorViewModel::TestRdpAsync()
{
    const Test test = Test::Rdp;
    if (m_testing[static_cast<size_t>(test)]) {
        co_return;
    }
    if (m_url.trimmed().isEmpty()) {
        SetFailure(test, Framework::Failures::Invalid(Text("editor.test.addressRequired")));
        co_return;
    }
    auto guard = Alive();
    const auto run = BeginTest(test);
    const ConfirmedFingerprint target = RdpTarget();
    // No preconnection data: the editor tests the endpoint's own RDP server.
    auto probe = co_await m_services.RdpProbe.ProbeAsync(target.Host, target.Port, {}, std::nullopt);
    if (!guard) {
        co_return;
    }
    const auto field = &EndpointEditorViewModel::m_trustedRdp;
    const auto confirmed = co_await ConfirmCertificateAsync(test, probe, target, field);
    if (!guard || !confirmed) {
        co_return;
    }
    SetStatus(test, Tone::Success, Text("editor.test.certificateTrusted", {*confirmed}));
}

QCoro::Task<std::optional<QString>> EndpointEditorViewModel::ConfirmCertificateAsync(
    Test test, Core::Tls::TlsProbeResult probe, ConfirmedFingerprint target,
    std::optional<ConfirmedFingerprint> EndpointEditorViewModel::*field)
{
    const auto presented =
        Framework::PresentedIdentity::FromTls(probe, Text("editor.test.certificateAction"), target.Host);
    auto guard = Alive();
    const std::optional<QString> trusted = co_await TrustedAfterPinsAsync(guard, field, target);
    if (!guard) {
        co_return std::nullopt;
    }
    Framework::HostIdentity identity(m_services.Dialogs);
    const auto settled = co_await identity.SettleAsync(trusted, presented, guard.Token());
    if (!guard) {
        co_return std::nullopt;
    }
    if (!settled.Trusted()) {
        // Declining keeps whatever was confirmed or loaded before.
        SetFailure(test, *settled.Problem);
        co_return std::nullopt;
    }
    const QString seen = settled.Fingerprint;
    target.Fingerprint = seen;
    this->*field = target;
    std::optional<QString> confirmed = seen;
    co_return confirmed;
}

// ---- Save and delete --------------------------------------------------------

// A host key is confirmed by the test and pinned for these logins.
bool EndpointEditorViewModel::SshPinNeeded(EndpointType type) const
{
    const AuthMethod method = SelectedAuthMethod();
    return method == AuthMethod::SshKey || (IsSshKind(type) && method == AuthMethod::Identity);
}

// The first reason the form cannot be saved yet, as the text to show, in the
// order the user meets them; nothing when it can be saved.
std::optional<EndpointEditorViewModel::Blocker> EndpointEditorViewModel::SaveBlocker(EndpointType type,
                                                                                     const EndpointAuth& auth,
                                                                                     bool hostSshInUse)
{
    const AuthMethod method = SelectedAuthMethod();
    const bool sshKey = method == AuthMethod::SshKey;
    const bool sshIdentity = IsSshKind(type) && method == AuthMethod::Identity;
    const bool sshPinNeeded = SshPinNeeded(type);
    if (m_name.trimmed().isEmpty() || m_url.trimmed().isEmpty()) {
        return Blocker{Text("editor.save.nameAndAddressRequired"), NameField | UrlField};
    }
    // Nothing signs in to a demonstration endpoint and nothing is pinned for
    // it: its name, address and switches are all there is to save.
    if (IsDemoEndpoint()) {
        return std::nullopt;
    }
    if (sshKey && m_sshUsername.trimmed().isEmpty()) {
        return Blocker{Text("editor.save.userRequired"), UsernameField};
    }
    if (sshKey && !m_selectedSshKey) {
        return Blocker{Text("editor.save.sshKeyRequired"), CredentialField};
    }
    if (sshIdentity && !m_selectedIdentity) {
        return Blocker{Text("editor.save.identityRequired"), CredentialField};
    }
    if (sshPinNeeded && !m_trustedSsh) {
        return Blocker{Text("editor.save.notTested"), TestField};
    }
    if (sshPinNeeded && m_sshProbeFailed) {
        return Blocker{Text("editor.save.lastTestFailed"), TestField};
    }
    if (IsProxmox(type) && !m_trustedCert) {
        return Blocker{Text("editor.save.certificateNotConfirmed"), TestField};
    }
    if (type == EndpointType::WindowsRdp && !m_selectedIdentity) {
        return Blocker{Text("editor.save.identityRequired"), CredentialField};
    }
    if (type == EndpointType::WindowsRdp && !m_trustedRdp) {
        return Blocker{Text("editor.save.certificateNotConfirmed"), TestField};
    }
    if (hostSshInUse && !m_trustedHostSsh) {
        return Blocker{Text("editor.save.notTested"), TestField};
    }
    if (hostSshInUse && m_hostSshProbeFailed) {
        return Blocker{Text("editor.save.hostSshTestFailed"), TestField | HostSshField};
    }
    if (!auth.IsValid()) {
        return Blocker{Text("editor.save.authIncomplete"), CredentialField | MethodField};
    }
    // A method the kind does not offer (an old record's None, say) would
    // store an endpoint that nothing can log in to.
    if (!MethodsOffered(type).contains(method)) {
        return Blocker{Text("editor.save.methodNotOffered"), MethodField};
    }
    // The address rules of the certificate test hold for what is stored too:
    // the Proxmox clients refuse an address without TLS anyway.
    std::optional<QString> warning;
    if (IsProxmox(type) && !ValidateProxmoxUrl(type, warning)) {
        return Blocker{TestStatus(Test::Cert), UrlField};
    }
    if (hostSshInUse && HostSshPortValue() > 65535) {
        return Blocker{Text("editor.save.portOutOfRange"), HostSshField};
    }
    // A confirmed fingerprint is only pinned for the peer it was taken from.
    const bool stale = (sshPinNeeded && !SameTarget(*m_trustedSsh, SshTargetOf(type))) ||
                       (IsProxmox(type) && !SameTarget(*m_trustedCert, CertTarget())) ||
                       (type == EndpointType::WindowsRdp && !SameTarget(*m_trustedRdp, RdpTarget())) ||
                       (hostSshInUse && !SameTarget(*m_trustedHostSsh, HostSshTarget()));
    if (stale) {
        return Blocker{Text("editor.save.testAgain"), UrlField | TestField | HostSshField};
    }
    return std::nullopt;
}

QCoro::Task<> EndpointEditorViewModel::SaveAsync()
{
    if (m_saving || m_deleting) {
        co_return;
    }
    m_errorFields = NoField;
    ClearStatus();
    const EndpointType type = SelectedType();
    const bool hostSshInUse = IsProxmox(type) && HostSshInUse() && !IsDemoEndpoint();
    const EndpointAuth auth = BuildAuth();
    if (const auto reason = SaveBlocker(type, auth, hostSshInUse)) {
        ShowError(Framework::Failures::Invalid(reason->Text), reason->Fields);
        co_return;
    }

    EndpointConfig endpoint;
    endpoint.Id = m_endpointId;
    endpoint.Type = type;
    endpoint.DisplayName = m_name.trimmed();
    endpoint.Url = m_url.trimmed();
    endpoint.Auth = auth;
    endpoint.IsEnabled = m_enabled;
    if (m_existing) {
        endpoint.AutoRefreshEnabled = m_existing->AutoRefreshEnabled;
        endpoint.RefreshIntervalSeconds = m_existing->RefreshIntervalSeconds;
        endpoint.IsDemo = m_existing->IsDemo;
    }
    std::optional<HostSshConfig> hostConfig;
    if (hostSshInUse) {
        HostSshConfig config;
        config.EndpointId = endpoint.Id;
        config.Port = HostSshPortValue();
        config.Method = SelectedHostSshAuthMethod();
        if (config.Method == AuthMethod::SshKey) {
            config.CredentialId = *m_selectedHostKey;
            if (!m_hostSshUsername.isEmpty()) {
                config.Username = m_hostSshUsername.trimmed();
            }
        } else {
            config.CredentialId = *m_selectedHostIdentity;
        }
        hostConfig = config;
    }
    // Only the pins of the saved kind: the certificate and the host-key store
    // each hold one pin per id, which a leftover of another kind would replace.
    // A demonstration endpoint is never contacted and pins nothing.
    const bool pins = !IsDemoEndpoint();
    std::optional<QString> sshPin;
    if (pins && SshPinNeeded(type)) {
        sshPin = m_trustedSsh->Fingerprint;
    }
    std::optional<QString> certPin;
    if (pins && IsProxmox(type)) {
        certPin = m_trustedCert->Fingerprint;
    }
    std::optional<QString> rdpPin;
    if (pins && type == EndpointType::WindowsRdp) {
        rdpPin = m_trustedRdp->Fingerprint;
    }
    std::optional<QString> hostSshPin;
    if (hostSshInUse) {
        hostSshPin = m_trustedHostSsh->Fingerprint;
    }
    const bool editing = m_existing.has_value();

    auto guard = Alive();
    QPointer<EndpointEditorViewModel> self(this);
    m_saving = true;
    Changed();
    try {
        // Pins first and the endpoint last: a failed write never leaves a
        // stored endpoint that any certificate or host key would satisfy.
        if (sshPin) {
            co_await m_services.HostKeys.SaveFingerprintAsync(endpoint.Id, *sshPin);
        }
        if (certPin) {
            co_await m_services.CertificateTrust.SaveFingerprintAsync(endpoint.Id, *certPin);
        }
        if (rdpPin) {
            const QUuid key = Core::Tls::RdpTrustKey(endpoint.Id);
            co_await m_services.CertificateTrust.SaveFingerprintAsync(key, *rdpPin);
        }
        if (IsProxmox(type)) {
            if (hostConfig) {
                if (hostSshPin) {
                    co_await m_services.HostKeys.SaveFingerprintAsync(endpoint.Id, *hostSshPin);
                }
                co_await m_services.HostSsh.SaveAsync(*hostConfig);
            } else {
                co_await m_services.HostSsh.DeleteAsync(endpoint.Id);
            }
        }
        if (editing) {
            co_await m_services.Endpoints.UpdateAsync(endpoint);
        } else {
            co_await m_services.Endpoints.AddAsync(endpoint);
        }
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
    m_services.Tickets.Invalidate(endpoint.Id);
    if (!self || !guard) {
        co_return;
    }
    m_saving = false;
    Changed();
    Q_EMIT EndpointAdded();
    CloseSelf();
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
        // The host-SSH access goes first: left behind, it would name a
        // credential that then could never be deleted.
        co_await m_services.HostSsh.DeleteAsync(existing.Id);
        co_await m_services.Endpoints.DeleteAsync(existing.Id);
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
