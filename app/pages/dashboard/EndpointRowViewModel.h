#pragma once

#include "app/pages/dashboard/HostCardData.h"
#include "app/theme/BadgeKind.h"
#include "core/endpoints/EndpointConfig.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

#include <cstdint>
#include <optional>

namespace Tollgard::App::Pages {

// The state behind one dashboard card: the endpoint, the latest card values
// or a failure text in its tone instead, and the loading ring before the first
// result. Everything else the card shows is derived on every read. A row
// never returns to loading once it has shown a result.
class EndpointRowViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dashboard")
    Q_PROPERTY(QString displayName READ DisplayName NOTIFY EndpointChanged)
    Q_PROPERTY(QString typeLabel READ TypeLabel NOTIFY EndpointChanged)
    Q_PROPERTY(QString url READ Url NOTIFY EndpointChanged)
    Q_PROPERTY(QString osIcon READ OsIcon NOTIFY EndpointChanged)
    Q_PROPERTY(bool showOsIcon READ ShowOsIcon NOTIFY EndpointChanged)
    Q_PROPERTY(QString badgeGlyph READ BadgeGlyph NOTIFY EndpointChanged)
    Q_PROPERTY(bool showBadgeGlyph READ ShowBadgeGlyph NOTIFY EndpointChanged)
    // A Theme::BadgeKind value: the theme gives the badge its gradient.
    Q_PROPERTY(int badgeKind READ BadgeKindValue NOTIFY EndpointChanged)
    Q_PROPERTY(bool isCardVisible READ IsCardVisible NOTIFY CardChanged)
    Q_PROPERTY(bool showGaugeRow READ ShowGaugeRow NOTIFY CardChanged)
    Q_PROPERTY(bool showMinimalSummary READ ShowMinimalSummary NOTIFY CardChanged)
    Q_PROPERTY(bool isFallbackVisible READ IsFallbackVisible NOTIFY CardChanged)
    Q_PROPERTY(bool isLoading READ IsLoading NOTIFY CardChanged)
    // The poll under way has taken longer than a poll should: the figures
    // shown are older than they claim to be.
    Q_PROPERTY(bool overdue READ Overdue NOTIFY CardChanged)
    // Theme::Tone values: the stripe and the latency, the status dot, the failure line.
    Q_PROPERTY(int severityTone READ SeverityToneValue NOTIFY SeverityChanged)
    Q_PROPERTY(bool showSeverityStripe READ ShowSeverityStripe NOTIFY SeverityChanged)
    Q_PROPERTY(int dotTone READ DotToneValue NOTIFY SeverityChanged)
    Q_PROPERTY(QString fallbackText READ FallbackText NOTIFY FallbackTextChanged)
    Q_PROPERTY(int fallbackTone READ FallbackToneValue NOTIFY FallbackToneChanged)
    Q_PROPERTY(double loadingPercent READ LoadingPercent WRITE SetLoadingPercent NOTIFY LoadingPercentChanged)
    // The card's own fields; empty or zero while there is no card.
    Q_PROPERTY(QString latencyText READ LatencyText NOTIFY CardChanged)
    Q_PROPERTY(double cpuPercent READ CpuPercent NOTIFY CardChanged)
    Q_PROPERTY(double ramPercent READ RamPercent NOTIFY CardChanged)
    Q_PROPERTY(bool hasLoadGauge READ HasLoadGauge NOTIFY CardChanged)
    Q_PROPERTY(double loadPercent READ LoadPercentValue NOTIFY CardChanged)
    Q_PROPERTY(QString minimalTitle READ MinimalTitle NOTIFY CardChanged)
    Q_PROPERTY(QString minimalSubtitle READ MinimalSubtitle NOTIFY CardChanged)
    Q_PROPERTY(bool hasThroughput READ HasThroughput NOTIFY CardChanged)
    Q_PROPERTY(QString networkRateText READ NetworkRateText NOTIFY CardChanged)
    Q_PROPERTY(QString diskRateText READ DiskRateText NOTIFY CardChanged)
    Q_PROPERTY(bool hasStorage READ HasStorage NOTIFY CardChanged)
    Q_PROPERTY(QString storageText READ StorageText NOTIFY CardChanged)
    Q_PROPERTY(bool showContainers READ ShowContainers NOTIFY CardChanged)
    Q_PROPERTY(QString containersText READ ContainersText NOTIFY CardChanged)
    Q_PROPERTY(bool hasSwap READ HasSwap NOTIFY CardChanged)
    Q_PROPERTY(QString swapText READ SwapText NOTIFY CardChanged)

public:
    explicit EndpointRowViewModel(Core::Endpoints::EndpointConfig endpoint, QObject* parent = nullptr);

