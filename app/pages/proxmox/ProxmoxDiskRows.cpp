#include "app/pages/proxmox/ProxmoxDiskRows.h"

#include "app/controls/DisplayFormat.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/rows/HostRows.h"

namespace Tollgard::App::Pages::ProxmoxDiskRows {

using Localization::Text;

PartitionRowViewModel PartitionRowViewModel::From(const Core::Proxmox::ProxmoxDiskPartition& partition)
{
    QString use = HostRows::MissingValueText;
    if (partition.Filesystem && !partition.Filesystem->isEmpty()) {
        use = *partition.Filesystem;
    } else if (partition.Used && !partition.Used->isEmpty()) {
        use = *partition.Used;
    }
    const QString mount = partition.Mounted ? Text("proxmoxDisk.mounted") : Text("proxmoxDisk.notMounted");
    return {partition.Name, Controls::DisplayFormat::BytesAdaptive(partition.SizeBytes),
            use + HostRows::ListSeparator + mount};
}

QVariantMap PartitionRowViewModel::ToMap() const
{
    return {{QStringLiteral("name"), Name},
            {QStringLiteral("sizeText"), SizeText},
            {QStringLiteral("detailText"), DetailText}};
}

SmartAttributeRowViewModel SmartAttributeRowViewModel::From(const Core::Proxmox::ProxmoxSmartAttribute& attribute)
{
    QString name = attribute.Name;
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    const QString value = attribute.RawValue ? *attribute.RawValue
                          : attribute.Value  ? *attribute.Value
                                             : HostRows::MissingValueText;
    return {name, value, attribute.Failed};
}

QVariantMap SmartAttributeRowViewModel::ToMap() const
{
    return {
        {QStringLiteral("name"), Name}, {QStringLiteral("valueText"), ValueText}, {QStringLiteral("failed"), IsFailed}};
}

} // namespace Tollgard::App::Pages::ProxmoxDiskRows
