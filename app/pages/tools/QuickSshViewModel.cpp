#include "app/pages/tools/QuickSshViewModel.h"

#include <utility>
#include "core/common/ControlCharacters.h"

#include "app/framework/IdentityFlows.h"
#include "app/localization/AppStrings.h"
#include "app/pages/tools/ToolTexts.h"
#include "core/ssh/SshUrlParser.h"

namespace Tollgard::App::Pages {

using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointAuth;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Localization::Text;

namespace {
// What the host field reads as its port when none was typed there.
constexpr int NoPortTyped = 0;
} // namespace

QuickSshViewModel::QuickSshViewModel(Core::Ssh::IHostKeyVerificationService& hostKeys,
                                     Core::Credentials::ICredentialStore& credentials, Platform::StoreChanges& changes,
                                     Framework::DialogService& dialogs, PageRoutes& routes)
    : m_hostKeys(hostKeys), m_credentials(credentials), m_dialogs(dialogs), m_routes(routes)
{
    SetTitle(Text("tools.quickSsh"));
    // An identity added through the quick form shows (and is chosen) at once.
    connect(&changes, &Platform::StoreChanges::credentialsChanged, this, [this] { Run(LoadCredentialsAsync()); });
    m_identities.setParent(this);
    m_sshKeys.setParent(this);
    connect(&m_identities, &CredentialChoice::addRequested, this, [this] { m_routes.OpenQuickIdentity(); });
    for (auto* choice : {&m_identities, &m_sshKeys}) {
        connect(choice, &CredentialChoice::chosenChanged, this, &QuickSshViewModel::DropCredentialRequired);
    }
    connect(this, &QuickSshViewModel::authMethodChanged, this, &QuickSshViewModel::DropCredentialRequired);
    connect(this, &QuickSshViewModel::usernameChanged, this, &QuickSshViewModel::DropCredentialRequired);
}

void QuickSshViewModel::ShowCredentialRequired()
{
    ShowFailure(Framework::Failures::Invalid("quick.credentialRequired"));
    m_credentialRequired = true;
}

void QuickSshViewModel::DropCredentialRequired()
{
    if (std::exchange(m_credentialRequired, false)) {
        ClearStatus();
    }
}

void QuickSshViewModel::SetField(QString& field, const QString& value, void (QuickSshViewModel::*changed)())
{
    if (field != value) {
        field = value;
        Q_EMIT(this->*changed)();
    }
}

void QuickSshViewModel::setAuthMethod(int method)
{
    if (method != m_method && (method == SshKeyMethod || method == IdentityMethod)) {
        m_method = method;
        Q_EMIT authMethodChanged();
    }
}

void QuickSshViewModel::SetConnecting(bool connecting)
{
    if (connecting != m_connecting) {
        m_connecting = connecting;
        Q_EMIT connectingChanged();
    }
}

QCoro::Task<> QuickSshViewModel::LoadCredentialsAsync()
{
    auto guard = m_loads.Next();
    auto keys = co_await m_credentials.GetSshKeysAsync();
    if (!guard) {
        co_return;
    }
    auto identities = co_await m_credentials.GetIdentitiesAsync();
    if (!guard) {
        co_return;
    }
    m_sshKeyList = keys;
    m_identityList = identities;
    m_sshKeys.Replace(m_sshKeyList);
    m_identities.Replace(m_identityList);
    Q_EMIT credentialsChanged();
}

QCoro::Task<> QuickSshViewModel::ConnectAsync()
{
    auto guard = Alive();
    if (m_connecting) {
        co_return;
    }
    m_credentialRequired = false;
    // The host field holds no port: "[::1]" and "::1" are one host, and a
    // port typed after a name belongs in the port field.
    const auto typed = ToolTexts::HostAndPort(m_host, NoPortTyped);
    if (typed.Problem == ToolTexts::HostProblem::Missing) {
        ShowFailure(Framework::Failures::Invalid("quick.hostRequired"));
        co_return;
    }
    if (typed.Problem != ToolTexts::HostProblem::None || typed.Target.Port != NoPortTyped) {
        ShowFailure(Framework::Failures::Invalid("quick.badHost"));
        co_return;
    }
    const QString host = typed.Target.Host;
    // An empty port is SSH's own; anything else typed must be a port.
    const auto port = m_port.trimmed().isEmpty() ? std::optional<int>(DefaultPort) : ToolTexts::Port(m_port);
    if (!port) {
        ShowFailure(Framework::Failures::Invalid("quick.badPort"));
        co_return;
    }
    EndpointAuth auth;
    QString username;
    if (m_method == SshKeyMethod) {
        const auto key = m_sshKeys.ChosenIn(m_sshKeyList);
        username = m_username.trimmed();
        if (!key || username.isEmpty()) {
            ShowCredentialRequired();
            co_return;
        }
        if (Core::ControlCharacters::In(username)) {
            ShowFailure(Framework::Failures::Invalid("input.controlCharacter.userName"));
            co_return;
        }
        auth.Method = AuthMethod::SshKey;
        auth.CredentialId = key->Id;
        auth.Username = username;
    } else {
        const auto identity = m_identities.ChosenIn(m_identityList);
        if (!identity) {
            ShowCredentialRequired();
            co_return;
        }
        auth.Method = AuthMethod::Identity;
        auth.CredentialId = identity->Id;
        username = identity->Username;
    }

    SetConnecting(true);
    ShowStatus(Text("quick.connecting"), Theme::Tone::Neutral);
    // However the attempt ends (a store or dialog failure included), the
    // button works again.
    Framework::ResetOnExit idle{guard, [this] { SetConnecting(false); }};

    // A quick connection keeps no pin: every attempt is a first use, and the
    // console is held to the key confirmed here, for its own life.
    Framework::PagePin noPin;
    Framework::SshIdentityFlow flow(m_dialogs, m_hostKeys);
    const auto outcome =
        co_await flow.RunAsync(guard, {host, *port, username}, {Text("quick.probeAction"), host}, noPin);
    if (!guard) {
        co_return;
    }
    if (outcome.Problem) {
        ShowFailure(*outcome.Problem);
        co_return;
    }
    const QString fingerprint = outcome.Fingerprint;
    const EndpointConfig endpoint =
        EndpointConfig::Create(EndpointType::Ssh, host, Core::Ssh::SshUrlParser::FormatHostPort(host, *port), auth);
    ClearStatus();
    m_routes.OpenOneOffSshConsole(endpoint, fingerprint);
}

} // namespace Tollgard::App::Pages
