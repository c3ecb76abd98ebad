#include "app/pages/proxmox/ProxmoxDiskViewModel.h"

#include "app/controls/DisplayFormat.h"
#include "app/framework/Failure.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/rows/HostRows.h"
#include "app/pages/parts/rows/ProxmoxRows.h"
#include "app/pages/proxmox/ProxmoxDiskRows.h"

namespace Tollgard::App::Pages {

using Core::Endpoints::EndpointType;
using Core::Monitoring::ConnectivityState;
using Core::Proxmox::ProxmoxDiskSummary;
using Localization::Text;
using Theme::Tone;

namespace {

// What a present, non-empty text shows; the placeholder of a missing value otherwise.
QString OrPlaceholder(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? *text : HostRows::MissingValueText;
}

Tone ToneOfWearout(int32_t percent)
{
    if (percent >= 50) {
        return Tone::Success;
    }
    return percent >= 20 ? Tone::Warning : Tone::Danger; // wear left, not a failure
}

} // namespace

ProxmoxDiskViewModel::ProxmoxDiskViewModel(Core::Endpoints::EndpointConfig endpoint, QString devicePath,
                                           Core::Proxmox::IProxmoxNodeReads& pve, Core::Proxmox::IProxmoxNodeReads& pbs)
    : m_endpoint(std::move(endpoint)), m_devicePath(std::move(devicePath)), m_pve(pve), m_pbs(pbs),
      m_partitions(RowRoles<ProxmoxDiskRows::PartitionRowViewModel>()),
      m_smartAttributes(RowRoles<ProxmoxDiskRows::SmartAttributeRowViewModel>())
{
    SetTitle(m_devicePath);
}

Core::Proxmox::IProxmoxNodeReads& ProxmoxDiskViewModel::Reads() const
{
    return m_endpoint.Type == EndpointType::Pbs ? m_pbs : m_pve;
}

void ProxmoxDiskViewModel::OnAppearing() { Run(PollAsync()); }

void ProxmoxDiskViewModel::OnDisappearing()
{
    // Answers for a page nobody sees are dropped; the SMART button comes
    // back enabled for when the page is shown again.
    m_polls.Invalidate();
    m_smartReads.Invalidate();
    if (m_smartBusy) {
        m_smartBusy = false;
        Q_EMIT smartChanged();
    }
}

QCoro::Task<> ProxmoxDiskViewModel::PollAsync()
{
    auto guard = m_polls.Next();
    auto result = co_await Reads().GetDisksAsync(m_endpoint, guard.Token());
    if (!guard) {
        co_return;
    }
    if (result.State != ConnectivityState::Reachable) {
        const auto view = Framework::Failures::Describe(Framework::Failures::FromPoll(result));
        ShowMessage(view.Text, view.Tone);
        co_return;
    }
    // The device path is the disk's key, compared exactly.
    for (const auto& disk : result.Data) {
        if (disk.DevicePath == m_devicePath) {
            ShowDisk(disk);
            co_return;
        }
    }
    ShowMessage(Text("proxmoxDisk.notFound"), Tone::Warning);
}

void ProxmoxDiskViewModel::ShowMessage(const QString& text, Tone tone)
{
    m_messageText = text;
    m_messageTone = tone;
    m_diskShown = false;
    Q_EMIT displayChanged();
}

void ProxmoxDiskViewModel::ShowDisk(const ProxmoxDiskSummary& disk)
{
    m_messageText.clear();
    m_messageTone = Tone::None;
    m_diskShown = true;
    if (disk.Health) {
        const auto health = ProxmoxRows::DiskHealth(*disk.Health);
        m_healthText = health.Text;
        m_healthTone = health.Tone;
    } else {
        // No health reported is no verdict: said so, in no alarming colour.
        m_healthText = Text("proxmoxDisk.noHealth");
        m_healthTone = Tone::Neutral;
    }
    m_sizeText = Controls::DisplayFormat::BytesAdaptive(disk.SizeBytes);
    m_modelText = disk.Model ? *disk.Model : Text("proxmoxDisk.noModel");
    m_vendorText = OrPlaceholder(disk.Vendor);
    m_serialText = OrPlaceholder(disk.Serial);
    m_typeText = disk.Type && !disk.Type->isEmpty() ? disk.Type->toUpper() : HostRows::MissingValueText;
    m_rpmShown = disk.Rpm && *disk.Rpm >= 1;
    m_rpmText = disk.Rpm ? Text("proxmoxDisk.rpmValue", {*disk.Rpm}) : HostRows::MissingValueText;
    m_wearoutShown = disk.WearoutPercent.has_value();
    if (disk.WearoutPercent) {
        m_wearoutText = Text("proxmoxDisk.wearoutValue", {*disk.WearoutPercent});
        m_wearoutTone = ToneOfWearout(*disk.WearoutPercent);
    }
    m_gptText = disk.HasGpt.value_or(false) ? Text("proxmoxDisk.gptYes") : Text("proxmoxDisk.gptNo");
    m_usedByText = disk.UsedBy && !disk.UsedBy->isEmpty() ? *disk.UsedBy : Text("proxmoxDisk.notInUse");
    QList<ProxmoxDiskRows::PartitionRowViewModel> rows;
    for (const auto& partition : disk.Partitions) {
        rows.append(ProxmoxDiskRows::PartitionRowViewModel::From(partition));
    }
    m_partitions.Replace(HostRows::ToMaps(rows));
    Q_EMIT displayChanged();
}

void ProxmoxDiskViewModel::SetSmart(bool busy, const QString& text, Tone tone, const QString& raw)
{
    m_smartBusy = busy;
    m_smartStatusText = text;
    m_smartStatusTone = text.isEmpty() ? Tone::None : tone;
    m_smartRawText = raw;
    Q_EMIT smartChanged();
}

QCoro::Task<> ProxmoxDiskViewModel::ReadSmartAsync()
{
    if (m_smartBusy) {
        co_return;
    }
    auto guard = m_smartReads.Next();
    SetSmart(true, Text("proxmoxDisk.smartLoading"), Tone::Neutral, {});
    m_smartAttributes.Replace({});
    auto result = co_await Reads().GetDiskSmartAsync(m_endpoint, m_devicePath, guard.Token());
    if (!guard) {
        co_return;
    }
    if (result.State != ConnectivityState::Reachable) {
        const auto view =
            Framework::Failures::Describe(Framework::Failures::FromPoll(result, Text("proxmoxDisk.smartAction")));
        SetSmart(false, view.Text, view.Tone, {});
        co_return;
    }
    const auto& smart = result.Data;
    if (!smart.Attributes.isEmpty()) {
        QList<ProxmoxDiskRows::SmartAttributeRowViewModel> rows;
        for (const auto& attribute : smart.Attributes) {
            rows.append(ProxmoxDiskRows::SmartAttributeRowViewModel::From(attribute));
        }
        m_smartAttributes.Replace(HostRows::ToMaps(rows));
        SetSmart(false, {}, Tone::None, {});
    } else if (smart.RawText && !smart.RawText->isEmpty()) {
        SetSmart(false, {}, Tone::None, *smart.RawText);
    } else {
        SetSmart(false, Text("proxmoxDisk.noSmartData"), Tone::Neutral, {});
    }
}

} // namespace Tollgard::App::Pages
