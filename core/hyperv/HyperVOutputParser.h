#pragma once

#include "core/hyperv/HyperVVmSummary.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace Tollgard::Core::HyperV {

// Reads the JSON of the Hyper-V listing script out of its standard output:
// an array of machines, or a single machine object, possibly with warning
// text around it.
class HyperVOutputParser {
public:
    // Machines in output order; empty when the output holds no JSON. JSON that
    // does not read, or holds a value of the wrong type, raises FormatError.
    static QList<HyperVVmSummary> Parse(QStringView output);

    // The piece of the output that Parse reads, or nothing when the output
    // holds no JSON at all.
    static std::optional<QStringView> FindJson(QStringView output);

    static HyperVVmSummary MapToSummary(const HyperVVmRaw& raw);
};

} // namespace Tollgard::Core::HyperV
