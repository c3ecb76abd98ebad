#include "app/pages/settings/NoIpAccountViewModel.h"

#include "app/localization/AppStrings.h"
#include "core/dyndns/NoIpAccountCheck.h"

namespace Tollgard::App::Pages {

using Core::DynDns::NoIpCredentials;
using Core::DynDns::PreferredNetworkInterface;
using Localization::Text;
using Theme::Tone;

NoIpAccountViewModel::NoIpAccountViewModel(Core::DynDns::INoIpCredentialStore& credentials,
                                           Core::DynDns::INoIpUpdateCoordinator& coordinator,
                                           Core::DynDns::INoIpStateStore& state)
    : m_credentials(credentials), m_coordinator(coordinator), m_state(state)
{
    SetTitle(Text("noIp.title"));
    Run(LoadAsync());
}

NoIpAccountViewModel::Built NoIpAccountViewModel::BuildAccount(const QString& username, const QString& password,
                                                               const QString& hostname, bool enabled)
{
    // A password may start or end with spaces (it is sent as typed); the
    // names are stored trimmed. The rules are the ones a backup is held to.
    using Core::DynDns::NoIpAccountProblem;
    if (const auto fault = Core::DynDns::FaultIn(NoIpCredentials{username, password, hostname, enabled})) {
        switch (fault->Problem) {
        case NoIpAccountProblem::Blank:
            return {std::nullopt, Core::UserText::Of("noIp.allRequired")};
        case NoIpAccountProblem::ColonInUserName:
            return {std::nullopt, Core::UserText::Of("noIp.usernameColon")};
        case NoIpAccountProblem::ControlCharacter:
            break;
        }
        return {std::nullopt, Core::UserText::Of("noIp.controlCharacters")};
    }
    return {NoIpCredentials{username.trimmed(), password, hostname.trimmed(), enabled}, std::nullopt};
}

QStringList NoIpAccountViewModel::InterfaceNames() const
{
    // In PreferredNetworkInterface order.
    return {Text("noIp.interfaceAutomatic"), Text("noIp.interfaceWiFi"), Text("noIp.interfaceCellular")};
}

void NoIpAccountViewModel::OnAppearing()
{
    // Interfaces come and go (a phone's hotspot, a USB modem): asked anew
    // whenever the page shows.
    const bool both = m_coordinator.AreBothInterfacesActive();
    if (both != m_interfaceChoiceShown) {
        m_interfaceChoiceShown = both;
        Q_EMIT interfaceChoiceShownChanged();
    }
}

QCoro::Task<> NoIpAccountViewModel::LoadAsync()
{
    auto alive = Alive();
    // The form opens when the load ends, however it ends: an account that
    // cannot be read can still be entered again.
    Framework::ResetOnExit opened{alive, [this] {
                                      m_loaded = true;
                                      Q_EMIT loadedChanged();
                                  }};
    std::optional<NoIpCredentials> account;
    try {
        account = co_await m_credentials.GetAsync();
    } catch (...) {
        if (alive) {
            ShowFailure(Framework::Failures::During(std::current_exception(), Text("noIp.loadAction")));
        }
        co_return;
    }
    if (!alive) {
        co_return;
    }
    if (account) {
        SetUsername(account->Username);
        SetPassword(account->Password);
        SetHostname(account->Hostname);
        SetEnabled(account->Enabled);
    }
    std::optional<QString> lastAddress;
    try {
        lastAddress = co_await m_state.GetLastKnownIpAsync();
    } catch (...) {
        if (alive) {
            ShowFailure(Framework::Failures::During(std::current_exception(), Text("noIp.loadAction")));
        }
        co_return;
    }
    if (alive && lastAddress) {
        ShowStatus(Text("noIp.lastAddress", {*lastAddress}), Tone::Neutral);
    }
}

QCoro::Task<bool> NoIpAccountViewModel::StoreAsync(Framework::Guard guard)
{
    const auto built = BuildAccount(m_username, m_password, m_hostname, m_enabled);
    if (!built.Account) {
        ShowFailure(Framework::Failures::Invalid(*built.Error));
        co_return false;
    }
    try {
        co_await m_credentials.SaveAsync(*built.Account);
    } catch (...) {
        if (guard) {
            ShowFailure(Framework::Failures::During(std::current_exception(), Text("noIp.saveAction")));
        }
        co_return false;
    }
    co_return static_cast<bool>(guard);
}

QCoro::Task<> NoIpAccountViewModel::SaveAsync()
{
    auto alive = Alive();
    if (!m_loaded || m_saving) {
        co_return;
    }
    ClearStatus();
    SetSaving(true);
    Framework::ResetOnExit done{alive, [this] { SetSaving(false); }};
    const bool stored = co_await StoreAsync(alive);
    if (!alive || !stored) {
        co_return;
    }
    ShowStatus(Text("noIp.saved"), Tone::Neutral);
}

QCoro::Task<> NoIpAccountViewModel::UpdateNowAsync()
{
    auto alive = Alive();
    if (!m_loaded || m_updating) {
        co_return;
    }
    ClearStatus();
    SetUpdating(true);
    Framework::ResetOnExit done{alive, [this] { SetUpdating(false); }};
    // The update reads the stored account: the form goes there first.
    const bool stored = co_await StoreAsync(alive);
    if (!alive || !stored) {
        co_return;
    }
    const auto kind = m_interfaceChoiceShown ? static_cast<PreferredNetworkInterface>(m_interfaceIndex)
                                             : PreferredNetworkInterface::Automatic;
    ShowStatus(Text("noIp.updating"), Tone::Neutral);
    Core::DynDns::NoIpUpdateResult result;
    try {
        result = co_await m_coordinator.ForceUpdateAsync(kind, alive.Token());
    } catch (...) {
        if (alive) {
            ShowFailure(Framework::Failures::During(std::current_exception(), Text("noIp.updateAction")));
        }
        co_return;
    }
    if (!alive) {
        co_return;
    }
    ShowUpdateResult(result);
}

void NoIpAccountViewModel::ShowUpdateResult(const Core::DynDns::NoIpUpdateResult& result)
{
    using Core::DynDns::NoIpReply;
    if (result) {
        const QString address = result->ResolvedIp.value_or(QString()).trimmed();
        ShowStatus(
            Text(result->Reply == NoIpReply::Unchanged ? "noIp.reply.unchanged" : "noIp.reply.updated", {address}),
            Tone::Success);
        return;
    }
    // The provider's refusals state their own sentence; a refused login and
    // a failed request are worded by the mapper from their kind.
    Framework::Failure failure(result.error(), Text("noIp.updateAction"));
    if (failure.Kind == Core::FailureKind::LoginRefused) {
        failure.Host = QStringLiteral("No-IP");
    }
    ShowFailure(failure);
}

void NoIpAccountViewModel::SetUsername(const QString& value)
{
    if (value != m_username) {
        m_username = value;
        Q_EMIT usernameChanged();
    }
}

void NoIpAccountViewModel::SetPassword(const QString& value)
{
    if (value != m_password) {
        m_password = value;
        Q_EMIT passwordChanged();
    }
}

void NoIpAccountViewModel::SetHostname(const QString& value)
{
    if (value != m_hostname) {
        m_hostname = value;
        Q_EMIT hostnameChanged();
    }
}

void NoIpAccountViewModel::SetEnabled(bool value)
{
    if (value != m_enabled) {
        m_enabled = value;
        Q_EMIT enabledChanged();
    }
}

void NoIpAccountViewModel::SetInterfaceIndex(int index)
{
    index = std::clamp(index, 0, static_cast<int>(PreferredNetworkInterface::Cellular));
    if (index != m_interfaceIndex) {
        m_interfaceIndex = index;
        Q_EMIT interfaceIndexChanged();
    }
}

void NoIpAccountViewModel::SetSaving(bool saving)
{
    if (saving != m_saving) {
        m_saving = saving;
        Q_EMIT savingChanged();
    }
}

void NoIpAccountViewModel::SetUpdating(bool updating)
{
    if (updating != m_updating) {
        m_updating = updating;
        Q_EMIT updatingChanged();
    }
}

} // namespace Tollgard::App::Pages
