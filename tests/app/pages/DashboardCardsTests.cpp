#include "app/theme/Tone.h"
#include "app/pages/dashboard/DashboardCards.h"
#include "app/pages/dashboard/EndpointRowViewModel.h"
#include "app/pages/parts/EndpointTypeDisplay.h"
#include "tests/support/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Tollgard;
using App::Theme::Tone;
using App::Pages::EndpointRowViewModel;
using App::Pages::EndpointTypeDisplay;
using App::Pages::HostCardData;
using Core::Endpoints::EndpointConfig;
using Core::Endpoints::EndpointType;
using Core::Monitoring::ConnectivityState;
using Core::Monitoring::EndpointPollResult;
namespace Cards = App::Pages::DashboardCards;

namespace {

constexpr int64_t GiB = 1LL << 30;

EndpointConfig Endpoint(EndpointType type = EndpointType::Ssh)
{
    return EndpointConfig::Create(type, QStringLiteral("web-01"), QStringLiteral("web-01.lan"), {});
}

template<typename T>
EndpointPollResult<T> Ok(T data, std::optional<std::chrono::milliseconds> latency = std::nullopt)
{
    return EndpointPollResult<T>::Success(Endpoint(), std::move(data), QDateTime::currentDateTimeUtc(), latency);
}

template<typename T>
EndpointPollResult<T> Fail(ConnectivityState state = ConnectivityState::Unreachable, QString message = "boom")
{
    const auto kind =
        state == ConnectivityState::TrustMismatch ? Core::FailureKind::IdentityChanged : Core::FailureKind::Unreachable;
    return EndpointPollResult<T>::Failed(Endpoint(), QDateTime::currentDateTimeUtc(),
                                         Core::Failure(kind, std::move(message)));
}

} // namespace

// The severity follows the larger of CPU and memory; both limits inclusive,
// a NaN reads as healthy.
TEST(EndpointRowTest, SeverityThresholds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double cpu;
        double ram;
        Tone expected;
        bool stripe;
    };
    const Case cases[] = {
        {84.9, 10, Tone::Warning, true}, {85.0, 10, Tone::Danger, true},       {10, 85.0, Tone::Danger, true},
        {50.0, 0, Tone::Warning, true},  {49.99, 49.99, Tone::Success, false}, {nan, 99, Tone::Success, false},
    };
    for (const auto& c : cases) {
        EndpointRowViewModel row(Endpoint());
        HostCardData card;
        card.CpuPercent = c.cpu;
        card.RamPercent = c.ram;
        row.ShowCard(card);
        EXPECT_EQ(row.SeverityTone(), c.expected) << c.cpu << " " << c.ram;
        EXPECT_EQ(row.ShowSeverityStripe(), c.stripe) << c.cpu << " " << c.ram;
    }
}

