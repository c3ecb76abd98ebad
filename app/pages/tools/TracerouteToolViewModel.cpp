#include "app/pages/tools/TracerouteToolViewModel.h"

#include "app/localization/AppStrings.h"
#include "app/pages/tools/ToolTexts.h"

namespace Tollgard::App::Pages {

using Localization::Text;

TracerouteToolViewModel::TracerouteToolViewModel(Core::Diagnostics::ITracerouteService& traceroute, int probeTimeoutMs)
    : m_traceroute(traceroute), m_probeTimeoutMs(probeTimeoutMs)
{
    SetTitle(Text("tools.traceroute"));
}

void TracerouteToolViewModel::setHost(const QString& host)
{
    if (host != m_host) {
        m_host = host;
        Q_EMIT hostChanged();
    }
}

QString TracerouteToolViewModel::StartStopText() const { return m_running ? Text("ping.stop") : Text("ping.start"); }

void TracerouteToolViewModel::startStop()
{
    if (m_running) {
        Stop();
        return;
    }
    const auto host = ToolTexts::Host(m_host);
    if (host.isEmpty()) {
        ShowFailure(Framework::Failures::Invalid("tools.hostRequired"));
        return;
    }
    m_rows.Clear();
    SetRunning(true);
    Run(RunAsync(host));
}

void TracerouteToolViewModel::Stop()
{
    m_runs.Invalidate();
    SetRunning(false);
}

QCoro::Task<> TracerouteToolViewModel::RunAsync(QString host)
{
    auto guard = m_runs.Next();
    for (int ttl = 1; ttl <= MaxHops && guard; ++ttl) {
        auto hop = co_await m_traceroute.ProbeHopAsync(host, ttl, m_probeTimeoutMs, guard.Token());
        // Stopped, or the page went: only this run's own state may change,
        // and a newer run owns the button now.
        if (!guard) {
            co_return;
        }
        m_rows.Append(HopRow(hop, host));
        // Nothing could be sent (a name that does not resolve, no right to
        // send ICMP): no later hop gets further, and the cause is said once.
        if (hop.ReachedDestination || hop.Kind != Core::FailureKind::None) {
            break;
        }
    }
    if (guard) {
        SetRunning(false);
    }
}

ToolRow TracerouteToolViewModel::HopRow(const Core::Diagnostics::TracerouteHopResult& hop, const QString& host)
{
    if (hop.Kind != Core::FailureKind::None) {
        const auto view = Framework::Failures::Describe(
            Framework::Failures::FromKind(hop.Kind, hop.ErrorMessage, hop.Statement, Text("traceroute.action"), host));
        return {view.Text, view.Tone};
    }
    const auto number = QStringLiteral("%1").arg(hop.Ttl, 2) + ToolTexts::Separator();
    if (hop.TimedOut) {
        return {number + Text("traceroute.timedOut"), Theme::Tone::Neutral};
    }
    auto text = number + hop.IpAddress.value_or(QString()) + ToolTexts::Separator() + QString::number(hop.RoundtripMs) +
                ToolTexts::Milliseconds();
    if (hop.ReachedDestination) {
        return {text + ToolTexts::Separator() + Text("traceroute.destination"), Theme::Tone::Success};
    }
    return {text, Theme::Tone::Accent};
}

void TracerouteToolViewModel::SetRunning(bool running)
{
    if (running != m_running) {
        m_running = running;
        Q_EMIT runningChanged();
    }
}

} // namespace Tollgard::App::Pages