    const Core::Endpoints::EndpointConfig& Endpoint() const { return m_endpoint; }
    const std::optional<HostCardData>& Card() const { return m_card; }
    bool HasPolledOnce() const { return m_hasPolledOnce; }

    void UpdateEndpoint(Core::Endpoints::EndpointConfig endpoint);
    void ShowCard(HostCardData card);
    void ShowFallback(const QString& text, Theme::Tone tone);
    // Marks the card's figures as overdue until the next result; a row
    // without a card keeps its failure line.
    void SetOverdue(bool overdue);
    bool Overdue() const { return m_overdue && m_card.has_value(); }
    // How many results (cards or failures) the row has shown.
    uint64_t AnswerCount() const { return m_answers; }

    QString DisplayName() const { return m_endpoint.DisplayName; }
    QString TypeLabel() const;
    QString Url() const { return m_endpoint.Url; }
    // Glyphs of the icon font: an operating-system mark for the hosts, a kind
    // mark for the hypervisors; exactly one of the two is shown.
    QString OsIcon() const;
    bool ShowOsIcon() const { return !OsIcon().isEmpty(); }
    QString BadgeGlyph() const;
    bool ShowBadgeGlyph() const { return !BadgeGlyph().isEmpty(); }
    // The family the badge is coloured for.
    Theme::BadgeKind BadgeKind() const;
    int BadgeKindValue() const { return static_cast<int>(BadgeKind()); }

    bool IsCardVisible() const { return m_card.has_value(); }
    bool ShowGaugeRow() const { return m_card && m_card->HasGauges; }
    bool ShowMinimalSummary() const { return m_card && !m_card->HasGauges; }
    bool IsFallbackVisible() const { return !m_card && m_hasPolledOnce; }
    bool IsLoading() const { return !m_hasPolledOnce; }
    Theme::Tone SeverityTone() const;
    bool ShowSeverityStripe() const;
    Theme::Tone DotTone() const;
    QString FallbackText() const { return m_fallbackText; }
    Theme::Tone FallbackTone() const { return m_fallbackTone; }
    int SeverityToneValue() const { return static_cast<int>(SeverityTone()); }
    int DotToneValue() const { return static_cast<int>(DotTone()); }
    int FallbackToneValue() const { return static_cast<int>(m_fallbackTone); }
    double LoadingPercent() const { return m_loadingPercent; }
    void SetLoadingPercent(double percent);

    QString LatencyText() const;
    double CpuPercent() const { return m_card ? m_card->CpuPercent : 0; }
    double RamPercent() const { return m_card ? m_card->RamPercent : 0; }
    bool HasLoadGauge() const { return m_card && m_card->HasLoadGauge; }
    double LoadPercentValue() const { return m_card ? m_card->LoadPercent : 0; }
    QString MinimalTitle() const { return m_card ? m_card->MinimalStatusTitle : QString(); }
    QString MinimalSubtitle() const { return m_card ? m_card->MinimalStatusSubtitle : QString(); }
    // The optional lines stay hidden while there is no card.
    bool HasThroughput() const { return m_card && m_card->HasThroughputData; }
    QString NetworkRateText() const { return m_card ? m_card->NetworkRateText : QString(); }
    QString DiskRateText() const { return m_card ? m_card->DiskRateText : QString(); }
    bool HasStorage() const { return m_card && m_card->HasStorageSummary; }
    QString StorageText() const { return m_card ? m_card->StorageSummaryText : QString(); }
    bool ShowContainers() const { return m_card && m_card->ShowContainersSummary; }
    QString ContainersText() const { return m_card ? m_card->ContainersSummaryText : QString(); }
    bool HasSwap() const { return m_card && m_card->HasSwapSummary; }
    QString SwapText() const { return m_card ? m_card->SwapSummaryText : QString(); }

    // The dashboard's bookkeeping of polls of this row: one at a time, and a
    // counter that makes the result of an abandoned poll stale; and the last
    // pass that found the row's endpoint in the store.
    bool PollInFlight = false;
    uint64_t PollGeneration = 0;
    uint64_t ApplyPass = 0;

Q_SIGNALS:
    void EndpointChanged();
    void CardChanged();
    void SeverityChanged();
    void FallbackTextChanged();
    void FallbackToneChanged();
    void LoadingPercentChanged();

private:
    void SetCard(std::optional<HostCardData> card);

    Core::Endpoints::EndpointConfig m_endpoint;
    std::optional<HostCardData> m_card;
    bool m_hasPolledOnce = false;
    bool m_overdue = false;
    uint64_t m_answers = 0;
    double m_loadingPercent = 0;
    QString m_fallbackText;
    Theme::Tone m_fallbackTone = Theme::Tone::Neutral;
};

} // namespace Tollgard::App::Pages
