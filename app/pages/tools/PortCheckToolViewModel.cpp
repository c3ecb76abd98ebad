#include "app/pages/tools/PortCheckToolViewModel.h"

#include "app/localization/AppStrings.h"
#include "app/pages/tools/ToolTexts.h"

namespace Tollgard::App::Pages {

using Localization::Text;

namespace {

// Stands for "no port after the host" when the host field is read.
constexpr int NoPortTyped = 0;

} // namespace

PortCheckToolViewModel::PortCheckToolViewModel(Core::Diagnostics::ITcpPortProbeService& probe) : m_probe(probe)
{
    SetTitle(Text("tools.portCheck"));
}

void PortCheckToolViewModel::setHost(const QString& host)
{
    if (host != m_host) {
        m_host = host;
        Q_EMIT hostChanged();
    }
}

void PortCheckToolViewModel::setPort(const QString& port)
{
    if (port != m_port) {
        m_port = port;
        Q_EMIT portChanged();
    }
}

QCoro::Task<> PortCheckToolViewModel::CheckAsync()
{
    auto guard = Alive();
    if (m_checking) {
        co_return;
    }
    // Read as the address fields read a host: "[::1]" and "::1" are one
    // host. The port has a field of its own, so none may follow the host.
    const auto typed = ToolTexts::HostAndPort(m_host, NoPortTyped);
    const bool hostUsable = typed.Problem == ToolTexts::HostProblem::None && typed.Target.Port == NoPortTyped;
    const QString host = typed.Target.Host;
    const auto port = hostUsable ? ToolTexts::Port(m_port) : std::nullopt;
    SetBanner({});
    if (!port) {
        ShowFailure(Framework::Failures::Invalid("portCheck.invalid"));
        co_return;
    }
    SetChecking(true);
    ShowStatus(Text("tools.working"), Theme::Tone::Neutral);
    Core::Diagnostics::TcpPortCheckResult result;
    try {
        result = co_await m_probe.CheckPortAsync(host, *port, TimeoutMs, guard.Token());
    } catch (...) {
        if (guard) {
            SetChecking(false);
        }
        throw;
    }
    if (!guard) {
        co_return;
    }
    SetChecking(false);
    if (result) {
        ShowStatus(Text("portCheck.open", {QString::number(*port), static_cast<qint64>(result->ConnectMs)}),
                   Theme::Tone::Success);
        const auto banner = result->Banner.value_or(QString());
        if (!banner.trimmed().isEmpty()) {
            SetBanner(banner);
        }
    } else {
        ShowFailure(Framework::Failure(result.error(), Text("portCheck.action", {QString::number(*port)}), host));
    }
}

void PortCheckToolViewModel::SetChecking(bool checking)
{
    if (checking != m_checking) {
        m_checking = checking;
        Q_EMIT checkingChanged();
    }
}

void PortCheckToolViewModel::SetBanner(const QString& banner)
{
    if (banner != m_banner) {
        m_banner = banner;
        Q_EMIT bannerChanged();
    }
}

} // namespace Tollgard::App::Pages