// Loading, then values or failure, never loading again; the dot falls back
// to the failure colour when a card has none.
TEST(EndpointRowTest, FacesAndNotifications)
{
    EndpointRowViewModel row(Endpoint());
    EXPECT_TRUE(row.IsLoading());
    EXPECT_FALSE(row.IsCardVisible());
    EXPECT_FALSE(row.IsFallbackVisible());
    EXPECT_FALSE(row.ShowSeverityStripe());
    EXPECT_EQ(row.DotTone(), Tone::Neutral);

    QSignalSpy card(&row, &EndpointRowViewModel::CardChanged);
    QSignalSpy text(&row, &EndpointRowViewModel::FallbackTextChanged);
    QSignalSpy colour(&row, &EndpointRowViewModel::FallbackToneChanged);
    row.ShowFallback(QStringLiteral("down"), Tone::Danger);
    EXPECT_TRUE(row.IsFallbackVisible());
    EXPECT_FALSE(row.IsLoading());
    EXPECT_TRUE(row.ShowSeverityStripe());
    EXPECT_EQ(row.SeverityTone(), Tone::Danger);
    EXPECT_EQ(row.DotTone(), Tone::Danger);
    EXPECT_EQ(card.count(), 1);
    EXPECT_EQ(text.count(), 1);
    EXPECT_EQ(colour.count(), 1);

    // The same text and colour again: only the card face is announced.
    row.ShowFallback(QStringLiteral("down"), Tone::Danger);
    EXPECT_EQ(text.count(), 1);
    EXPECT_EQ(colour.count(), 1);
    EXPECT_EQ(card.count(), 2);

    HostCardData noDot;
    noDot.HasGauges = false;
    row.ShowCard(noDot);
    EXPECT_TRUE(row.ShowMinimalSummary());
    EXPECT_FALSE(row.ShowGaugeRow());
    EXPECT_EQ(row.DotTone(), Tone::Danger);
    EXPECT_FALSE(row.IsLoading());

    QSignalSpy loading(&row, &EndpointRowViewModel::LoadingPercentChanged);
    row.SetLoadingPercent(0);
    EXPECT_EQ(loading.count(), 0);

    // A kind change updates icon and badge at once and keeps the card.
    QSignalSpy endpoint(&row, &EndpointRowViewModel::EndpointChanged);
    row.UpdateEndpoint(Endpoint(EndpointType::Esxi));
    EXPECT_EQ(endpoint.count(), 1);
    EXPECT_TRUE(row.IsCardVisible());
    EXPECT_FALSE(row.ShowOsIcon());
    EXPECT_EQ(row.BadgeGlyph(), EndpointRowViewModel(Endpoint(EndpointType::ProxmoxVe)).BadgeGlyph());
    EXPECT_EQ(row.BadgeKind(), App::Theme::BadgeKind::Esxi);
    for (const auto type : {EndpointType::Ssh, EndpointType::WindowsSsh, EndpointType::WindowsRdp}) {
        EXPECT_EQ(EndpointRowViewModel(Endpoint(type)).BadgeKind(), App::Theme::BadgeKind::Host);
    }
    EXPECT_EQ(EndpointRowViewModel(Endpoint(EndpointType::Pbs)).BadgeKind(), App::Theme::BadgeKind::BackupServer);
    EXPECT_EQ(EndpointRowViewModel(Endpoint(EndpointType::WindowsSsh)).OsIcon(),
              EndpointRowViewModel(Endpoint(EndpointType::WindowsRdp)).OsIcon());
}

TEST(EndpointTypeDisplayTest, NamesAndWayBack)
{
    const auto labels = EndpointTypeDisplay::AllLabels();
    ASSERT_EQ(labels.size(), 6);
    EXPECT_EQ(labels.at(0), "Proxmox VE");
    for (const auto kind : EndpointTypeDisplay::AllKinds()) {
        EXPECT_EQ(EndpointTypeDisplay::FromLabel(EndpointTypeDisplay::Label(kind)), kind);
    }
    EXPECT_EQ(EndpointTypeDisplay::Label(static_cast<EndpointType>(7)), "7");
    EXPECT_EQ(EndpointTypeDisplay::Label(static_cast<EndpointType>(-1)), "-1");
    for (const auto* text : {"proxmox ve", " VMware ESXi", "", "nothing"}) {
        EXPECT_EQ(EndpointTypeDisplay::FromLabel(QString::fromLatin1(text)), EndpointType::ProxmoxVe) << text;
    }
}

