#include "core/hyperv/HyperVOutputParser.h"

#include "core/common/Errors.h"
#include "core/common/WorkloadJson.h"

namespace Tollgard::Core::HyperV {

std::optional<QStringView> HyperVOutputParser::FindJson(QStringView output)
{
    const qsizetype bracket = output.indexOf(u'[');
    const qsizetype brace = output.indexOf(u'{');
    if (bracket >= 0 && (brace < 0 || bracket < brace)) {
        return CutBetween(output, u'[', u']');
    }
    if (brace >= 0) {
        return CutBetween(output, u'{', u'}');
    }
    return std::nullopt;
}

QList<HyperVVmSummary> HyperVOutputParser::Parse(QStringView output)
{
    const auto json = FindJson(output);
    if (!json) {
        return {};
    }
    const auto document = Json::Parse(json->toUtf8());
    QList<HyperVVmSummary> machines;
    if (json->front() == u'[') {
        // A null element of the array stands for no machine.
        const auto raws = Json::FromJson<std::optional<QList<std::optional<HyperVVmRaw>>>>(document);
        for (const auto& raw : raws.value_or(QList<std::optional<HyperVVmRaw>>{})) {
            if (raw) {
                machines.append(MapToSummary(*raw));
            }
        }
    } else if (const auto raw = Json::FromJson<std::optional<HyperVVmRaw>>(document)) {
        machines.append(MapToSummary(*raw));
    }
    return machines;
}

HyperVVmSummary HyperVOutputParser::MapToSummary(const HyperVVmRaw& raw)
{
    return {raw.Id,
            raw.Name.value_or(QString()),
            raw.State.value_or(UnknownStateText.toString()),
            raw.CpuUsagePercent,
            raw.MemoryAssignedBytes,
            raw.UptimeSeconds};
}

QStringList HyperVOutputParser::ParseNames(QStringView output)
{
    const auto json = CutBetween(output, u'[', u']');
    if (!json) {
        return {};
    }
    try {
        QStringList names;
        for (const auto& name :
             Json::FromJson<std::optional<QList<std::optional<QString>>>>(Json::Parse(json->toUtf8()))
                 .value_or(QList<std::optional<QString>>{})) {
            if (name && !name->isEmpty()) {
                names.append(*name);
            }
        }
        return names;
    } catch (const FormatError&) {
        return {};
    }
}

} // namespace Tollgard::Core::HyperV
