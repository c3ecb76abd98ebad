#pragma once

#include "core/hyperv/HyperVVmSummary.h"

#include <QList>
#include <QString>
#include <QStringList>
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

    // The names of a JSON array of texts, exactly as written; empty for
    // anything else (a host without Hyper-V prints nothing).
    static QStringList ParseNames(QStringView output);
};

} // namespace Tollgard::Core::HyperV
