#include "app/pages/dashboard/EndpointRowViewModel.h"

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

struct Gradient {
    QColor Start;
    QColor End;
};

Gradient BadgeGradient(EndpointType type)
{
    switch (type) {
    case EndpointType::ProxmoxVe:
        return {QColor(0xFF, 0x8A, 0x3D), QColor(0xE5, 0x57, 0x0F)};
    case EndpointType::Pbs:
        return {QColor(0x3F, 0xC1, 0x8C), QColor(0x1E, 0x8E, 0x62)};
    case EndpointType::Esxi:
        return {QColor(0x5B, 0x9B, 0xF0), QColor(0x2F, 0x5F, 0xC4)};
    default:
        return {QColor(0x7A, 0x86, 0x99), QColor(0x48, 0x52, 0x63)};
    }
}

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

QColor EndpointRowViewModel::BadgeStart() const { return BadgeGradient(m_endpoint.Type).Start; }
QColor EndpointRowViewModel::BadgeEnd() const { return BadgeGradient(m_endpoint.Type).End; }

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
    const double m = Severity(*m_card);
    if (m >= 85.0) {
        return Theme::Tone::Danger;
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
    return Severity(*m_card) >= 50.0;
}

Theme::Tone EndpointRowViewModel::DotTone() const
{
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
    Q_EMIT CardChanged();
    Q_EMIT SeverityChanged();
}

} // namespace Tollgard::App::Pages
