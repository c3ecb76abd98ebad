#include "app/pages/detail/HostActionsViewModel.h"

#include "app/framework/AppLog.h"
#include "app/localization/AppStrings.h"

#include <exception>

namespace Tollgard::App::Pages::Detail {

using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointType;
using Core::Host::HostPowerAction;
using Core::Monitoring::ConnectivityState;
using Core::Monitoring::EndpointPollResult;
using Localization::Text;
using Theme::Tone;

namespace {

bool IsProxmoxKind(EndpointType kind) { return kind == EndpointType::ProxmoxVe || kind == EndpointType::Pbs; }

// Kinds outside the named ones count as above the last named kind.
bool IsKindAtMost(EndpointType kind, EndpointType last)
{
    return static_cast<int32_t>(kind) >= 0 && static_cast<int32_t>(kind) <= static_cast<int32_t>(last);
}

} // namespace

HostActionsViewModel::HostActionsViewModel(DetailPage& page, HostActionServices services)
    : m_page(page), m_services(services), m_kind(page.CurrentEndpoint().Type)
{
    const auto& endpoint = page.CurrentEndpoint();
    m_powerVisible = IsKindAtMost(m_kind, EndpointType::Esxi);
    m_consoleVisible = m_kind != EndpointType::WindowsRdp;
    if (m_kind == EndpointType::WindowsSsh || m_kind == EndpointType::WindowsRdp) {
        m_rdpVisible = true;
        m_rdpEnabled = !endpoint.IsDemo && endpoint.Auth.Method == AuthMethod::Identity;
        if (!m_rdpEnabled) {
            m_rdpHint = endpoint.IsDemo ? Text("detail.actions.demoHint") : Text("detail.actions.rdpNeedsIdentity");
        }
    }
    if (m_kind == EndpointType::WindowsRdp) {
        return;
    }
    if (endpoint.IsDemo) {
        // Demonstration endpoints are never contacted: no console, no power
        // action (which would only pretend to succeed), and no host SSH
        // access is looked up for them.
        // One note under the buttons says it for all of them.
        m_consoleEnabled = false;
        m_consoleHint = Text("detail.actions.demoHint");
        m_rdpHint.clear();
        m_powerEnabled = false;
        return;
    }
    if (IsProxmoxKind(m_kind)) {
        // The node's console (and a Backup Server's power actions) need the
        // stored SSH access of the node; nothing opens before it is known.
        m_consoleEnabled = false;
        if (m_kind == EndpointType::Pbs) {
            m_powerEnabled = false;
        }
        m_page.RunOnPage(LoadHostSshConfigAsync());
    }
}

QCoro::Task<> HostActionsViewModel::LoadHostSshConfigAsync()
{
    auto guard = m_page.Alive();
    std::optional<Core::Host::HostSshConfig> config;
    try {
        config = co_await m_services.HostSshConfigs.GetAsync(m_page.CurrentEndpoint().Id);
    } catch (const std::exception& error) {
        // An unreadable store: the console stays disabled, as when nothing
        // is stored, without a word in the page's status line.
        qCInfo(appLog) << "detail page: host SSH access not read:" << error.what();
        co_return;
    }
    if (!guard) {
        co_return;
    }
    m_storedHostSshConfig = config;
    const bool found = config.has_value();
    if (m_kind == EndpointType::Pbs) {
        m_powerEnabled = found;
        m_powerHint = found ? QString() : Text("detail.actions.pbsPowerNeedsSsh");
    }
    m_consoleEnabled = found;
    m_consoleHint = found ? QString() : Text("detail.actions.consoleNeedsSsh");
    Q_EMIT changed();
}

void HostActionsViewModel::restartHost()
{
    if (m_powerEnabled && !m_actionRunning) {
        m_page.RunOnPage(RunHostActionAsync(HostPowerAction::Restart));
    }
}

void HostActionsViewModel::shutdownHost()
{
    if (m_powerEnabled && !m_actionRunning) {
        m_page.RunOnPage(RunHostActionAsync(HostPowerAction::Shutdown));
    }
}

void HostActionsViewModel::openConsole() { m_page.RunOnPage(OpenConsoleAsync()); }

Core::Monitoring::PollTask<QString> HostActionsViewModel::CallPowerServiceAsync(HostPowerAction action,
                                                                                Core::Async::CancellationToken token)
{
    // The endpoint as the page holds it now.
    const auto endpoint = m_page.CurrentEndpoint();
    switch (m_kind) {
    case EndpointType::ProxmoxVe:
        return m_services.ProxmoxVe.PerformHostActionAsync(endpoint, action, token);
    case EndpointType::Pbs:
        if (m_storedHostSshConfig) {
            return m_services.PbsHostControl.PerformHostActionAsync(endpoint, *m_storedHostSshConfig, action, token);
        }
        break;
    case EndpointType::Ssh:
        return m_services.LinuxStats.PerformHostActionAsync(endpoint, action, token);
    case EndpointType::WindowsSsh:
        return m_services.WindowsStats.PerformHostActionAsync(endpoint, action, token);
    case EndpointType::Esxi:
        return m_services.Esxi.PerformHostActionAsync(endpoint, action, token);
    case EndpointType::WindowsRdp:
        break;
    }
    auto failed = [](Core::Endpoints::EndpointConfig target) -> Core::Monitoring::PollTask<QString> {
        co_return EndpointPollResult<QString>::Failed(
            std::move(target), QDateTime::currentDateTimeUtc(),
            Core::Failure(Core::FailureKind::InvalidInput, Text("detail.actions.noPowerActions")));
    };
    return failed(endpoint);
}

QCoro::Task<> HostActionsViewModel::RunHostActionAsync(HostPowerAction action)
{
    auto guard = m_page.Alive();
    const bool restart = action == HostPowerAction::Restart;
    const QString actionText = restart ? Text("detail.actions.restart") : Text("detail.actions.shutdown");
    const QString title = restart ? Text("detail.actions.restartQuestion", {m_page.CurrentEndpoint().DisplayName})
                                  : Text("detail.actions.shutdownQuestion", {m_page.CurrentEndpoint().DisplayName});
    const QString message = restart ? Text("detail.actions.restartWarning") : Text("detail.actions.shutdownWarning");
    // Both interrupt whatever the host runs.
    const bool accepted =
        co_await m_page.Dialogs().ConfirmAsync(title, message, actionText, Text("common.cancel"), true, guard.Token());
    if (!guard || !accepted) {
        co_return;
    }
    m_actionRunning = true;
    ShowActionStatus(restart ? Text("detail.actions.restarting") : Text("detail.actions.shuttingDown"), Tone::Neutral);
    // The action runs to its end even when the page closes: a host half way
    // through stopping its guests is left in a worse state than either.
    EndpointPollResult<QString> result;
    std::optional<Framework::Failure> thrown;
    try {
        auto call = CallPowerServiceAsync(action, Core::Async::CancellationToken::None());
        result = co_await std::move(call);
    } catch (...) {
        thrown = Framework::Failures::FromException(std::current_exception());
    }
    if (!guard) {
        co_return;
    }
    m_actionRunning = false;
    if (thrown) {
        // A service that raised instead of answering: its text, and the
        // buttons back for another try.
        thrown->Action = actionText;
        const auto view = Framework::Failures::Describe(*thrown);
        ShowActionStatus(view.Text, view.Tone);
    } else if (result.State == ConnectivityState::Reachable) {
        ShowActionStatus(Text("detail.actions.succeeded", {actionText}), Tone::Success);
    } else {
        const auto view = Framework::Failures::Describe(Framework::Failures::FromPoll(result, actionText));
        ShowActionStatus(view.Text, view.Tone);
    }
    qCInfo(appLog) << "detail page: host power action" << static_cast<int>(action) << "ended"
                   << (thrown                                         ? "with an error"
                       : result.State == ConnectivityState::Reachable ? "well"
                                                                      : "failed");
}

void HostActionsViewModel::ShowActionStatus(const QString& text, Tone tone)
{
    m_actionStatusText = text;
    m_actionStatusTone = tone;
    Q_EMIT changed();
}

QCoro::Task<> HostActionsViewModel::OpenConsoleAsync()
{
    auto guard = m_page.Alive();
    std::optional<Core::Endpoints::EndpointConfig> target;
    if (IsProxmoxKind(m_kind)) {
        if (m_storedHostSshConfig) {
            // The node behind the API; it keeps the API endpoint's id, so the
            // console checks the node's key against the pin under that id.
            target = m_storedHostSshConfig->ToEndpointConfig(m_page.CurrentEndpoint());
        }
    } else {
        target = m_page.CurrentEndpoint();
    }
    if (!target) {
        co_await m_page.Dialogs().AlertAsync(Text("detail.actions.console"), Text("detail.actions.consoleNeedsSsh"),
                                             Text("common.ok"), guard.Token());
        co_return;
    }
    m_page.Routes().OpenSshConsole(*target);
}

std::optional<QSize> HostActionsViewModel::DesktopSize(RdpDesktopPreset preset)
{
    switch (preset) {
    case RdpDesktopPreset::FullHd:
        return QSize(1920, 1080);
    case RdpDesktopPreset::UltraHd:
        return QSize(3840, 2160);
    case RdpDesktopPreset::Automatic:
        break;
    }
    return std::nullopt;
}

void HostActionsViewModel::openRdp(int preset)
{
    RdpConsoleRequest request;
    request.DesktopSize = DesktopSize(static_cast<RdpDesktopPreset>(preset));
    m_page.Routes().OpenRdpConsole(m_page.CurrentEndpoint(), request);
}

} // namespace Tollgard::App::Pages::Detail
