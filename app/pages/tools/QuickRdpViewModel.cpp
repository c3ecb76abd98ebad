#include "app/pages/tools/QuickRdpViewModel.h"

#include <utility>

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
constexpr int DefaultRdpPort = 3389;
} // namespace

QuickRdpViewModel::QuickRdpViewModel(Core::Credentials::ICredentialStore& credentials, Platform::StoreChanges& changes,
                                     PageRoutes& routes)
    : m_credentials(credentials), m_routes(routes)
{
    SetTitle(Text("tools.quickRdp"));
    // An identity added through the quick form shows (and is chosen) at once.
    connect(&changes, &Platform::StoreChanges::credentialsChanged, this, [this] { Run(LoadIdentitiesAsync()); });
    m_identities.setParent(this);
    connect(&m_identities, &CredentialChoice::addRequested, this, [this] { m_routes.OpenQuickIdentity(); });
    connect(&m_identities, &CredentialChoice::chosenChanged, this, &QuickRdpViewModel::DropIdentityRequired);
}

void QuickRdpViewModel::DropIdentityRequired()
{
    if (std::exchange(m_identityRequired, false)) {
        ClearStatus();
    }
}

const QList<std::optional<QSize>>& QuickRdpViewModel::Sizes()
{
    static const QList<std::optional<QSize>> sizes{std::nullopt, QSize(1920, 1080), QSize(3840, 2160)};
    return sizes;
}

QStringList QuickRdpViewModel::SizeNames() const
{
    return {Text("quick.sizeAutomatic"), Text("quick.sizeFullHd"), Text("quick.sizeUhd")};
}

void QuickRdpViewModel::setHost(const QString& host)
{
    if (host != m_host) {
        m_host = host;
        Q_EMIT hostChanged();
    }
}

void QuickRdpViewModel::setSizeIndex(int index)
{
    if (index != m_sizeIndex && index >= 0 && index < Sizes().size()) {
        m_sizeIndex = index;
        Q_EMIT sizeIndexChanged();
    }
}

QCoro::Task<> QuickRdpViewModel::LoadIdentitiesAsync()
{
    auto guard = m_loads.Next();
    auto identities = co_await m_credentials.GetIdentitiesAsync();
    if (!guard) {
        co_return;
    }
    m_identityList = identities;
    m_identities.Replace(m_identityList);
    Q_EMIT identitiesChanged();
}

void QuickRdpViewModel::connectDesktop()
{
    m_identityRequired = false;
    const auto typed = ToolTexts::HostAndPort(m_host, DefaultRdpPort);
    switch (typed.Problem) {
    case ToolTexts::HostProblem::Missing:
        ShowFailure(Framework::Failures::Invalid("quick.hostRequired"));
        return;
    case ToolTexts::HostProblem::BadHost:
        ShowFailure(Framework::Failures::Invalid("quick.badHost"));
        return;
    case ToolTexts::HostProblem::BadPort:
        ShowFailure(Framework::Failures::Invalid("quick.badPort"));
        return;
    case ToolTexts::HostProblem::None:
        break;
    }
    const auto identity = m_identities.ChosenIn(m_identityList);
    if (!identity) {
        ShowFailure(Framework::Failures::Invalid("quick.identityRequired"));
        m_identityRequired = true;
        return;
    }
    EndpointAuth auth;
    auth.Method = AuthMethod::Identity;
    auth.CredentialId = identity->Id;
    const QString address = Core::Ssh::SshUrlParser::FormatHostPort(typed.Target.Host, typed.Target.Port);
    const EndpointConfig endpoint = EndpointConfig::Create(EndpointType::WindowsRdp, m_host.trimmed(), address, auth);
    RdpConsoleRequest request;
    request.DesktopSize = Sizes().value(m_sizeIndex);
    request.OneOff = true;
    ClearStatus();
    m_routes.OpenRdpConsole(endpoint, request);
}

} // namespace Tollgard::App::Pages
