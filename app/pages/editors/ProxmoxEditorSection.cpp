#include "app/pages/editors/ProxmoxEditorSection.h"

#include "app/localization/AppStrings.h"
#include "app/pages/editors/EndpointEditorViewModel.h"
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
using Localization::Text;
using Theme::Tone;
using Test = EndpointEditorViewModel::Test;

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

bool ProxmoxEditorSection::ValidateUrl(EndpointType type, std::optional<QString>& warning)
{
    warning.reset();
    auto& line = m_form.Line(Test::Cert);
    const int expected = type == EndpointType::ProxmoxVe ? 8006 : 8007;
    // Ports as plain digits: a culture's group separator has no place in an address.
    const QString expectedText = QString::number(expected);
    const QUrl url(m_form.Url().trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) {
        line.ShowFailure(Framework::Failures::Invalid(Text("editor.endpoint.invalidAddress", {expectedText})));
        return false;
    }
    if (url.port(443) == 443) {
        line.ShowFailure(Framework::Failures::Invalid(Text("editor.endpoint.missingPort", {url.host(), expectedText})));
        return false;
    }
    if (url.port() != expected) {
        warning = Text("editor.endpoint.unexpectedPort",
                       {QString::number(url.port()), expectedText, EndpointTypeDisplay::Label(type)});
    }
    return true;
}

AuthMethod ProxmoxEditorSection::SelectedHostSshMethod() const
{
    return HostSshMethod.Index >= 0 && HostSshMethod.Index < HostSshMethodValues.size()
               ? HostSshMethodValues.at(HostSshMethod.Index)
               : AuthMethod::SshKey;
}

std::int32_t ProxmoxEditorSection::HostSshPortValue() const
{
    bool ok = false;
    const qlonglong value = HostSshPort.trimmed().toLongLong(&ok);
    if (!ok || value < 1) {
        return 22;
    }
    return static_cast<std::int32_t>(std::min<qlonglong>(value, std::numeric_limits<std::int32_t>::max()));
}

bool ProxmoxEditorSection::HostSshInUse() const
{
    return SelectedHostSshMethod() == AuthMethod::SshKey ? m_form.SelectedHostSshKeyId().has_value()
                                                         : m_form.SelectedHostSshIdentityId().has_value();
}

bool ProxmoxEditorSection::HostSshSaved() const { return HostSshInUse() && !m_form.IsDemoEndpoint(); }

ConfirmedFingerprint ProxmoxEditorSection::CertificateTarget() const
{
    const QUrl url(m_form.Url().trimmed());
    return {{}, m_form.SelectedType(), url.host(), url.port(443)};
}

ConfirmedFingerprint ProxmoxEditorSection::HostSshTarget() const
{
    const auto hostPort = SshUrlParser::ParseHostPort(m_form.Url().trimmed(), 22);
    return {{}, m_form.SelectedType(), hostPort.Host, HostSshPortValue()};
}

QCoro::Task<> ProxmoxEditorSection::TestCertificateAsync()
{
    auto& line = m_form.Line(Test::Cert);
    if (line.IsTesting()) {
        co_return;
    }
    if (m_form.Url().trimmed().isEmpty()) {
        line.ShowFailure(Framework::Failures::Invalid(Text("editor.test.addressRequired")));
        co_return;
    }
    const EndpointType type = m_form.SelectedType();
    std::optional<QString> warning;
    if (!ValidateUrl(type, warning)) {
        co_return;
    }
    const QString portNote = warning ? PortNoteSeparator + *warning : QString();
    auto guard = m_form.PageGuard();
    const auto run = line.Begin(Text("editor.test.inProgress"));
    const QString url = m_form.Url().trimmed();
    const EndpointAuth auth = m_form.BuildAuth();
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
        probeEndpoint.Id = m_form.EndpointId();
        probeEndpoint.Type = type;
        probeEndpoint.DisplayName =
            m_form.Name().trimmed().isEmpty() ? QStringLiteral("Test") : m_form.Name().trimmed();
        probeEndpoint.Url = url;
        probeEndpoint.Auth = auth;
        connect = [this, &line, &checked, probeEndpoint](QString pinned, Core::Async::CancellationToken token) {
            return CheckHeldAsync(&line, &checked, probeEndpoint, std::move(pinned), std::move(token));
        };
    }
    const auto outcome = co_await m_trust.ConfirmCertificateAsync(guard, line, std::move(probe), CertificateTarget(),
                                                                  m_certificate, std::move(connect));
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
    auto& line = m_form.Line(Test::HostSsh);
    if (m_form.Url().trimmed().isEmpty()) {
        line.ShowFailure(Framework::Failures::Invalid(Text("editor.test.addressRequired")));
        co_return;
    }
    const auto hostPort = SshUrlParser::ParseHostPort(m_form.Url().trimmed(), 22);
    SshLogin login{hostPort.Host, HostSshPortValue(), {}, std::nullopt, std::nullopt};
    if (SelectedHostSshMethod() == AuthMethod::SshKey) {
        login.Key = FindById(m_form.SshKeys(), m_form.SelectedHostSshKeyId());
        if (!login.Key || HostSshUsername.trimmed().isEmpty()) {
            line.ShowFailure(Framework::Failures::Invalid(Text("editor.test.sshKeyRequired")));
            co_return;
        }
        login.Username = HostSshUsername.trimmed();
    } else {
        login.Identity = FindById(m_form.Identities(), m_form.SelectedHostSshIdentityId());
        if (!login.Identity) {
            line.ShowFailure(Framework::Failures::Invalid(Text("editor.test.identityRequired")));
            co_return;
        }
        login.Username = login.Identity->Username;
    }
    if (line.IsTesting()) {
        co_return;
    }
    auto guard = m_form.PageGuard();
    const auto run = line.Begin(Text("editor.test.inProgress"));
    co_await m_trust.RunSshTestAsync(guard, line, m_form.SelectedType(), std::move(login), false, m_hostSsh);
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
    m_form.ApplyExistingHostSsh(config);
    if (config) {
        // The host-SSH pin shares the endpoint's id with its own SSH target.
        const auto host = SshUrlParser::ParseHostPort(existing.Url.trimmed(), 22);
        co_await m_trust.LoadPinAsync(guard, EndpointEditorTrust::PinStore::HostKeys, config->EndpointId,
                                      {{}, existing.Type, host.Host, config->Port}, m_hostSsh,
                                      m_form.Line(Test::HostSsh), "editor.test.storedHostKey");
    }
}

