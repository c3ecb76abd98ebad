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

QCoro::Task<> TracerouteToolViewModel::RunProbesAsync(Framework::Guard guard, QString host)
{
    for (int ttl = 1; ttl <= MaxHops && guard; ++ttl) {
        auto hop = co_await m_traceroute.ProbeHopAsync(host, ttl, m_probeTimeoutMs, guard.Token());
        // Stopped, or the page went: only this run's own state may change,
        // and a newer run owns the button now.
        if (!guard) {
            co_return;
        }
        Rows()->Append(HopRow(hop, host));
        // Nothing could be sent (a name that does not resolve, no right to
        // send ICMP): no later hop gets further, and the cause is said once.
        if (!hop || hop->ReachedDestination) {
            break;
        }
    }
    if (guard) {
        SetRunning(false);
    }
}

ToolRow TracerouteToolViewModel::HopRow(const Core::Diagnostics::TracerouteHopResult& hop, const QString& host)
{
    if (!hop) {
        const auto view =
            Framework::Failures::Describe(Framework::Failure(hop.error(), Text("traceroute.action"), host));
        return {view.Text, view.Tone};
    }
    const auto number = QStringLiteral("%1").arg(hop->Ttl, 2) + ToolTexts::Separator();
    if (hop->TimedOut) {
        return {number + Text("traceroute.timedOut"), Theme::Tone::Neutral};
    }
    auto text = number + hop->IpAddress.value_or(QString()) + ToolTexts::Separator() +
                QString::number(hop->RoundtripMs) + ToolTexts::Milliseconds();
    if (hop->ReachedDestination) {
        return {text + ToolTexts::Separator() + Text("traceroute.destination"), Theme::Tone::Success};
    }
    return {text, Theme::Tone::Accent};
}

} // namespace Tollgard::App::Pages