// Latency, storage, load and container texts.
TEST(DashboardCardsTest, Texts)
{
    using namespace std::chrono_literals;
    EXPECT_EQ(Cards::FormatLatency(std::nullopt), "");
    EXPECT_EQ(Cards::FormatLatency(std::chrono::duration<double, std::milli>(12.4)), "12 ms");
    EXPECT_EQ(Cards::FormatLatency(2500ms), "2500 ms");

    EXPECT_EQ(Cards::FormatStorageSummary(0, 0), Cards::MissingValue());
    EXPECT_EQ(Cards::FormatStorageSummary(GiB, 3 * GiB), "33% \u00B7 1.0 GB/3.0 GB");
    EXPECT_TRUE(Cards::FormatStorageSummary(4 * GiB, 2 * GiB).startsWith("200%"));
    const auto sums = Cards::AggregateStorage(
        {{QStringLiteral("a"), 50 * GiB, 100 * GiB}, {QStringLiteral("b"), 150 * GiB, 300 * GiB}});
    EXPECT_EQ(sums, (std::pair<int64_t, int64_t>{200 * GiB, 400 * GiB}));

    Core::Host::HostSystemStats stats;
    stats.CpuCoreCount = 4;
    stats.LoadAverage1Min = 6;
    EXPECT_EQ(Cards::LoadPercent(stats), 150);
    stats.CpuCoreCount = 0;
    EXPECT_EQ(Cards::LoadPercent(stats), 0);
    Core::Proxmox::ProxmoxNodeStatus node;
    node.CpuCoreCount = 4;
    EXPECT_EQ(Cards::LoadPercent(node), 0);
    node.LoadAverage1m = 2;
    EXPECT_EQ(Cards::LoadPercent(node), 50);

    using Core::Docker::DockerContainerState;
    QList<Core::Docker::DockerContainerSummary> containers(5);
    containers[0].State = DockerContainerState::Running;
    containers[3].State = DockerContainerState::Running;
    for (int i : {1, 2, 4}) {
        containers[i].State = static_cast<DockerContainerState>(1);
    }
    EXPECT_EQ(Cards::FormatContainersSummary(containers), "2 of 5 containers running");
    EXPECT_EQ(Cards::FormatContainersSummary(std::nullopt), "No containers");
    EXPECT_EQ(Cards::FormatContainersSummary(QList<Core::Docker::DockerContainerSummary>{}), "No containers");

    const auto mismatch = Cards::FallbackFor(
        App::Framework::Failures::FromPoll(Fail<int>(ConnectivityState::TrustMismatch, QStringLiteral("key changed"))));
    EXPECT_EQ(mismatch.Tone, Tone::Warning);
    EXPECT_TRUE(mismatch.Text.contains("key changed"));
    // A host without PowerShell behind a Windows card: the host's words as
    // the detail of a sentence, not "Unreachable: ...".
    const auto hostError = Cards::FallbackFor(
        {App::Framework::Outcome::HostError, QStringLiteral("sh: 1: powershell: not found"), {}, {}});
    EXPECT_EQ(hostError.Text, "The host reported an error. Details: sh: 1: powershell: not found");
    EXPECT_EQ(hostError.Tone, Tone::Danger);
}

TEST(DashboardCardsTest, HostCard)
{
    Core::Host::HostSystemStats stats;
    stats.CpuCoreCount = 0;
    stats.CpuUsagePercent = 12.5;
    stats.MemoryTotalBytes = 8 * GiB;
    stats.MemoryUsedBytes = 3 * GiB;
    const auto card =
        Cards::HostCard(stats, std::chrono::milliseconds(40),
                        Fail<QList<Core::Docker::DockerContainerSummary>>(ConnectivityState::TrustMismatch));
    EXPECT_EQ(card.RamPercent, 37.5);
    EXPECT_EQ(card.CpuPercent, 12.5);
    EXPECT_FALSE(card.HasLoadGauge);
    EXPECT_EQ(card.CoresText, "0 cores");
    EXPECT_EQ(card.LatencyText, "40 ms");
    EXPECT_TRUE(card.HasThroughputData);
    EXPECT_EQ(card.ContainersSummaryText, "Docker: identity changed");
    stats.MemoryTotalBytes = 0;
    EXPECT_EQ(Cards::HostCard(stats, std::nullopt, Fail<QList<Core::Docker::DockerContainerSummary>>()).RamPercent, 0);

    // Disk counters the host could not read show as missing, not as 0 B/s.
    stats.DiskReadBytesPerSecond = stats.DiskWriteBytesPerSecond = std::nan("");
    const auto missing = Cards::HostCard(stats, std::nullopt, Fail<QList<Core::Docker::DockerContainerSummary>>());
    EXPECT_TRUE(missing.DiskRateText.contains(Cards::MissingValue())) << missing.DiskRateText.toStdString();
    EXPECT_FALSE(missing.DiskRateText.contains("nan", Qt::CaseInsensitive));
}

