#include "app/pages/dashboard/EndpointRowViewModel.h"

#include "app/localization/AppStrings.h"

#include "app/pages/dashboard/DashboardCards.h"
#include "app/pages/parts/EndpointTypeDisplay.h"
#include "app/theme/Icons.h"

#include <algorithm>
#include <cmath>

namespace Tollgard::App::Pages {

using Core::Endpoints::EndpointType;

namespace {

// Never displayed: the failure face appears only through ShowFallback, which
// replaces it in the same call.
const QString PlaceholderText = QStringLiteral("\u2026");

} // namespace

EndpointRowViewModel::EndpointRowViewModel(Core::Endpoints::EndpointConfig endpoint, QObject* parent)
    : QObject(parent), m_endpoint(std::move(endpoint)), m_fallbackText(PlaceholderText)
{
}

QString EndpointRowViewModel::TypeLabel() const { return EndpointTypeDisplay::Label(m_endpoint.Type); }

QString EndpointRowViewModel::OsIcon() const
{
    switch (m_endpoint.Type) {
    case EndpointType::Ssh:
        return Theme::Icons::terminal();
    case EndpointType::WindowsSsh:
    case EndpointType::WindowsRdp:
        return Theme::Icons::computer();
    default:
        return QString();
    }
}

QString EndpointRowViewModel::BadgeGlyph() const
{
    switch (m_endpoint.Type) {
    case EndpointType::ProxmoxVe:
    case EndpointType::Esxi:
        return Theme::Icons::server();
    case EndpointType::Pbs:
        return Theme::Icons::storage();
    default:
        return QString();
    }
}

Theme::BadgeKind EndpointRowViewModel::BadgeKind() const
{
    switch (m_endpoint.Type) {
    case EndpointType::ProxmoxVe:
        return Theme::BadgeKind::ProxmoxVe;
    case EndpointType::Pbs:
        return Theme::BadgeKind::BackupServer;
    case EndpointType::Esxi:
        return Theme::BadgeKind::Esxi;
    case EndpointType::Ssh:
    case EndpointType::WindowsSsh:
    case EndpointType::WindowsRdp:
        break;
    }
    return Theme::BadgeKind::Host;
}

namespace {

// The larger of CPU and memory; NaN when either is NaN.
double Severity(const HostCardData& card)
{
    if (std::isnan(card.CpuPercent) || std::isnan(card.RamPercent)) {
        return std::nan("");
    }
    return std::max(card.CpuPercent, card.RamPercent);
}

} // namespace

Theme::Tone EndpointRowViewModel::SeverityTone() const
{
    if (!m_card) {
        return m_fallbackTone;
    }
    if (m_overdue) {
        return Theme::Tone::Warning;
    }
    const double m = Severity(*m_card);
    if (m >= 85.0) {
        return Theme::Tone::Danger; // a high load, not a failure
    }
    if (m >= 50.0) {
        return Theme::Tone::Warning;
    }
    return Theme::Tone::Success;
}

bool EndpointRowViewModel::ShowSeverityStripe() const
{
    if (!m_card) {
        return m_hasPolledOnce;
    }
    return m_overdue || Severity(*m_card) >= 50.0;
}

Theme::Tone EndpointRowViewModel::DotTone() const
{
    if (Overdue()) {
        return Theme::Tone::Warning;
    }
    if (m_card && m_card->StatusDot) {
        return *m_card->StatusDot;
    }
    return m_fallbackTone;
}

void EndpointRowViewModel::UpdateEndpoint(Core::Endpoints::EndpointConfig endpoint)
{
    m_endpoint = std::move(endpoint);
    Q_EMIT EndpointChanged();
}

void EndpointRowViewModel::ShowCard(HostCardData card) { SetCard(std::move(card)); }

QString EndpointRowViewModel::LatencyText() const
{
    if (!m_card) {
        return {};
    }
    return m_overdue ? Localization::Text("dashboard.overdue") : m_card->LatencyText;
}

void EndpointRowViewModel::SetOverdue(bool overdue)
{
    if (overdue == m_overdue) {
        return;
    }
    m_overdue = overdue;
    if (m_card) {
        Q_EMIT CardChanged();
        Q_EMIT SeverityChanged();
    }
}

void EndpointRowViewModel::ShowFallback(const QString& text, Theme::Tone tone)
{
    SetCard(std::nullopt);
    if (text != m_fallbackText) {
        m_fallbackText = text;
        Q_EMIT FallbackTextChanged();
    }
    if (tone != m_fallbackTone) {
        m_fallbackTone = tone;
        Q_EMIT FallbackToneChanged();
        Q_EMIT SeverityChanged();
    }
}

void EndpointRowViewModel::SetLoadingPercent(double percent)
{
    if (percent == m_loadingPercent) {
        return;
    }
    m_loadingPercent = percent;
    Q_EMIT LoadingPercentChanged();
}

void EndpointRowViewModel::SetCard(std::optional<HostCardData> card)
{
    m_card = std::move(card);
    m_hasPolledOnce = true;
    m_overdue = false;
    ++m_answers;
    Q_EMIT CardChanged();
    Q_EMIT SeverityChanged();
}

} // namespace Tollgard::App::Pages
