#include "app/pages/tools/QuickSshViewModel.h"

#include "app/framework/TrustPrompt.h"
#include "app/localization/AppStrings.h"
#include "app/pages/tools/ToolTexts.h"

namespace Tollgard::App::Pages {

using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointAuth;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Localization::Text;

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
}

void QuickSshViewModel::SetField(QString& field, const QString& value)
{
    if (field != value) {
        field = value;
        Q_EMIT formChanged();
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
    const QString host = ToolTexts::Host(m_host);
    if (host.isEmpty()) {
        ShowFailure(Framework::Failures::Invalid(Text("quick.hostRequired")));
        co_return;
    }
    // An empty port is SSH's own; anything else typed must be a port.
    const auto port = m_port.trimmed().isEmpty() ? std::optional<int>(DefaultPort) : ToolTexts::Port(m_port);
    if (!port) {
        ShowFailure(Framework::Failures::Invalid(Text("quick.badPort")));
        co_return;
    }
    EndpointAuth auth;
    QString username;
    if (m_method == SshKeyMethod) {
        const auto key = m_sshKeys.ChosenIn(m_sshKeyList);
        username = m_username.trimmed();
        if (!key || username.isEmpty()) {
            ShowFailure(Framework::Failures::Invalid(Text("quick.credentialRequired")));
            co_return;
        }
        auth.Method = AuthMethod::SshKey;
        auth.CredentialId = key->Id;
        auth.Username = username;
    } else {
        const auto identity = m_identities.ChosenIn(m_identityList);
        if (!identity) {
            ShowFailure(Framework::Failures::Invalid(Text("quick.credentialRequired")));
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
    struct Idle {
        QuickSshViewModel* Page;
        Framework::Guard& PageAlive;
        ~Idle()
        {
            if (PageAlive) {
                Page->SetConnecting(false);
            }
        }
    } idle{this, guard};

    const auto probe = co_await m_hostKeys.ProbeFingerprintOnlyAsync(host, *port, username, guard.Token());
    if (!guard) {
        co_return;
    }
    if (!probe.FingerprintSha256) {
        ShowFailure(Framework::Failures::FromKind(probe.Kind, probe.ErrorMessage, Text("quick.probeAction"), host));
        co_return;
    }
    const QString fingerprint = *probe.FingerprintSha256;
    // Every quick connection asks: nothing was confirmed for this endpoint.
    Framework::TrustPrompt prompt(m_dialogs);
    const auto answer = co_await prompt.AskAsync({std::nullopt, fingerprint}, guard.Token());
    if (!guard) {
        co_return;
    }
    if (answer != Framework::TrustAnswer::Trust) {
        ShowFailure(Framework::Failures::Declined());
        co_return;
    }
    const EndpointConfig endpoint =
        EndpointConfig::Create(EndpointType::Ssh, host, host + QLatin1Char(':') + QString::number(*port), auth);
    ClearStatus();
    m_routes.OpenOneOffSshConsole(endpoint, fingerprint);
}

} // namespace Tollgard::App::Pages
