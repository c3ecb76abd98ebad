#include "app/pages/editors/RdpEditorSection.h"

#include "app/pages/editors/EditorTexts.h"
#include "core/ssh/SshUrlParser.h"

namespace Tollgard::App::Pages::Editors {

using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Core::Ssh::SshUrlParser;
using Theme::Tone;

ConfirmedFingerprint RdpEditorSection::Target() const
{
    const auto hostPort = SshUrlParser::ParseHostPort(Draft().Url.trimmed(), 3389);
    return {{}, EndpointType::WindowsRdp, hostPort.Host, hostPort.Port};
}

QCoro::Task<> RdpEditorSection::TestAsync()
{
    auto& line = m_line;
    if (line.IsTesting()) {
        co_return;
    }
    if (Draft().Url.trimmed().isEmpty()) {
        line.ShowFailure(Framework::Failures::Invalid("editor.test.addressRequired"));
        co_return;
    }
    auto guard = m_guard();
    const auto run = line.Begin(Text("editor.test.inProgress"));
    const ConfirmedFingerprint target = Target();
    auto& probes = m_services.RdpProbe;
    // No preconnection data: the editor tests the endpoint's own RDP server.
    Framework::TlsIdentityFlow::Probe probe = [&probes, target](Core::Async::CancellationToken token) {
        return probes.ProbeAsync(target.Host, target.Port, token, std::nullopt);
    };
    const auto outcome = co_await m_trust.ConfirmCertificateAsync(guard, line, std::move(probe), target, m_server);
    if (!guard || outcome.Problem) {
        co_return;
    }
    line.Show(Tone::Success, Text("editor.test.certificateTrusted", {outcome.Fingerprint}));
}

std::optional<SaveBlocker> RdpEditorSection::TestBlocker() const
{
    if (!Draft().IdentityId) {
        return SaveBlocker{Framework::Failures::Invalid("editor.save.identityRequired"), CredentialField};
    }
    if (!m_server.Confirmed) {
        return SaveBlocker{Framework::Failures::Invalid("editor.save.certificateNotConfirmed"), TestField};
    }
    return std::nullopt;
}

std::optional<SaveBlocker> RdpEditorSection::AddressBlocker()
{
    // A confirmed certificate is only pinned for the server it was taken from.
    if (!SameTarget(*m_server.Confirmed, Target())) {
        return SaveBlocker{Framework::Failures::Invalid("editor.save.testAgain"), UrlField | TestField | HostSshField};
    }
    return std::nullopt;
}

void RdpEditorSection::AddToPlan(EndpointSavePlan& plan) const
{
    if (!Draft().IsDemo) {
        plan.RdpPin = m_server.Confirmed->Fingerprint;
    }
}

QCoro::Task<> RdpEditorSection::LoadPinsAsync(Framework::Guard guard, EndpointConfig existing)
{
    if (existing.Type != EndpointType::WindowsRdp) {
        co_return;
    }
    const auto rdp = SshUrlParser::ParseHostPort(existing.Url.trimmed(), 3389);
    co_await m_trust.LoadPinAsync(guard, EndpointEditorTrust::PinStore::RdpCertificates, existing.Id,
                                  {{}, existing.Type, rdp.Host, rdp.Port}, m_server, m_line,
                                  "editor.test.certificateTrusted");
}

} // namespace Tollgard::App::Pages::Editors
