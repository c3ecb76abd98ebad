#include "app/pages/editors/SshHostEditorSection.h"

#include "app/pages/editors/EditorKinds.h"
#include "app/pages/editors/EditorTexts.h"
#include "app/pages/parts/credentials/CredentialLookup.h"
#include "core/ssh/SshKeyGenerator.h"
#include "core/ssh/SshUrlParser.h"

#include <QClipboard>
#include <QGuiApplication>

namespace Tollgard::App::Pages::Editors {

using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Core::Ssh::SshUrlParser;

void SshHostEditorSection::ShowPublicKey(const std::optional<Core::Credentials::SshKeyCredential>& key)
{
    QString line;
    QString fingerprint;
    if (key) {
        const auto identity = Core::Ssh::SshKeyGenerator::ToPublicIdentity(key->PublicKeyBytes);
        line = identity.PublicKeyOpenSsh;
        fingerprint = identity.FingerprintSha256;
    }
    if (line != m_publicKeyLine) {
        m_publicKeyLine = line;
        Q_EMIT publicKeyLineChanged();
    }
    if (fingerprint != m_publicKeyFingerprint) {
        m_publicKeyFingerprint = fingerprint;
        Q_EMIT publicKeyFingerprintChanged();
    }
}

void SshHostEditorSection::copyPublicKey()
{
    if (m_publicKeyLine.isEmpty()) {
        return;
    }
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(m_publicKeyLine);
    }
}

bool SshHostEditorSection::PinNeeded() const
{
    const EditorDraft draft = Draft();
    const AuthMethod method = draft.Auth.Method;
    return method == AuthMethod::SshKey || (IsSshKind(draft.Type) && method == AuthMethod::Identity);
}

ConfirmedFingerprint SshHostEditorSection::Target() const
{
    const EditorDraft draft = Draft();
    const auto hostPort = SshUrlParser::ParseHostPort(draft.Url.trimmed(), 22);
    return {{}, draft.Type, hostPort.Host, hostPort.Port};
}

QCoro::Task<> SshHostEditorSection::TestSshKeyAsync()
{
    auto& line = m_keyLine;
    const EditorDraft draft = Draft();
    const QString user = draft.SshUsername.trimmed();
    if (draft.Url.trimmed().isEmpty() || user.isEmpty()) {
        line.ShowFailure(Framework::Failures::Invalid("editor.test.addressAndUserRequired"));
        co_return;
    }
    const auto key = FindById(draft.SshKeys, draft.SshKeyId);
    if (!key) {
        line.ShowFailure(Framework::Failures::Invalid("editor.test.sshKeyRequired"));
        co_return;
    }
    const auto hostPort = SshUrlParser::ParseHostPort(draft.Url.trimmed(), 22);
    co_await RunAsync(line, {hostPort.Host, hostPort.Port, user, std::nullopt, key});
}

QCoro::Task<> SshHostEditorSection::TestIdentityAsync()
{
    auto& line = m_identityLine;
    const EditorDraft draft = Draft();
    if (draft.Url.trimmed().isEmpty()) {
        line.ShowFailure(Framework::Failures::Invalid("editor.test.identityAddressRequired"));
        co_return;
    }
    const auto identity = FindById(draft.Identities, draft.IdentityId);
    if (!identity) {
        line.ShowFailure(Framework::Failures::Invalid("editor.test.identityRequired"));
        co_return;
    }
    const auto hostPort = SshUrlParser::ParseHostPort(draft.Url.trimmed(), 22);
    co_await RunAsync(line, {hostPort.Host, hostPort.Port, identity->Username, identity, std::nullopt});
}

QCoro::Task<> SshHostEditorSection::RunAsync(TestStatusLine& line, SshLogin login)
{
    if (line.IsTesting()) {
        co_return;
    }
    auto guard = m_guard();
    const auto run = line.Begin(Text("editor.test.inProgress"));
    // A Windows endpoint is read through PowerShell: a host without it (a
    // Linux host chosen as Windows) would pass the login and fail every poll.
    const EndpointType type = Draft().Type;
    co_await m_trust.RunSshTestAsync(guard, line, type, std::move(login), type == EndpointType::WindowsSsh, m_host);
}

std::optional<SaveBlocker> SshHostEditorSection::TestBlocker() const
{
    const EditorDraft draft = Draft();
    const AuthMethod method = draft.Auth.Method;
    const bool sshKey = method == AuthMethod::SshKey;
    const bool sshIdentity = IsSshKind(draft.Type) && method == AuthMethod::Identity;
    const bool pinNeeded = PinNeeded();
    if (sshKey && draft.SshUsername.trimmed().isEmpty()) {
        return SaveBlocker{Framework::Failures::Invalid("editor.save.userRequired"), UsernameField};
    }
    if (sshKey && !draft.SshKeyId) {
        return SaveBlocker{Framework::Failures::Invalid("editor.save.sshKeyRequired"), CredentialField};
    }
    if (sshIdentity && !draft.IdentityId) {
        return SaveBlocker{Framework::Failures::Invalid("editor.save.identityRequired"), CredentialField};
    }
    if (pinNeeded && !m_host.Confirmed) {
        return SaveBlocker{Framework::Failures::Invalid("editor.save.notTested"), TestField};
    }
    if (pinNeeded && m_host.ProbeFailed) {
        return SaveBlocker{Framework::Failures::Invalid("editor.save.lastTestFailed"), TestField};
    }
    return std::nullopt;
}

std::optional<SaveBlocker> SshHostEditorSection::AddressBlocker()
{
    // A confirmed host key is only pinned for the host it was taken from.
    if (PinNeeded() && !SameTarget(*m_host.Confirmed, Target())) {
        return SaveBlocker{Framework::Failures::Invalid("editor.save.testAgain"), UrlField | TestField | HostSshField};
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
        !(IsSshKind(existing.Type) && existing.Auth.Method == AuthMethod::Identity)) {
        co_return;
    }
    const auto ssh = SshUrlParser::ParseHostPort(existing.Url.trimmed(), 22);
    auto& line = Draft().Auth.Method == AuthMethod::Identity ? m_identityLine : m_keyLine;
    co_await m_trust.LoadPinAsync(guard, EndpointEditorTrust::PinStore::HostKeys, existing.Id,
                                  {{}, existing.Type, ssh.Host, ssh.Port}, m_host, line, "editor.test.storedHostKey");
}

} // namespace Tollgard::App::Pages::Editors