TEST(DashboardCardsTest, HypervisorCards)
{
    Core::Proxmox::ProxmoxNodeStatus node;
    node.CpuUsageFraction = 0.25;
    node.CpuCoreCount = 0;
    node.LoadAverage1m = 1.0;
    node.MemoryTotalBytes = 4 * GiB;
    node.MemoryUsedBytes = GiB;
    const auto status = Ok(node, std::chrono::milliseconds(25));

    // A failed guest list and an empty storage list never fail the card.
    const auto pve = Cards::ProxmoxCard(status, Fail<Core::Proxmox::ProxmoxGuestSummary>(),
                                        Ok(QList<Core::Proxmox::ProxmoxStorageSummary>{}));
    EXPECT_EQ(pve.CpuPercent, 25);
    EXPECT_EQ(pve.RamPercent, 25);
    EXPECT_EQ(pve.CoresText, Cards::MissingValue());
    EXPECT_TRUE(pve.HasLoadGauge);
    EXPECT_EQ(pve.LoadPercent, 0);
    EXPECT_FALSE(pve.HasStorageSummary);
    EXPECT_EQ(pve.DiskText, Cards::MissingValue());
    EXPECT_TRUE(pve.ShowContainersSummary);
    EXPECT_EQ(pve.ContainersSummaryText, "Guest data unavailable");
    EXPECT_EQ(pve.LatencyText, "25 ms");
    EXPECT_EQ(Cards::ProxmoxCard(status, Fail<Core::Proxmox::ProxmoxGuestSummary>(),
                                 Fail<QList<Core::Proxmox::ProxmoxStorageSummary>>())
                  .StorageSummaryText,
              pve.StorageSummaryText);

    const auto pbs =
        Cards::PbsCard(status, Ok(QList<Core::Proxmox::ProxmoxStorageSummary>{{QStringLiteral("s"), GiB, 2 * GiB}}));
    EXPECT_FALSE(pbs.ShowContainersSummary);
    EXPECT_FALSE(pbs.HasSwapSummary);
    EXPECT_EQ(pbs.SwapSummaryText, "0.0 MB/0.0 MB");
    EXPECT_TRUE(pbs.HasStorageSummary);

    Core::Esxi::EsxiHostStats host;
    host.CpuUsageMhz = 1500;
    host.CpuTotalMhz = 6000;
    QList<Core::Esxi::EsxiGuestSummary> guests(5);
    guests[0].PowerState = QStringLiteral("poweredOn");
    guests[1].PowerState = QStringLiteral("poweredOn");
    guests[2].PowerState = QStringLiteral("PoweredOn");
    const auto esxi = Cards::EsxiCard(Ok(host), Fail<QList<Core::Esxi::EsxiDatastoreSummary>>(), Ok(guests));
    EXPECT_EQ(esxi.CpuPercent, 25);
    EXPECT_EQ(esxi.LatencyText, "");
    EXPECT_FALSE(esxi.HasLoadGauge);
    EXPECT_EQ(esxi.ContainersSummaryText, "2 of 5 VMs running");
    host.CpuTotalMhz = 0;
    EXPECT_EQ(Cards::EsxiCard(Ok(host), Fail<QList<Core::Esxi::EsxiDatastoreSummary>>(), Ok(guests)).CpuPercent, 0);

    const auto rdp = Cards::RdpCard(3390, QStringLiteral("8 ms"));
    EXPECT_FALSE(rdp.HasGauges);
    EXPECT_EQ(rdp.MinimalStatusTitle, "RDP on port 3390");
    EXPECT_EQ(rdp.CoresText, Cards::MissingValue());
}
