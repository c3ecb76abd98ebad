#include "app/pages/tools/ProbeRunViewModel.h"

#include "app/localization/AppStrings.h"
#include "app/pages/tools/ToolTexts.h"

namespace Tollgard::App::Pages {

using Localization::Text;

void ProbeRunViewModel::setHost(const QString& host)
{
    if (host != m_host) {
        m_host = host;
        Q_EMIT hostChanged();
    }
}

QString ProbeRunViewModel::StartStopText() const { return m_running ? Text("ping.stop") : Text("ping.start"); }

void ProbeRunViewModel::startStop()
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
    OnRunStarting();
    SetRunning(true);
    Run(RunProbesAsync(m_runs.Next(), host));
}

void ProbeRunViewModel::Stop()
{
    m_runs.Invalidate();
    SetRunning(false);
}

void ProbeRunViewModel::SetRunning(bool running)
{
    if (running != m_running) {
        m_running = running;
        Q_EMIT runningChanged();
    }
}

} // namespace Tollgard::App::Pages
