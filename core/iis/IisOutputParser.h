#pragma once

#include "core/iis/IisSiteSummary.h"

#include <QList>
#include <QStringView>

#include <optional>

namespace Tollgard::Core::Iis {

// Reads the IIS listing script's output: one JSON object with the sites and
// the application pools, from its first opening brace to its last closing one
// (lines a module printed before it are passed over).
class IisOutputParser {
public:
    // Sites in output order, each with its pool's state. Output that is not
    // one such object, or two pools of one name, raise FormatError.
    static QList<IisSiteSummary> Parse(QStringView output);

    // The object Parse reads, or nothing when the output has none.
    static std::optional<QStringView> FindJson(QStringView output);
};

} // namespace Tollgard::Core::Iis
