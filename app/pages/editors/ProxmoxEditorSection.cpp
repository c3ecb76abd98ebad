#include "app/pages/editors/ProxmoxEditorSection.h"

#include "app/localization/AppStrings.h"
#include "app/pages/editors/EditorKinds.h"
#include "app/pages/editors/EditorTexts.h"
#include "app/pages/parts/credentials/CredentialLookup.h"
#include "app/pages/parts/EndpointTypeDisplay.h"
#include "core/proxmox/PbsService.h"
#include "core/proxmox/ProxmoxVeService.h"
#include "core/ssh/SshUrlParser.h"

#include <QUrl>

#include <limits>

namespace Tollgard::App::Pages::Editors {

using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointAuth;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Core::Host::HostSshConfig;
using Core::Monitoring::ConnectivityState;
using Core::Ssh::SshUrlParser;
using Theme::Tone;

namespace {

const QString PortNoteSeparator = QStringLiteral(" · ");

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

// ---- Section --------------------------------------------------------------

ProxmoxEditorSection::ProxmoxEditorSection(EditorSectionContext context) : EndpointEditorSection(std::move(context))
{
    m_hostSshMethodValues = MethodsOffered(EndpointType::Ssh);
    m_hostSshMethod.SetItems(MethodLabels(m_hostSshMethodValues));
    m_hostSshMethod.Index = 0;
}

void ProxmoxEditorSection::Assign(QString& member, const QString& text, void (ProxmoxEditorSection::*changed)())
{
    if (text != member) {
        member = text;
        m_edited(HostSshField);
        Q_EMIT(this->*changed)();
    }
}

void ProxmoxEditorSection::SetHostSshPort(const QString& text)
{
    Assign(m_hostSshPort, text, &ProxmoxEditorSection::hostSshPortChanged);
}

void ProxmoxEditorSection::SetHostSshUsername(const QString& text)
{
    Assign(m_hostSshUsername, text, &ProxmoxEditorSection::hostSshUsernameChanged);
}

bool ProxmoxEditorSection::SetMethodIndex(int index)
{
    if (index < -1 || index >= m_hostSshMethod.Items.size()) {
        index = -1;
    }
    if (index == m_hostSshMethod.Index) {
        return false;
    }
    m_hostSshMethod.Index = index;
    Q_EMIT hostSshMethodIndexChanged();
    return true;
}

void ProxmoxEditorSection::selectHostSshMethod(int index)
{
    if (SetMethodIndex(index)) {
        m_edited(HostSshField);
    }
}

std::optional<Framework::Failure> ProxmoxEditorSection::UrlProblem(EndpointType type, std::optional<QString>& warning)
{
    warning.reset();
    const int expected = type == EndpointType::ProxmoxVe ? 8006 : 8007;
    // Ports as plain digits: a culture's group separator has no place in an address.
    const QString expectedText = QString::number(expected);
    const QUrl url(Draft().Url.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) {
        return Framework::Failures::Invalid("editor.endpoint.invalidAddress", {expectedText});
    }
    if (url.port(443) == 443) {
        return Framework::Failures::Invalid("editor.endpoint.missingPort", {url.host(), expectedText});
    }
    if (url.port() != expected) {
        warning = Text("editor.endpoint.unexpectedPort",
                       {QString::number(url.port()), expectedText, EndpointTypeDisplay::Label(type)});
    }
    return std::nullopt;
}

AuthMethod ProxmoxEditorSection::SelectedHostSshMethod() const
{
    return m_hostSshMethod.Index >= 0 && m_hostSshMethod.Index < m_hostSshMethodValues.size()
               ? m_hostSshMethodValues.at(m_hostSshMethod.Index)
               : AuthMethod::SshKey;
}

std::int32_t ProxmoxEditorSection::HostSshPortValue() const
{
    bool ok = false;
    const qlonglong value = m_hostSshPort.trimmed().toLongLong(&ok);
    if (!ok || value < 1) {
        return 22;
    }
    return static_cast<std::int32_t>(std::min<qlonglong>(value, std::numeric_limits<std::int32_t>::max()));
}

bool ProxmoxEditorSection::HostSshInUse() const
{
    return SelectedHostSshMethod() == AuthMethod::SshKey ? SelectedHostSshKeyId().has_value()
                                                         : SelectedHostSshIdentityId().has_value();
}

bool ProxmoxEditorSection::HostSshSaved() const { return HostSshInUse() && !Draft().IsDemo; }

ConfirmedFingerprint ProxmoxEditorSection::CertificateTarget(const EditorDraft& draft) const
{
    const QUrl url(draft.Url.trimmed());
    return {{}, draft.Type, url.host(), url.port(443)};
}

ConfirmedFingerprint ProxmoxEditorSection::HostSshTarget(const EditorDraft& draft) const
{
    const auto hostPort = SshUrlParser::ParseHostPort(draft.Url.trimmed(), 22);
    return {{}, draft.Type, hostPort.Host, HostSshPortValue()};
}

QCoro::Task<> ProxmoxEditorSection::TestCertificateAsync()
{
    auto& line = m_certLine;
    if (line.IsTesting()) {
        co_return;
    }
    const EditorDraft draft = Draft();
    if (draft.Url.trimmed().isEmpty()) {
        line.ShowFailure(Framework::Failures::Invalid("editor.test.addressRequired"));
        co_return;
    }
    const EndpointType type = draft.Type;
    std::optional<QString> warning;
    if (const auto problem = UrlProblem(type, warning)) {
        line.ShowFailure(*problem);
        co_return;
    }
    const QString portNote = warning ? PortNoteSeparator + *warning : QString();
    auto guard = m_guard();
    const auto run = line.Begin(Text("editor.test.inProgress"));
    const QString url = draft.Url.trimmed();
    const EndpointAuth auth = draft.Auth;
    const bool complete = auth.IsValid() && auth.Method != AuthMethod::None;
    auto& probes = m_services.CertificateProbe;
    Framework::TlsIdentityFlow::Probe probe = [&probes, url](Core::Async::CancellationToken token) {
        return probes.ProbeAsync(url, token);
    };
    // Held to the certificate just confirmed: the credential goes nowhere else.
    std::optional<NodeCheck> checked;
    Framework::TlsIdentityFlow::Connect connect;
    if (complete) {
        EndpointConfig probeEndpoint;
        probeEndpoint.Id = draft.EndpointId;
        probeEndpoint.Type = type;
        probeEndpoint.DisplayName = draft.Name.trimmed().isEmpty() ? QStringLiteral("Test") : draft.Name.trimmed();
        probeEndpoint.Url = url;
        probeEndpoint.Auth = auth;
        connect = [this, &line, &checked, probeEndpoint](QString pinned, Core::Async::CancellationToken token) {
            return CheckHeldAsync(&line, &checked, probeEndpoint, std::move(pinned), std::move(token));
        };
    }
    const auto outcome = co_await m_trust.ConfirmCertificateAsync(
        guard, line, std::move(probe), CertificateTarget(draft), m_certificate, std::move(connect));
    if (!guard || (outcome.Problem && !outcome.Connected)) {
        co_return;
    }
    const QString seen = outcome.Fingerprint;
    if (!complete) {
        line.Show(Tone::Warning, Text("editor.test.certificateTrustedIncomplete", {seen, portNote}));
    } else if (outcome.Problem) {
        line.ShowFailure(*outcome.Problem);
    } else if (checked && checked->State == ConnectivityState::Reachable) {
        line.Show(Tone::Success, Text("editor.test.apiCheckPassed", {seen, portNote}));
    } else if (checked) {
        line.ShowFailure(
            Framework::Failures::FromPoll(*checked, Text("editor.test.apiCheckAction", {seen}), QUrl(url).host()));
    }
}

QCoro::Task<bool> ProxmoxEditorSection::CheckHeldAsync(TestStatusLine* line, std::optional<NodeCheck>* checked,
                                                       EndpointConfig endpoint, QString pinned,
                                                       Core::Async::CancellationToken token)
{
    line->Show(Tone::Neutral, Text("editor.test.apiCheckInProgress"));
    m_services.Tickets.Invalidate(endpoint.Id);
    *checked = co_await m_services.ApiCheck.CheckAsync(endpoint, pinned, token);
    co_return (*checked)->State == ConnectivityState::TrustMismatch;
}

QCoro::Task<> ProxmoxEditorSection::TestHostSshAsync()
{
    auto& line = m_hostSshLine;
    const EditorDraft draft = Draft();
    if (draft.Url.trimmed().isEmpty()) {
        line.ShowFailure(Framework::Failures::Invalid("editor.test.addressRequired"));
        co_return;
    }
    const auto hostPort = SshUrlParser::ParseHostPort(draft.Url.trimmed(), 22);
    SshLogin login{hostPort.Host, HostSshPortValue(), {}, std::nullopt, std::nullopt};
    if (SelectedHostSshMethod() == AuthMethod::SshKey) {
        login.Key = FindById(draft.SshKeys, SelectedHostSshKeyId());
        if (!login.Key || m_hostSshUsername.trimmed().isEmpty()) {
            line.ShowFailure(Framework::Failures::Invalid("editor.test.sshKeyRequired"));
            co_return;
        }
        login.Username = m_hostSshUsername.trimmed();
    } else {
        login.Identity = FindById(draft.Identities, SelectedHostSshIdentityId());
        if (!login.Identity) {
            line.ShowFailure(Framework::Failures::Invalid("editor.test.identityRequired"));
            co_return;
        }
        login.Username = login.Identity->Username;
    }
    if (line.IsTesting()) {
        co_return;
    }
    auto guard = m_guard();
    const auto run = line.Begin(Text("editor.test.inProgress"));
    co_await m_trust.RunSshTestAsync(guard, line, draft.Type, std::move(login), false, m_hostSsh);
}

QCoro::Task<> ProxmoxEditorSection::LoadHostSshAsync(Framework::Guard guard, EndpointConfig existing)
{
    std::optional<HostSshConfig> config;
    try {
        config = co_await m_services.HostSsh.GetAsync(existing.Id);
    } catch (const std::exception&) {
        co_return;
    }
    if (!guard) {
        co_return;
    }
    ApplyStoredHostSsh(config);
    if (config) {
        // The host-SSH pin shares the endpoint's id with its own SSH target.
        const auto host = SshUrlParser::ParseHostPort(existing.Url.trimmed(), 22);
        co_await m_trust.LoadPinAsync(guard, EndpointEditorTrust::PinStore::HostKeys, config->EndpointId,
                                      {{}, existing.Type, host.Host, config->Port}, m_hostSsh, m_hostSshLine,
                                      "editor.test.storedHostKey");
    }
}

void ProxmoxEditorSection::ApplyStoredHostSsh(const std::optional<HostSshConfig>& config)
{
    const EditorDraft draft = Draft();
    if (!config) {
        m_hostIdentityChoice.Replace(draft.Identities, std::nullopt);
        m_hostKeyChoice.Replace(draft.SshKeys, std::nullopt);
        return;
    }
    // What was stored is no change of the user's.
    if (const QString port = QString::number(config->Port); port != m_hostSshPort) {
        m_hostSshPort = port;
        Q_EMIT hostSshPortChanged();
    }
    if (const QString user = config->Username.value_or(QString()); user != m_hostSshUsername) {
        m_hostSshUsername = user;
        Q_EMIT hostSshUsernameChanged();
    }
    SetMethodIndex(static_cast<int>(m_hostSshMethodValues.indexOf(config->Method)));
    const bool identity = config->Method == AuthMethod::Identity;
    const bool key = config->Method == AuthMethod::SshKey;
    m_hostIdentityChoice.Replace(draft.Identities, identity ? std::optional(config->CredentialId) : std::nullopt);
    m_hostKeyChoice.Replace(draft.SshKeys, key ? std::optional(config->CredentialId) : std::nullopt);
}

std::optional<SaveBlocker> ProxmoxEditorSection::TestBlocker() const
{
    if (!m_certificate.Confirmed) {
        return SaveBlocker{Framework::Failures::Invalid("editor.save.certificateNotConfirmed"), TestField};
    }
    const bool hostSsh = HostSshSaved();
    if (hostSsh && !m_hostSsh.Confirmed) {
        return SaveBlocker{Framework::Failures::Invalid("editor.save.notTested"), TestField};
    }
    if (hostSsh && m_hostSsh.ProbeFailed) {
        return SaveBlocker{Framework::Failures::Invalid("editor.save.hostSshTestFailed"), TestField | HostSshField};
    }
    return std::nullopt;
}

std::optional<SaveBlocker> ProxmoxEditorSection::AddressBlocker()
{
    // The address rules of the certificate test hold for what is stored too:
    // the Proxmox clients refuse an address without TLS anyway.
    const EditorDraft draft = Draft();
    std::optional<QString> warning;
    if (auto problem = UrlProblem(draft.Type, warning)) {
        m_certLine.ShowFailure(*problem);
        return SaveBlocker{std::move(*problem), UrlField};
    }
    const bool hostSsh = HostSshSaved();
    if (hostSsh && HostSshPortValue() > 65535) {
        return SaveBlocker{Framework::Failures::Invalid("editor.save.portOutOfRange"), HostSshField};
    }
    // A confirmed fingerprint is only pinned for the peer it was taken from.
    if (!SameTarget(*m_certificate.Confirmed, CertificateTarget(draft)) ||
        (hostSsh && !SameTarget(*m_hostSsh.Confirmed, HostSshTarget(draft)))) {
        return SaveBlocker{Framework::Failures::Invalid("editor.save.testAgain"), UrlField | TestField | HostSshField};
    }
    return std::nullopt;
}

void ProxmoxEditorSection::AddToPlan(EndpointSavePlan& plan) const
{
    // Saved without host SSH, a node's stored access is taken off.
    plan.HostSshApplies = true;
    // A demonstration endpoint is never contacted and pins nothing.
    if (Draft().IsDemo) {
        return;
    }
    plan.CertificatePin = m_certificate.Confirmed->Fingerprint;
    if (!HostSshSaved()) {
        return;
    }
    HostSshConfig config;
    config.EndpointId = plan.Endpoint.Id;
    config.Port = HostSshPortValue();
    config.Method = SelectedHostSshMethod();
    if (config.Method == AuthMethod::SshKey) {
        config.CredentialId = *SelectedHostSshKeyId();
        if (!m_hostSshUsername.isEmpty()) {
            config.Username = m_hostSshUsername.trimmed();
        }
    } else {
        config.CredentialId = *SelectedHostSshIdentityId();
    }
    plan.HostSsh = config;
    plan.HostSshPin = m_hostSsh.Confirmed->Fingerprint;
}

QCoro::Task<> ProxmoxEditorSection::LoadPinsAsync(Framework::Guard guard, EndpointConfig existing)
{
    if (!IsProxmox(existing.Type)) {
        co_return;
    }
    const QUrl url(existing.Url.trimmed());
    co_await m_trust.LoadPinAsync(guard, EndpointEditorTrust::PinStore::Certificates, existing.Id,
                                  {{}, existing.Type, url.host(), url.port(443)}, m_certificate, m_certLine,
                                  "editor.test.certificateTrusted");
}

} // namespace Tollgard::App::Pages::Editors