std::optional<SaveBlocker> ProxmoxEditorSection::TestBlocker() const
{
    if (!m_certificate.Confirmed) {
        return SaveBlocker{Text("editor.save.certificateNotConfirmed"), TestField};
    }
    const bool hostSsh = HostSshSaved();
    if (hostSsh && !m_hostSsh.Confirmed) {
        return SaveBlocker{Text("editor.save.notTested"), TestField};
    }
    if (hostSsh && m_hostSsh.ProbeFailed) {
        return SaveBlocker{Text("editor.save.hostSshTestFailed"), TestField | HostSshField};
    }
    return std::nullopt;
}

std::optional<SaveBlocker> ProxmoxEditorSection::AddressBlocker()
{
    // The address rules of the certificate test hold for what is stored too:
    // the Proxmox clients refuse an address without TLS anyway.
    std::optional<QString> warning;
    if (!ValidateUrl(m_form.SelectedType(), warning)) {
        return SaveBlocker{m_form.Line(Test::Cert).Text(), UrlField};
    }
    const bool hostSsh = HostSshSaved();
    if (hostSsh && HostSshPortValue() > 65535) {
        return SaveBlocker{Text("editor.save.portOutOfRange"), HostSshField};
    }
    // A confirmed fingerprint is only pinned for the peer it was taken from.
    if (!SameTarget(*m_certificate.Confirmed, CertificateTarget()) ||
        (hostSsh && !SameTarget(*m_hostSsh.Confirmed, HostSshTarget()))) {
        return SaveBlocker{Text("editor.save.testAgain"), UrlField | TestField | HostSshField};
    }
    return std::nullopt;
}

void ProxmoxEditorSection::AddToPlan(EndpointSavePlan& plan) const
{
    // Saved without host SSH, a node's stored access is taken off.
    plan.HostSshApplies = true;
    // A demonstration endpoint is never contacted and pins nothing.
    if (m_form.IsDemoEndpoint()) {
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
        config.CredentialId = *m_form.SelectedHostSshKeyId();
        if (!HostSshUsername.isEmpty()) {
            config.Username = HostSshUsername.trimmed();
        }
    } else {
        config.CredentialId = *m_form.SelectedHostSshIdentityId();
    }
    plan.HostSsh = config;
    plan.HostSshPin = m_hostSsh.Confirmed->Fingerprint;
}

QCoro::Task<> ProxmoxEditorSection::LoadPinsAsync(Framework::Guard guard, EndpointConfig existing)
{
    if (!EndpointEditorViewModel::IsProxmox(existing.Type)) {
        co_return;
    }
    const QUrl url(existing.Url.trimmed());
    co_await m_trust.LoadPinAsync(guard, EndpointEditorTrust::PinStore::Certificates, existing.Id,
                                  {{}, existing.Type, url.host(), url.port(443)}, m_certificate,
                                  m_form.Line(Test::Cert), "editor.test.certificateTrusted");
}

} // namespace Tollgard::App::Pages::Editors
