#include "app/pages/esxi/EsxiVmRows.h"

#include "app/controls/DisplayFormat.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/objects/ObjectFigures.h"
#include "core/esxi/EsxiDemoData.h"

#include <array>
#include <utility>

namespace Tollgard::App::Pages::EsxiVmRows {

using Controls::DisplayFormat::BytesAdaptive;
using Localization::Text;
using Theme::Tone;

namespace {

const QString PoweredOn = QString::fromLatin1(Core::Esxi::EsxiDemoData::PoweredOnState);
const QString PoweredOff = QString::fromLatin1(Core::Esxi::EsxiDemoData::PoweredOffState);

// The install types of the host's guest information, and how the tools'
// own documentation names them.
const std::array<std::pair<const char*, const char*>, 4> ToolsTypes{{
    {"guestToolsTypeMSI", "Windows installer"},
    {"guestToolsTypeTar", "Tar installer"},
    {"guestToolsTypeOSP", "Operating system packages"},
    {"guestToolsTypeOpenVMTools", "open-vm-tools"},
}};

double Percent(double part, double whole) { return ObjectFigures::GaugePercentage(part / whole * 100); }

QString ConnectedText(bool connected) { return Text(connected ? "esxiVm.connected" : "esxiVm.disconnected"); }

Tone ConnectedTone(bool connected) { return connected ? Tone::Success : Tone::Neutral; }

} // namespace

bool IsPoweredOn(const Core::Esxi::EsxiGuestSummary& vm) { return vm.PowerState == PoweredOn; }

bool IsPoweredOff(const Core::Esxi::EsxiGuestSummary& vm) { return vm.PowerState == PoweredOff; }

Controls::UsageSample UsageOf(const Core::Esxi::EsxiGuestSummary& vm,
                              const std::optional<Core::Esxi::EsxiHostStats>& host)
{
    Controls::UsageSample sample;
    if (!IsPoweredOn(vm)) {
        return sample;
    }
    if (vm.NumCpu > 0 && host && host->CpuCoreCount > 0) {
        const double capacity = host->CpuTotalMhz / host->CpuCoreCount * vm.NumCpu;
        if (capacity > 0) {
            sample.CpuPercent = Percent(vm.CpuUsageMhz, capacity);
        }
    }
    if (vm.MemoryConfiguredMb > 0) {
        sample.RamPercent = Percent(static_cast<double>(vm.MemoryUsedMb), static_cast<double>(vm.MemoryConfiguredMb));
    }
    return sample;
}

QString FriendlyToolsType(const QString& code)
{
    for (const auto& [known, name] : ToolsTypes) {
        if (code == QLatin1String(known)) {
            return QString::fromLatin1(name);
        }
    }
    return code;
}

DiskRowViewModel DiskRowViewModel::From(const Core::Esxi::EsxiVmDiskSummary& disk)
{
    return {disk.Label, BytesAdaptive(disk.CapacityBytes)};
}

QVariantMap DiskRowViewModel::ToMap() const
{
    return {{QStringLiteral("label"), Label}, {QStringLiteral("sizeText"), SizeText}};
}

NetworkAdapterRowViewModel NetworkAdapterRowViewModel::From(const Core::Esxi::EsxiVmNetworkAdapterSummary& adapter)
{
    return {adapter.Label, adapter.PortGroup, ConnectedText(adapter.Connected), ConnectedTone(adapter.Connected)};
}

QVariantMap NetworkAdapterRowViewModel::ToMap() const
{
    return {{QStringLiteral("label"), Label},
            {QStringLiteral("portGroup"), PortGroup},
            {QStringLiteral("stateText"), StateText},
            {QStringLiteral("stateTone"), static_cast<int>(StateTone)}};
}

CdromRowViewModel CdromRowViewModel::From(const Core::Esxi::EsxiVmCdromSummary& drive)
{
    const QString media = drive.IsoPath ? Text("esxiVm.media", {*drive.IsoPath}) : Text("esxiVm.noMedia");
    return {drive.Label, media, ConnectedText(drive.Connected), ConnectedTone(drive.Connected)};
}

QVariantMap CdromRowViewModel::ToMap() const
{
    return {{QStringLiteral("label"), Label},
            {QStringLiteral("mediaText"), MediaText},
            {QStringLiteral("stateText"), StateText},
            {QStringLiteral("stateTone"), static_cast<int>(StateTone)}};
}

} // namespace Tollgard::App::Pages::EsxiVmRows
