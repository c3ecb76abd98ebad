#pragma once

#include "core/iis/IisSiteSummary.h"

#include <QList>
#include <QStringView>

#include <optional>

namespace Tollgard::Core::Iis {

// Reads the IIS listing script's output: exactly one JSON object with the
// sites and the application pools, nothing around it.
class IisOutputParser {
public:
    // Sites in output order, each with its pool's state. Output that is not
    // one such object, or two pools of one name, raise FormatError.
    static QList<IisSiteSummary> Parse(QStringView output);

    // The text Parse reads: the output, unless it is blank.
    static std::optional<QStringView> FindJson(QStringView output);
};

} // namespace Tollgard::Core::Iis
