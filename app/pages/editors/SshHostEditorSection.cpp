#include "app/pages/editors/SshHostEditorSection.h"

#include "app/localization/AppStrings.h"
#include "app/pages/editors/EndpointEditorViewModel.h"
#include "app/pages/parts/credentials/CredentialLookup.h"
#include "core/ssh/SshUrlParser.h"

namespace Tollgard::App::Pages::Editors {

using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Core::Ssh::SshUrlParser;
using Localization::Text;
using Test = EndpointEditorViewModel::Test;

bool SshHostEditorSection::PinNeeded() const
{
    const AuthMethod method = m_form.SelectedAuthMethod();
    return method == AuthMethod::SshKey ||
           (EndpointEditorViewModel::IsSshKind(m_form.SelectedType()) && method == AuthMethod::Identity);
}

ConfirmedFingerprint SshHostEditorSection::Target() const
{
    const auto hostPort = SshUrlParser::ParseHostPort(m_form.Url().trimmed(), 22);
    return {{}, m_form.SelectedType(), hostPort.Host, hostPort.Port};
}

QCoro::Task<> SshHostEditorSection::TestSshKeyAsync()
{
    auto& line = m_form.Line(Test::SshKey);
    const QString user = m_form.SshUsername().trimmed();
    if (m_form.Url().trimmed().isEmpty() || user.isEmpty()) {
        line.ShowFailure(Framework::Failures::Invalid(Text("editor.test.addressAndUserRequired")));
        co_return;
    }
    const auto key = FindById(m_form.SshKeys(), m_form.SelectedSshKeyId());
    if (!key) {
        line.ShowFailure(Framework::Failures::Invalid(Text("editor.test.sshKeyRequired")));
        co_return;
    }
    const auto hostPort = SshUrlParser::ParseHostPort(m_form.Url().trimmed(), 22);
    co_await RunAsync(line, {hostPort.Host, hostPort.Port, user, std::nullopt, key});
}

QCoro::Task<> SshHostEditorSection::TestIdentityAsync()
{
    auto& line = m_form.Line(Test::IdentitySsh);
    if (m_form.Url().trimmed().isEmpty()) {
        line.ShowFailure(Framework::Failures::Invalid(Text("editor.test.identityAddressRequired")));
        co_return;
    }
    const auto identity = FindById(m_form.Identities(), m_form.SelectedIdentityId());
    if (!identity) {
        line.ShowFailure(Framework::Failures::Invalid(Text("editor.test.identityRequired")));
        co_return;
    }
    const auto hostPort = SshUrlParser::ParseHostPort(m_form.Url().trimmed(), 22);
    co_await RunAsync(line, {hostPort.Host, hostPort.Port, identity->Username, identity, std::nullopt});
}

QCoro::Task<> SshHostEditorSection::RunAsync(TestStatusLine& line, SshLogin login)
{
    if (line.IsTesting()) {
        co_return;
    }
    auto guard = m_form.PageGuard();
    const auto run = line.Begin(Text("editor.test.inProgress"));
    // A Windows endpoint is read through PowerShell: a host without it (a
    // Linux host chosen as Windows) would pass the login and fail every poll.
    const EndpointType type = m_form.SelectedType();
    co_await m_trust.RunSshTestAsync(guard, line, type, std::move(login), type == EndpointType::WindowsSsh, m_host);
}

std::optional<SaveBlocker> SshHostEditorSection::TestBlocker() const
{
    const AuthMethod method = m_form.SelectedAuthMethod();
    const bool sshKey = method == AuthMethod::SshKey;
    const bool sshIdentity =
        EndpointEditorViewModel::IsSshKind(m_form.SelectedType()) && method == AuthMethod::Identity;
    const bool pinNeeded = PinNeeded();
    if (sshKey && m_form.SshUsername().trimmed().isEmpty()) {
        return SaveBlocker{Text("editor.save.userRequired"), UsernameField};
    }
    if (sshKey && !m_form.SelectedSshKeyId()) {
        return SaveBlocker{Text("editor.save.sshKeyRequired"), CredentialField};
    }
    if (sshIdentity && !m_form.SelectedIdentityId()) {
        return SaveBlocker{Text("editor.save.identityRequired"), CredentialField};
    }
    if (pinNeeded && !m_host.Confirmed) {
        return SaveBlocker{Text("editor.save.notTested"), TestField};
    }
    if (pinNeeded && m_host.ProbeFailed) {
        return SaveBlocker{Text("editor.save.lastTestFailed"), TestField};
    }
    return std::nullopt;
}

std::optional<SaveBlocker> SshHostEditorSection::AddressBlocker()
{
    // A confirmed host key is only pinned for the host it was taken from.
    if (PinNeeded() && !SameTarget(*m_host.Confirmed, Target())) {
        return SaveBlocker{Text("editor.save.testAgain"), UrlField | TestField | HostSshField};
    }
    return std::nullopt;
}

void SshHostEditorSection::AddToPlan(EndpointSavePlan& plan) const
{
    if (PinNeeded()) {
        plan.SshPin = m_host.Confirmed->Fingerprint;
    }
}

QCoro::Task<> SshHostEditorSection::LoadPinsAsync(Framework::Guard guard, EndpointConfig existing)
{
    if (existing.Auth.Method != AuthMethod::SshKey &&
        !(EndpointEditorViewModel::IsSshKind(existing.Type) && existing.Auth.Method == AuthMethod::Identity)) {
        co_return;
    }
    const auto ssh = SshUrlParser::ParseHostPort(existing.Url.trimmed(), 22);
    auto& line = m_form.Line(m_form.SelectedAuthMethod() == AuthMethod::Identity ? Test::IdentitySsh : Test::SshKey);
    co_await m_trust.LoadPinAsync(guard, EndpointEditorTrust::PinStore::HostKeys, existing.Id,
                                  {{}, existing.Type, ssh.Host, ssh.Port}, m_host, line, "editor.test.storedHostKey");
}

} // namespace Tollgard::App::Pages::Editors
