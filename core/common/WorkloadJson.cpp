#include "core/common/WorkloadJson.h"

namespace Tollgard::Core {

std::optional<QStringView> CutBetween(QStringView output, QChar open, QChar close)
{
    const qsizetype first = output.indexOf(open);
    if (first < 0) {
        return std::nullopt;
    }
    const qsizetype last = output.lastIndexOf(close);
    if (last < first) {
        return std::nullopt;
    }
    return output.sliced(first, last - first + 1);
}

} // namespace Tollgard::Core
