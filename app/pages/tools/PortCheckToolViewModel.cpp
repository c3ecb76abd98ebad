#include "app/pages/tools/PortCheckToolViewModel.h"

#include "app/localization/AppStrings.h"
#include "app/pages/tools/ToolTexts.h"

namespace Tollgard::App::Pages {

using Localization::Text;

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
    const auto host = ToolTexts::Host(m_host);
    const auto port = host.isEmpty() ? std::nullopt : ToolTexts::Port(m_port);
    SetBanner({});
    if (!port) {
        ShowFailure(Framework::Failures::Invalid(Text("portCheck.invalid")));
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
    if (result.Open) {
        ShowStatus(Text("portCheck.open", {QString::number(*port), static_cast<qint64>(result.ConnectMs.value_or(0))}),
                   Theme::Tone::Success);
        const auto banner = result.Banner.value_or(QString());
        if (!banner.trimmed().isEmpty()) {
            SetBanner(banner);
        }
    } else {
        ShowFailure(Framework::Failures::FromKind(result.Kind, result.ErrorMessage,
                                                  Text("portCheck.action", {QString::number(*port)}), host));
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
