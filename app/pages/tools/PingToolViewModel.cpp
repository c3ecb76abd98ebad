#include "app/pages/tools/PingToolViewModel.h"

#include "app/localization/AppStrings.h"
#include "app/pages/tools/ToolTexts.h"
#include "core/async/Delay.h"

#include <QLocale>

namespace Tollgard::App::Pages {

using Localization::Text;

namespace {

// The loss percentage and the average round trip share one format.
QString Decimal(double value) { return QLocale().toString(value, 'f', 1); }

} // namespace

PingToolViewModel::PingToolViewModel(Core::Diagnostics::IPingService& ping, Timing timing)
    : m_ping(ping), m_timing(timing)
{
    SetTitle(Text("tools.ping"));
}

void PingToolViewModel::OnRunStarting()
{
    m_sent = 0;
    m_received = 0;
    m_minimum = std::numeric_limits<qint64>::max();
    m_maximum = 0;
    m_total = 0;
    SetStatsVisible(false);
}

QCoro::Task<> PingToolViewModel::RunProbesAsync(Framework::Guard guard, QString host)
{
    int number = 0;
    while (guard) {
        ++number;
        auto result = co_await m_ping.PingOnceAsync(host, m_timing.ProbeTimeoutMs, guard.Token());
        if (!guard) {
            co_return;
        }
        if (!result) {
            // Nothing went out, and no later probe would fare better: the
            // cause, once, and no probe counted as sent.
            const auto view =
                Framework::Failures::Describe(Framework::Failure(result.error(), Text("ping.action"), host));
            Rows()->Prepend({view.Text, view.Tone});
            SetRunning(false);
            co_return;
        }
        m_sent = number;
        AppendResult(number, *result);
        co_await Core::Async::Delay(m_timing.Pause, guard.Token());
    }
}

void PingToolViewModel::AppendResult(int number, const Core::Diagnostics::PingEcho& result)
{
    using Core::Diagnostics::PingAnswer;
    const auto prefix = ToolTexts::RowPrefix() + QString::number(number) + ToolTexts::Separator();
    if (result.Answer == PingAnswer::Reply) {
        ++m_received;
        m_minimum = std::min<qint64>(m_minimum, result.RoundtripMs);
        m_maximum = std::max<qint64>(m_maximum, result.RoundtripMs);
        m_total += static_cast<qint64>(result.RoundtripMs);
        Rows()->Prepend({prefix + result.IpAddress.value_or(QString()) + ToolTexts::Separator() +
                             QString::number(result.RoundtripMs) + ToolTexts::Milliseconds(),
                         Theme::Tone::Success});
    } else {
        // No answer is worded as the failure it would be for a single request.
        const auto view = Framework::Failures::Describe(
            result.Answer == PingAnswer::NoReply ? Framework::Failure(Framework::Outcome::TimedOut)
                                                 : Framework::Failure(Framework::Outcome::Unreachable, result.Detail));
        Rows()->Prepend({prefix + view.Text, view.Tone});
    }
    SetStatsVisible(true);
    const auto stats = StatsLine(m_sent, m_received, m_minimum, m_total, m_maximum);
    if (stats != m_statsText) {
        m_statsText = stats;
        Q_EMIT statsTextChanged();
    }
}

QString PingToolViewModel::StatsLine(int sent, int received, qint64 minimum, qint64 total, qint64 maximum)
{
    const double loss = sent == 0 ? 0.0 : 100.0 * static_cast<double>(sent - received) / sent;
    if (received == 0) {
        return Text("ping.stats",
                    {sent, received, Decimal(loss), ToolTexts::Missing(), ToolTexts::Missing(), ToolTexts::Missing()});
    }
    const double average = static_cast<double>(total) / received;
    return Text("ping.stats",
                {sent, received, Decimal(loss), QString::number(minimum), Decimal(average), QString::number(maximum)});
}

void PingToolViewModel::SetStatsVisible(bool visible)
{
    if (visible != m_statsVisible) {
        m_statsVisible = visible;
        Q_EMIT statsVisibleChanged();
    }
}

} // namespace Tollgard::App::Pages
